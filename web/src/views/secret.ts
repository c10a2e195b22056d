// Secrets as the page handles them: the check a new PIN or passphrase must pass before it is
// sent, and the password fields that hold them. A field is never autofilled or kept, and its
// text goes the moment its view is hidden.

export const SECRET_MAX = 128;

const RULE_MISMATCH = "The two entries don't match.";
const RULE_PIN_LENGTH = 'A PIN is 4–8 digits (or use a passphrase of 8+ characters).';
const RULE_PIN_EASY = 'That PIN is too easy to guess — avoid 1111 or 1234-style PINs.';
const RULE_PASS_LENGTH = 'A passphrase is at least 8 characters.';

/** All digits equal, or each one more (or each one less) than the one before. */
function easyPin(pin: string): boolean {
  const d = [...pin].map(Number);
  const every = (step: number): boolean => d.every((v, i) => i === 0 || v - d[i - 1]! === step);
  return every(0) || every(1) || every(-1);
}

/** The complaint about a new secret `a` (and its repeat `b`, when given), or null when it passes. */
export function checkSecret(a: string, b?: string): string | null {
  if (b !== undefined && b !== a) return RULE_MISMATCH;
  if (/^[0-9]+$/.test(a)) {
    if (a.length < 4 || a.length > 8) return RULE_PIN_LENGTH;
    return easyPin(a) ? RULE_PIN_EASY : null;
  }
  return [...a].length < 8 ? RULE_PASS_LENGTH : null;
}

/** A password field for a secret (class "pin"). */
export function secretField(placeholder: string): HTMLInputElement {
  const input = document.createElement('input');
  input.type = 'password';
  input.className = 'pin';
  input.placeholder = placeholder;
  input.setAttribute('aria-label', placeholder);
  input.autocomplete = 'off';
  input.maxLength = SECRET_MAX;
  input.spellcheck = false;
  return input;
}

/** Empties every secret field under `root`. */
export function clearSecrets(root: ParentNode): void {
  for (const f of root.querySelectorAll<HTMLInputElement>('input.pin')) f.value = '';
}
