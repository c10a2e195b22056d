// Whether a drop-down's list is showing. WebKitGTK shows the list as a native menu that holds the
// pointer and keyboard, so the window reports a focus loss the moment it opens; that loss must not
// close the panel. The page cannot see the list itself, only what opens it (a press or click on
// the drop-down, or one of its opening keys) and what follows its closing (the window's focus coming
// back, a choice, or any input reaching the page again, which the open list would have taken).
// So a focus loss counts as the list's only when it follows an opening gesture at once, and the
// exception ends with the first sign of the list being gone. Whether the drop-down still holds the
// focus says nothing: it keeps it long after its list closed.

/** How soon after the opening gesture the list's focus loss arrives (it is immediate). */
export const LIST_BLUR_MS = 1000;

const isDropDown = (t: EventTarget | null): t is HTMLSelectElement => t instanceof HTMLSelectElement && !t.disabled;

/** Keys that open a focused drop-down's list rather than stepping through its choices. */
function opensList(e: KeyboardEvent): boolean {
  return e.key === ' ' || e.key === 'Enter' || e.key === 'F4' || (e.altKey && (e.key === 'ArrowDown' || e.key === 'ArrowUp'));
}

export class DropDowns {
  /** When a gesture that may open a list was seen, or null. */
  private openedAt: number | null = null;
  /** A focus loss was the list's: it is showing now. */
  private showing = false;

  /**
   * Watches the drop-downs under `root`. `gone` is called when a list that took the focus has
   * closed while the window still lacks it (its own focus-in never came).
   */
  constructor(
    root: HTMLElement,
    private readonly gone: () => void,
    private readonly now: () => number = () => performance.now(),
  ) {
    const press = (e: MouseEvent): void => {
      if (e.button === 0 && isDropDown(e.target)) this.opening();
      else this.closed();
    };
    root.addEventListener('pointerdown', press, true);
    root.addEventListener('mousedown', press, true);
    // WebKitGTK opens the list as the button comes up, which may be well after the press (a click
    // a label passes on to its drop-down has no count of presses, and opens nothing)
    root.addEventListener('click', (e) => e.button === 0 && e.detail > 0 && isDropDown(e.target) && this.opening(), true);
    root.addEventListener('keydown', (e) => (isDropDown(e.target) && opensList(e) ? this.opening() : this.closed()), true);
    // (Not the drop-down's blur: WebKit sends it as the window's focus goes to the list.)
    root.addEventListener('change', () => this.closed(), true);
  }

  private opening(): void {
    this.openedAt = this.now();
    this.showing = false;
  }

  private closed(): void {
    const was = this.showing;
    this.openedAt = null;
    this.showing = false;
    if (was) this.gone();
  }

  /** The window lost the focus: answers whether that was a list opening (the panel stays). */
  claimBlur(): boolean {
    if (this.showing) return true;
    if (this.openedAt == null || this.now() - this.openedAt > LIST_BLUR_MS) return false;
    this.showing = true;
    return true;
  }

  /** The window has the focus again: no list is showing. */
  focused(): void {
    this.openedAt = null;
    this.showing = false;
  }
}
