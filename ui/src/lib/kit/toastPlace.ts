// Where the toast stack sits: the top right corner, unless there it would hide a control of
// whatever is drawn on top (a dialog's or a drawer's close button above all), in which case the
// first corner that hides none.

export type Corner = "top-right" | "bottom-right" | "top-left" | "bottom-left";
const CORNERS: readonly Corner[] = ["top-right", "bottom-right", "top-left", "bottom-left"];
const CONTROLS = "button, a[href], input, select, textarea, [role='radio'], [tabindex='0']";
const EDGE_PX = 16;

interface Box {
  left: number;
  top: number;
  right: number;
  bottom: number;
}

function boxAt(corner: Corner, width: number, height: number): Box {
  const left = corner.endsWith("right") ? window.innerWidth - EDGE_PX - width : EDGE_PX;
  const top = corner.startsWith("top") ? EDGE_PX : window.innerHeight - EDGE_PX - height;
  return { left, top, right: left + width, bottom: top + height };
}

/** How many controls drawn on top (not under a backdrop) the box would hide. */
export function controlsUnder(box: Box, stack: Element): number {
  if (typeof document.elementsFromPoint !== "function") return 0;
  let hidden = 0;
  for (const el of document.querySelectorAll<HTMLElement>(CONTROLS)) {
    if (stack.contains(el)) continue;
    const r = el.getBoundingClientRect();
    if (r.width === 0 || r.right <= box.left || r.left >= box.right || r.bottom <= box.top || r.top >= box.bottom) continue;
    const x = (Math.max(r.left, box.left) + Math.min(r.right, box.right)) / 2;
    const y = (Math.max(r.top, box.top) + Math.min(r.bottom, box.bottom)) / 2;
    const seen = document.elementsFromPoint(x, y).find((e) => !stack.contains(e));
    if (seen && (seen === el || el.contains(seen))) hidden++;
  }
  return hidden;
}

/** The corner for a stack of this size: the present one while it hides nothing, else the first that hides nothing. */
export function toastCorner(present: Corner, width: number, height: number, stack: Element): Corner {
  if (controlsUnder(boxAt(present, width, height), stack) === 0) return present;
  return CORNERS.find((c) => c !== present && controlsUnder(boxAt(c, width, height), stack) === 0) ?? "top-right";
}

/** The stack's position for a corner, as inline style. */
export function cornerStyle(corner: Corner): React.CSSProperties {
  const [v, h] = corner.split("-") as ["top" | "bottom", "left" | "right"];
  return { [v]: `${EDGE_PX}px`, [h]: `${EDGE_PX}px` };
}
