import { useEffect, useMemo, useRef, useState, type DragEvent, type KeyboardEvent } from "react";
import { Search } from "lucide-react";
import { formatMoney } from "../../lib/formats";
import { isTypingTarget, usePageKeys } from "../../lib/keys";
import { Badge, Button, ErrorBox, Loading, TextInput, cx, useToast, type BadgeTone } from "../../lib/kit";
import {
  COLUMN_CARDS,
  NO_FILTER,
  ageText,
  byColumn,
  cardShown,
  exactCards,
  filterSet,
  type Board,
  type BoardCard,
  type BoardColumn,
  type BoardFilter,
  type BoardTone,
} from "./board";

const BADGE_TONE: Record<BoardTone, BadgeTone> = { gray: "slate", blue: "blue", amber: "amber", red: "red", green: "green" };

function cardLabel(card: BoardCard): string {
  return `${card.number} ${card.title}, ${card.chip}${card.amount !== null ? `, ${formatMoney(card.amount)}` : ""}`;
}

function Card({ card, ringed, onOpen, onKey, onDragStart }: {
  card: BoardCard;
  ringed: boolean;
  onOpen: () => void;
  onKey: (e: KeyboardEvent<HTMLDivElement>) => void;
  onDragStart: (e: DragEvent<HTMLDivElement>) => void;
}) {
  const red = card.tone === "red";
  return (
    <div
      role="button"
      tabIndex={0}
      draggable
      data-card={card.key}
      aria-label={cardLabel(card)}
      onClick={onOpen}
      onKeyDown={onKey}
      onDragStart={onDragStart}
      className={cx(
        "cursor-pointer rounded-lg border bg-white p-2.5 shadow-sm outline-none focus-visible:ring-2 focus-visible:ring-brand-500",
        red ? "border-red-300" : "border-slate-200",
        ringed && "ring-2 ring-amber-400",
      )}
    >
      <div className="flex items-center justify-between gap-2">
        <span className="truncate font-mono text-[11px] text-slate-600">{card.number}</span>
        <Badge tone={BADGE_TONE[card.tone]}>{card.chip}</Badge>
      </div>
      <p className="mt-1 truncate text-sm font-semibold text-slate-900">{card.title}</p>
      {(card.party !== card.title || card.detail) && (
        <p className="line-clamp-2 text-xs text-slate-600">
          {[card.party !== card.title ? card.party : "", card.detail].filter((t) => t !== "").join(" · ")}
        </p>
      )}
      <div className="mt-1.5 flex items-baseline justify-between gap-2 text-xs">
        <span>
          {card.amount !== null && <span className="font-semibold text-slate-900">{formatMoney(card.amount)}</span>}
          {card.amount_note && <span className="text-slate-600"> {card.amount_note}</span>}
        </span>
        <span className={red ? "font-semibold text-red-600" : "text-slate-500"}>{ageText(card)}</span>
      </div>
    </div>
  );
}

export interface BoardViewProps {
  board: Board | undefined;
  loading: boolean;
  error: { message: string } | null;
  columns: readonly BoardColumn[];
  dateWord: string;
  onOpen: (card: BoardCard) => void;
  onMove: (card: BoardCard, to: string) => void;
}

export function BoardView({ board, loading, error, columns, dateWord, onOpen, onMove }: BoardViewProps) {
  const toast = useToast();
  const [filter, setFilter] = useState<BoardFilter>(NO_FILTER);
  const [expanded, setExpanded] = useState<Set<string>>(new Set());
  const [dropOn, setDropOn] = useState<string | null>(null);
  const [ringed, setRinged] = useState<string | null>(null);
  const search = useRef<HTMLInputElement>(null);
  const root = useRef<HTMLDivElement>(null);

  const cards = useMemo(() => board?.cards ?? [], [board]);
  const shown = useMemo(() => cards.filter((c) => cardShown(c, filter)), [cards, filter]);
  const columnsOf = useMemo(() => byColumn(columns, shown), [columns, shown]);
  const filtered = filterSet(filter);

  usePageKeys((e) => {
    if (e.key === "F3" || (e.key === "/" && !isTypingTarget(e))) {
      e.preventDefault();
      search.current?.focus();
      search.current?.select();
    }
  });

  useEffect(() => {
    if (ringed === null) return;
    const done = setTimeout(() => setRinged(null), 2500);
    return () => clearTimeout(done);
  }, [ringed]);

  const focusCard = (key: string) => {
    requestAnimationFrame(() => {
      const cards = root.current?.querySelectorAll<HTMLElement>("[data-card]") ?? [];
      Array.from(cards).find((el) => el.dataset.card === key)?.focus();
    });
  };
  const showCard = (card: BoardCard) => {
    const list = columnsOf.get(card.column) ?? [];
    if (list.indexOf(card) >= COLUMN_CARDS) setExpanded((s) => new Set(s).add(card.column));
    focusCard(card.key);
  };
  const move = (card: BoardCard, to: string) => {
    if (to !== card.column) onMove(card, to);
  };

  const cardKeys = (card: BoardCard) => (e: KeyboardEvent<HTMLDivElement>) => {
    const col = columns.findIndex((c) => c.id === card.column);
    const list = columnsOf.get(card.column) ?? [];
    const at = list.indexOf(card);
    if (e.key === "Enter") {
      e.preventDefault();
      onOpen(card);
    } else if (e.shiftKey && (e.key === "ArrowRight" || e.key === "ArrowLeft")) {
      e.preventDefault();
      const to = columns[col + (e.key === "ArrowRight" ? 1 : -1)];
      if (to) move(card, to.id);
    } else if (e.key === "ArrowDown" || e.key === "ArrowUp") {
      e.preventDefault();
      const next = list[at + (e.key === "ArrowDown" ? 1 : -1)];
      if (next) showCard(next);
    } else if (e.key === "ArrowRight" || e.key === "ArrowLeft") {
      e.preventDefault();
      const step = e.key === "ArrowRight" ? 1 : -1;
      for (let i = col + step; i >= 0 && i < columns.length; i += step) {
        const other = columnsOf.get(columns[i]!.id) ?? [];
        if (other.length > 0) {
          showCard(other[Math.min(at, other.length - 1)]!);
          break;
        }
      }
    } else if (e.key === "Escape") {
      e.preventDefault();
      search.current?.focus();
    }
  };

  const searchKeys = (e: KeyboardEvent<HTMLInputElement>) => {
    if (e.key === "Enter") {
      e.preventDefault();
      const text = filter.text.trim();
      const exact = exactCards(cards, text);
      if (exact.length === 1) {
        const card = exact[0]!;
        setFilter((f) => ({ ...f, text: "" }));
        setExpanded((s) => new Set(s).add(card.column));
        setRinged(card.key);
        focusCard(card.key);
        onOpen(card);
      } else if (exact.length > 1) {
        toast(`${exact.length} cards have ${text} — showing them`, "info");
      } else if (shown.length === 0) {
        toast(`Nothing on this board matches ${text}`, "warning");
      } else {
        showCard(shown[0]!);
      }
    } else if (e.key === "Escape" && filter.text !== "") {
      e.preventDefault();
      e.stopPropagation();
      setFilter((f) => ({ ...f, text: "" }));
    } else if (e.key === "ArrowDown" && shown.length > 0) {
      e.preventDefault();
      showCard(shown[0]!);
    }
  };

  return (
    <div ref={root} className="space-y-3">
      <div className="flex flex-wrap items-end gap-3">
        <div className="relative min-w-64 flex-1">
          <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
          <TextInput
            ref={search}
            id="board-search"
            data-search=""
            aria-label="Find or scan a card"
            placeholder="Find or scan — number, name, phone, barcode"
            value={filter.text}
            onChange={(e) => setFilter((f) => ({ ...f, text: e.target.value }))}
            onKeyDown={searchKeys}
            className="w-full pl-9"
          />
        </div>
        <label className="flex flex-col gap-1 text-xs font-semibold tracking-wide text-slate-600 uppercase">
          {dateWord} from
          <TextInput id="board-from" type="date" value={filter.from} onChange={(e) => setFilter((f) => ({ ...f, from: e.target.value }))} />
        </label>
        <label className="flex flex-col gap-1 text-xs font-semibold tracking-wide text-slate-600 uppercase">
          to
          <TextInput id="board-to" type="date" value={filter.to} onChange={(e) => setFilter((f) => ({ ...f, to: e.target.value }))} />
        </label>
        {filtered && (
          <Button id="board-clear" variant="ghost" onClick={() => setFilter(NO_FILTER)}>
            Clear
          </Button>
        )}
      </div>
      <p className="text-xs text-slate-600">
        Drag a card to move it, or focus it and press <kbd className="rounded border px-1">Shift</kbd>+<kbd className="rounded border px-1">←</kbd>/
        <kbd className="rounded border px-1">→</kbd>. Arrows walk the cards; Enter opens one.
      </p>
      <ErrorBox error={error} id="board-error" />
      {loading && !board ? (
        <Loading />
      ) : (
        <div className="flex gap-3 overflow-x-auto pb-2">
          {columns.map((column) => {
            const list = columnsOf.get(column.id) ?? [];
            const sum = list.reduce((s, c) => s + (c.amount ?? 0), 0);
            const all = expanded.has(column.id);
            const visible = all ? list : list.slice(0, COLUMN_CARDS);
            return (
              <section
                key={column.id}
                data-column={column.id}
                aria-label={column.label}
                onDragOver={(e) => {
                  e.preventDefault();
                  setDropOn(column.id);
                }}
                onDragLeave={() => setDropOn((c) => (c === column.id ? null : c))}
                onDrop={(e) => {
                  e.preventDefault();
                  setDropOn(null);
                  const card = cards.find((c) => c.key === e.dataTransfer.getData("text/plain"));
                  if (card) move(card, column.id);
                }}
                className={cx(
                  "flex w-64 shrink-0 flex-col gap-2 rounded-xl bg-slate-100 p-2",
                  dropOn === column.id && "ring-2 ring-brand-500",
                )}
              >
                <header title={column.hint} className="px-1">
                  <div className="flex items-center justify-between">
                    <h3 className="text-sm font-semibold text-slate-900">{column.label}</h3>
                    <Badge>{list.length}</Badge>
                  </div>
                  <p className="text-xs text-slate-600">{sum > 0 ? formatMoney(sum) : column.hint}</p>
                </header>
                {visible.map((card) => (
                  <Card
                    key={card.key}
                    card={card}
                    ringed={ringed === card.key}
                    onOpen={() => onOpen(card)}
                    onKey={cardKeys(card)}
                    onDragStart={(e) => e.dataTransfer.setData("text/plain", card.key)}
                  />
                ))}
                {list.length === 0 && <p className="px-1 py-4 text-center text-xs text-slate-600">{filtered ? "Nothing matches" : "Nothing here"}</p>}
                {!all && list.length > COLUMN_CARDS && (
                  <Button variant="ghost" size="sm" onClick={() => setExpanded((s) => new Set(s).add(column.id))}>
                    Show all {list.length}
                  </Button>
                )}
              </section>
            );
          })}
        </div>
      )}
    </div>
  );
}
