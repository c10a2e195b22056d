import { describe, expect, it } from 'vitest';
import { Character, type Wishes } from '../../src/character/character';

function make() {
  const sent: Wishes[] = [];
  let now = 1_000_000;
  const ch = new Character((w) => sent.push(w), () => now);
  return { ch, sent, advance: (ms: number) => (now += ms) };
}

describe('what the page tells her', () => {
  it('sends each state member only when it changed, a mood every time', () => {
    const { ch, sent } = make();
    ch.tell({ glow: 'off', light: false });
    ch.tell({ glow: 'off', light: true }); // only the scheme changed
    ch.tell({ glow: 'off' });
    ch.setOutfit({ hat: 'cap' });
    ch.setOutfit({ hat: 'cap' });
    ch.tell({ popup: null, popups: false });
    ch.tell({ popup: null });
    ch.setMood('happy', 1200);
    ch.setMood('happy', 1200); // said again: her mood runs its full time from now
    expect(sent).toEqual([
      { glow: 'off', light: false },
      { light: true },
      { outfit: { hat: 'cap' } },
      { popup: null, popups: false },
      { mood: 'happy', ms: 1200 },
      { mood: 'happy', ms: 1200 },
    ]);
  });

  it('keeps her mood as she shows it: a talk never cuts into a mood set on purpose', () => {
    const { ch, sent, advance } = make();
    ch.talk(1600);
    expect(ch.mood).toBe('talk');
    ch.setMood('rekt', 4000);
    ch.talk(1600); // the wipe's bubble comes after the mood
    expect(ch.mood).toBe('rekt');
    advance(4000);
    expect(ch.mood).toBe('idle');
    ch.talk(1600);
    expect(ch.mood).toBe('talk');
    ch.setMood('sad', 1500); // a mood said after the phrase replaces the talk at once
    expect(ch.mood).toBe('sad');
    // she keeps the same rule herself: every talk is passed on for her to judge
    expect(sent.filter((w) => w.talk !== undefined)).toHaveLength(3);
  });
});
