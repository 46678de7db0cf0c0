import type { BoardCard } from "../../lib/wire.gen";
export type { Board, BoardCard } from "../../lib/wire.gen";
// The shared card format of the work boards, and the filter, age and column rules of the view.

export type BoardTone = BoardCard["tone"];

export interface BoardColumn {
  id: string;
  label: string;
  hint: string;
}

export interface BoardFilter {
  text: string;
  from: string;
  to: string;
}

/** The row a card stands for and its version: the core fills both on every card a move can change. */
export interface CardRow {
  id: string;
  version: number;
}

export const cardRow = (card: BoardCard): CardRow | null =>
  card.id !== null && card.version !== null ? { id: card.id, version: card.version } : null;

export const NO_FILTER: BoardFilter = { text: "", from: "", to: "" };
export const COLUMN_CARDS = 60;

export const filterSet = (f: BoardFilter) => f.text.trim() !== "" || f.from !== "" || f.to !== "";

/** Whether the card passes the search text (anywhere in its texts, ignoring case) and the dates. */
export function cardShown(card: BoardCard, f: BoardFilter): boolean {
  const text = f.text.trim().toLowerCase();
  if (text !== "") {
    const texts = [card.number, card.title, card.party, card.detail, card.chip, ...card.codes];
    if (!texts.some((t) => t.toLowerCase().includes(text))) return false;
  }
  if (f.from !== "" && card.date < f.from) return false;
  if (f.to !== "" && card.date > f.to) return false;
  return true;
}

/** Cards whose number or one of whose codes is exactly the text, ignoring case (a scan). */
export function exactCards(cards: readonly BoardCard[], text: string): BoardCard[] {
  const t = text.trim().toLowerCase();
  if (t === "") return [];
  return cards.filter((c) => c.number.toLowerCase() === t || c.codes.some((code) => code.toLowerCase() === t));
}

export function ageText(card: BoardCard): string {
  const n = card.age_days;
  if (card.kind === "batch") {
    if (n < 0) return `${-n}d left`;
    if (n === 0) return "expires today";
    return `${n}d ago`;
  }
  return n <= 0 ? "today" : `${n}d`;
}

/** The shown cards of each column, in board order. */
export function byColumn(columns: readonly BoardColumn[], cards: readonly BoardCard[]): Map<string, BoardCard[]> {
  const map = new Map<string, BoardCard[]>(columns.map((c) => [c.id, []]));
  for (const card of cards) map.get(card.column)?.push(card);
  return map;
}
