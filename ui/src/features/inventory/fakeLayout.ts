import { vi } from "vitest";
import { ROW_PX } from "./MedicineTable";

export const BOX_PX = 560;
const HEAD_PX = 33;
const FOOT_PX = 48;

const isBox = (el: Element) => el.hasAttribute("data-medicine-box");

/**
 * jsdom lays nothing out: this gives the medicine box a height, a scroll length and `scrollTo`,
 * so the virtualised list draws the rows a real window would. Answers the undo.
 */
export function fakeBoxLayout(): () => void {
  const height = vi.spyOn(Element.prototype, "clientHeight", "get").mockImplementation(function (this: Element) {
    return isBox(this) ? BOX_PX : 0;
  });
  const length = vi.spyOn(Element.prototype, "scrollHeight", "get").mockImplementation(function (this: Element) {
    if (!isBox(this)) return 0;
    const rows = Number(this.querySelector("table")?.getAttribute("aria-rowcount") ?? 1) - 1;
    return HEAD_PX + rows * ROW_PX + FOOT_PX;
  });
  const scrollTo = function (this: Element, to?: ScrollToOptions | number) {
    this.scrollTop = typeof to === "object" ? (to.top ?? this.scrollTop) : this.scrollTop;
    // As in a browser, the scroll event comes after the call, not inside it.
    setTimeout(() => this.dispatchEvent(new Event("scroll")), 0);
  };
  Element.prototype.scrollTo = scrollTo as Element["scrollTo"];
  return () => {
    height.mockRestore();
    length.mockRestore();
    delete (Element.prototype as Partial<Element>).scrollTo;
  };
}

/** The rows the box shows whole, below its sticky header. */
export function rowsInView(box: Element): number[] {
  const top = box.scrollTop;
  return Array.from(box.querySelectorAll<HTMLElement>("[data-row]"))
    .map((r) => Number(r.dataset.row))
    .filter((i) => HEAD_PX + i * ROW_PX >= top + HEAD_PX && HEAD_PX + (i + 1) * ROW_PX <= top + BOX_PX);
}
