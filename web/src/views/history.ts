// The one owner of the chat's conversation: the turns the agent sees as context (typed messages,
// local answers, scans) and the count of messages answered on the page. The chat and scan views
// write here; the settings view reads the count. Page memory only.

export type Role = 'user' | 'assistant';

export interface ChatTurn {
  role: Role;
  text: string;
}

/** Turns sent with every agent call. */
export const CONTEXT_TURNS = 12;
/**
 * Turns kept. Only the last CONTEXT_TURNS are ever sent or read, and a page left open for days
 * would otherwise keep every message it ever had; the chat log on screen keeps as many entries.
 */
export const HISTORY_MAX = 500;

export class ChatHistory {
  private readonly list: ChatTurn[] = [];
  private local = 0;

  add(role: Role, text: string): void {
    this.list.push({ role, text });
    if (this.list.length > HISTORY_MAX) this.list.splice(0, this.list.length - HISTORY_MAX);
  }

  /** The last `n` turns, oldest first, as copies. */
  recent(n: number = CONTEXT_TURNS): ChatTurn[] {
    return this.list.slice(-n).map((t) => ({ ...t }));
  }

  get length(): number {
    return this.list.length;
  }

  /** Messages answered on the page (local answers and typed scans). */
  get localAnswers(): number {
    return this.local;
  }

  countLocal(): void {
    this.local++;
  }
}

/** The page's conversation. */
export const chatHistory = new ChatHistory();
