import { memo, useCallback, useEffect, useLayoutEffect, useRef, useState } from "react";
import { useVirtualizer } from "@tanstack/react-virtual";
import { formatMoney, packLabel, scheduleBadge } from "../../lib/formats";
import { Badge, Button, cx } from "../../lib/kit";
import type { Medicine } from "./calls";
import { qty, saltAndMaker, stockTone } from "./inventory";
import { ExpiryChip } from "./ExpiryChip";

// Every row is one fixed height (texts are cut, never wrapped), so the scroll length is known
// without measuring and only the rows in view are drawn.
export const ROW_PX = 57;
const HEAD_GUESS_PX = 33;
const OVERSCAN = 10;
const CELL = "px-3 py-2 overflow-hidden text-ellipsis whitespace-nowrap";
// The name stays in view while a narrow window scrolls the table sideways.
const FIRST = "sticky left-0 z-[1]";

export interface MedicineTableProps {
  rows: Medicine[];
  total: number;
  /** The selected row; it is kept in view. */
  at: number;
  /** Changes whenever the list starts again (search, filter, schedule), which scrolls to the top. */
  start: string;
  today: string;
  fetching: boolean;
  /** The rows shown do not yet answer the search as typed: it is still settling or loading. */
  settling: boolean;
  onOpen: (index: number) => void;
  onMore: () => void;
}

/** The medicines in a scrolling box with the header kept in view and "Show more" below the rows. */
export const MedicineTable = memo(function MedicineTable({ rows, total, at, start, today, fetching, settling, onOpen, onMore }: MedicineTableProps) {
  const box = useRef<HTMLDivElement>(null);
  const head = useRef<HTMLTableSectionElement>(null);
  const [headPx, setHeadPx] = useState(HEAD_GUESS_PX);
  // eslint-disable-next-line react-hooks/exhaustive-deps -- measures the drawn header after every render
  useLayoutEffect(() => {
    const px = head.current?.getBoundingClientRect().height ?? 0;
    if (px > 0 && Math.abs(px - headPx) > 0.5) setHeadPx(px);
  });

  const keyOf = useCallback((i: number) => rows[i]?.id ?? i, [rows]);
  const virtual = useVirtualizer({
    count: rows.length,
    getScrollElement: () => box.current,
    estimateSize: () => ROW_PX,
    getItemKey: keyOf,
    overscan: OVERSCAN,
    // The sticky header sits over the top of the box: a row scrolled to lands below it.
    paddingStart: headPx,
    scrollPaddingStart: headPx,
  });

  // Only a move of the selection scrolls: "Show more" leaves the box where the user put it.
  const startedAt = useRef(start);
  const moved = useRef(false);
  useEffect(() => {
    if (startedAt.current !== start) {
      startedAt.current = start;
      virtual.scrollToOffset(0);
      return;
    }
    virtual.scrollToIndex(at);
    // The page scrolls too: after a move the whole box, and so the selected row, is in the window.
    if (moved.current) box.current?.scrollIntoView?.({ block: "nearest" });
    moved.current = true;
  }, [at, start, virtual]);

  const items = virtual.getVirtualItems();
  const above = items.length > 0 ? items[0]!.start - headPx : 0;
  const below = items.length > 0 ? virtual.getTotalSize() - items[items.length - 1]!.end : 0;

  return (
    <div ref={box} data-medicine-box="" aria-busy={settling || undefined} className="max-h-[calc(100vh-20rem)] overflow-auto rounded-xl border border-slate-200 bg-white">
      <table className="w-full min-w-[62rem] table-fixed text-sm" data-medicine-table="" aria-rowcount={rows.length + 1}>
        <colgroup>
          <col />
          <col className="w-44" />
          <col className="w-44" />
          <col className="w-36" />
          <col className="w-28" />
          <col className="w-24" />
        </colgroup>
        <thead ref={head} className="sticky top-0 z-10 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
          <tr aria-rowindex={1}>
            <th className={cx("px-3 py-2", FIRST, "bg-slate-50")}>Medicine</th>
            <th className="px-3 py-2">Pack</th>
            <th className="px-3 py-2 text-right">Stock</th>
            <th className="px-3 py-2">Nearest expiry</th>
            <th className="px-3 py-2 text-right">MRP</th>
            <th className="px-3 py-2">Rack</th>
          </tr>
        </thead>
        <tbody>
          {above > 0 && <tr aria-hidden style={{ height: above }} />}
          {items.map((item) => {
            const m = rows[item.index];
            return m ? <Row key={item.key} m={m} index={item.index} selected={item.index === at} today={today} onOpen={onOpen} /> : null;
          })}
          {below > 0 && <tr aria-hidden style={{ height: below }} />}
        </tbody>
      </table>
      {rows.length > 0 && rows.length < total && (
        <div className="border-t border-slate-100 p-2 text-center">
          <Button variant="secondary" size="sm" busy={fetching} onClick={onMore}>
            Show more ({total - rows.length} left)
          </Button>
        </div>
      )}
    </div>
  );
});

interface RowProps {
  m: Medicine;
  index: number;
  selected: boolean;
  today: string;
  onOpen: (index: number) => void;
}

const Row = memo(function Row({ m, index, selected, today, onOpen }: RowProps) {
  const tone = stockTone(m);
  const badge = scheduleBadge(m.schedule);
  const detail = saltAndMaker(m);
  const pack = packLabel(m);
  return (
    <tr
      data-row={index}
      data-medicine={m.name}
      aria-rowindex={index + 2}
      aria-selected={selected}
      onClick={() => onOpen(index)}
      style={{ height: ROW_PX }}
      className={cx(
        "group cursor-pointer border-t border-slate-100",
        selected ? "bg-brand-50" : "hover:bg-slate-50",
        !m.active && "opacity-60",
      )}
    >
      <td className={cx(CELL, FIRST, selected ? "bg-brand-50 shadow-[inset_3px_0_0_var(--color-brand-600)]" : "bg-white group-hover:bg-slate-50")} title={detail ? `${m.name} · ${detail}` : m.name}>
        <div className="flex items-center gap-1.5 overflow-hidden">
          <span className="truncate font-semibold text-slate-900">{m.name}</span>
          {badge && <Badge tone="violet">{badge}</Badge>}
          {!m.active && <Badge>Off</Badge>}
        </div>
        <div className="truncate text-xs text-slate-600">{detail || "—"}</div>
      </td>
      <td className={cx(CELL, "text-slate-700")} title={pack}>
        {pack}
      </td>
      <td className={cx(CELL, "text-right tabular-nums", tone === "out" ? "font-semibold text-red-700" : tone === "low" ? "font-semibold text-amber-700" : "text-slate-900")}>
        {tone === "out" ? "Out" : qty(m.stock_units, m)}
      </td>
      <td className={CELL}>{m.nearest_expiry ? <ExpiryChip expiry={m.nearest_expiry} today={today} /> : "—"}</td>
      <td className={cx(CELL, "text-right tabular-nums")}>{formatMoney(m.mrp)}</td>
      <td className={cx(CELL, "text-slate-700")}>{m.rack || "—"}</td>
    </tr>
  );
});
