// Two-press confirm for buttons whose action is hard to undo: the first press shows a warning
// label for a few seconds; a second press within that time runs the action.

export const ARM_MS = 4000;

export function twoPress(button: HTMLButtonElement, warning: string, action: () => Promise<unknown>): void {
  const label = button.textContent ?? '';
  let armed: ReturnType<typeof setTimeout> | null = null;
  const disarm = (): void => {
    if (armed != null) clearTimeout(armed);
    armed = null;
    button.textContent = label;
  };
  button.addEventListener('click', () => {
    if (armed == null) {
      button.textContent = warning;
      armed = setTimeout(disarm, ARM_MS);
      return;
    }
    clearTimeout(armed);
    armed = null;
    button.disabled = true;
    void Promise.resolve()
      .then(action)
      .catch(() => undefined)
      .finally(() => {
        button.disabled = false;
        button.textContent = label;
      });
  });
}
