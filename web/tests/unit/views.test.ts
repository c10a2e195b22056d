import { describe, expect, it } from 'vitest';
import { mergeHooks } from '../../src/views/views';

describe('merging the hooks of several views', () => {
  it('runs every view answering a hook, in order, and keeps the hooks only one view answers', () => {
    const seen: string[] = [];
    const merged = mergeHooks([
      { linkedChanged: () => seen.push('access'), shown: { lock: () => void seen.push('lock') } },
      { linkedChanged: () => seen.push('chat'), shown: { chat: () => void seen.push('chat view') }, answerCount: () => 3 },
    ]);
    merged.linkedChanged?.();
    merged.shown?.lock?.();
    merged.shown?.chat?.();
    expect(seen).toEqual(['access', 'chat', 'lock', 'chat view']);
    expect(merged.answerCount?.()).toBe(3);
    expect(merged.clearAlerts).toBeUndefined();
  });

  it('waits for every view that draws from fetched data', async () => {
    let done = 0;
    const later = (): Promise<void> => new Promise((r) => setTimeout(() => (done++, r()), 5));
    const merged = mergeHooks([{ shown: { positions: later } }, { shown: { positions: later } }]);
    const p = merged.shown?.positions?.();
    expect(p).toBeInstanceOf(Promise);
    await p;
    expect(done).toBe(2);
  });
});
