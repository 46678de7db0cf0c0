// Checks of what the page shows, run inside it: contrast of small text and placeholders, and
// whether an element lies wholly inside the visible part of the scrolling area around it.

// Every visible piece of small text (under 24 px, or 18.66 px bold) and every placeholder whose
// contrast against the colour behind it is under 4.5:1. Text over a gradient or an image is
// left out (its background has no one colour). Answers [{ text, ratio, color, background }].
export async function lowContrastTexts(driver, root = "body") {
  await transitionsDone(driver);
  return driver.executeScript(`
    const canvas = document.createElement("canvas");
    canvas.width = canvas.height = 1;
    const pen = canvas.getContext("2d", { willReadFrequently: true });
    // Any CSS colour (oklch included) as straight sRGB 0-255 and alpha 0-1.
    const rgba = (css) => {
      pen.clearRect(0, 0, 1, 1);
      pen.fillStyle = "rgba(0,0,0,0)";
      pen.fillStyle = css;
      pen.fillRect(0, 0, 1, 1);
      const [r, g, b, a] = pen.getImageData(0, 0, 1, 1).data;
      return a === 0 ? [0, 0, 0, 0] : [r, g, b, a / 255];
    };
    const over = (top, under) => top.slice(0, 3).map((c, i) => c * top[3] + under[i] * (1 - top[3])).concat(1);
    const luminance = ([r, g, b]) => {
      const lin = (c) => { c /= 255; return c <= 0.03928 ? c / 12.92 : ((c + 0.055) / 1.055) ** 2.4; };
      return 0.2126 * lin(r) + 0.7152 * lin(g) + 0.0722 * lin(b);
    };
    const ratio = (a, b) => { const [x, y] = [luminance(a), luminance(b)].sort((p, q) => q - p); return (x + 0.05) / (y + 0.05); };
    // The solid colour behind an element, or null when a gradient or image is in the way.
    const behind = (element) => {
      const layers = [];
      for (let e = element; e; e = e.parentElement) {
        const style = getComputedStyle(e);
        if (style.backgroundImage !== "none") return null;
        const colour = rgba(style.backgroundColor);
        if (colour[3] > 0) layers.push(colour);
        if (colour[3] === 1) break;
      }
      let result = [255, 255, 255, 1];
      for (const layer of layers.reverse()) result = over(layer, result);
      return result;
    };
    const visible = (e) => {
      const r = e.getBoundingClientRect();
      const s = getComputedStyle(e);
      return r.width > 0 && r.height > 0 && s.visibility !== "hidden" && Number(s.opacity) > 0.2;
    };
    const small = (s) => { const px = parseFloat(s.fontSize); return px < 24 && !(Number(s.fontWeight) >= 700 && px >= 18.66); };
    const found = [];
    const host = document.querySelector(arguments[0]);
    const walker = document.createTreeWalker(host, NodeFilter.SHOW_TEXT);
    const seen = new Set();
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      const e = node.parentElement;
      if (!e || seen.has(e) || node.textContent.trim() === "" || !visible(e)) continue;
      seen.add(e);
      if (e.closest("[aria-hidden=true], :disabled, [aria-disabled=true]")) continue;
      const s = getComputedStyle(e);
      if (!small(s) || s.webkitTextFillColor === "rgba(0, 0, 0, 0)" || s.color === "transparent") continue;
      const back = behind(e);
      if (!back) continue;
      const fore = over(rgba(s.color), back);
      const r = ratio(fore, back);
      if (r < 4.5) found.push({ text: node.textContent.trim().slice(0, 40), ratio: Math.round(r * 100) / 100, color: s.color, background: back.join(",") });
    }
    for (const input of host.querySelectorAll("input[placeholder], textarea[placeholder]")) {
      if (!visible(input) || input.value !== "" || input.disabled) continue;
      const back = behind(input);
      if (!back) continue;
      const fore = over(rgba(getComputedStyle(input, "::placeholder").color), back);
      const r = ratio(fore, back);
      if (r < 4.5) found.push({ text: "placeholder " + input.placeholder, ratio: Math.round(r * 100) / 100, color: getComputedStyle(input, "::placeholder").color, background: back.join(",") });
    }
    return found;`, root);
}

// Resolves once every colour (or other) transition running in the page has ended, so that
// what is read is what stays on the screen, not a step on the way (after a change of theme).
export async function transitionsDone(driver) {
  await driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    const running = document.getAnimations().filter((a) => a instanceof CSSTransition);
    Promise.all(running.map((a) => a.finished.catch(() => null))).then(() => done(true));`);
}

// Whether the element with the selector (or its closest `around` ancestor) lies wholly inside
// the window and inside every scrolling ancestor's visible box.
export async function wholeInView(driver, selector, around = null) {
  return driver.executeScript(`
    let element = document.querySelector(arguments[0]);
    if (!element) return "missing";
    if (arguments[1]) element = element.closest(arguments[1]) ?? element;
    const box = element.getBoundingClientRect();
    const clips = [{ top: 0, bottom: innerHeight, left: 0, right: innerWidth }];
    for (let e = element.parentElement; e; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (/(auto|scroll|hidden)/.test(s.overflowY)) clips.push(e.getBoundingClientRect());
    }
    for (const clip of clips) {
      if (box.top < clip.top - 0.5 || box.bottom > clip.bottom + 0.5) return "cut: " + Math.round(box.top) + ".." + Math.round(box.bottom) + " in " + Math.round(clip.top) + ".." + Math.round(clip.bottom);
    }
    return "in view";`, selector, around);
}

// Ids that more than one element of the page carries, each once.
export async function repeatedIds(driver) {
  return driver.executeScript(`
    const ids = [...document.querySelectorAll("[id]")].map((e) => e.id);
    return [...new Set(ids.filter((id, i) => ids.indexOf(id) !== i))];`);
}

// What the page area shows cut off or pushed out at the right: an element that reaches past the
// page area, past a panel it sits in, or past a box that clips it without scrolling; and a table
// that scrolls sideways inside its card without keeping its first column in view. Content inside
// a box that scrolls sideways is whole (it scrolls into view), as is text cut with an ellipsis,
// but only a table may make a box scroll sideways.
// Answers short descriptions.
export async function cutContent(driver, root = "main") {
  return driver.executeScript(`
    const host = document.querySelector(arguments[0]);
    if (!host) return ["no " + arguments[0]];
    const found = [];
    const describe = (e) => e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") +
      " '" + (e.textContent ?? "").trim().slice(0, 30) + "'";
    const limit = host.getBoundingClientRect().right;
    for (const e of host.querySelectorAll("*")) {
      const box = e.getBoundingClientRect();
      if (box.width <= 1 || box.height <= 1) continue;
      const style = getComputedStyle(e);
      if (style.visibility === "hidden" || style.position === "fixed") continue;
      let scrolls = false;
      let right = limit;
      for (let a = e.parentElement; a && a !== host.parentElement; a = a.parentElement) {
        const s = getComputedStyle(a);
        if (s.overflowX === "auto" || s.overflowX === "scroll") { scrolls = true; break; }
        if (s.textOverflow === "ellipsis") { scrolls = true; break; }
        if (s.overflowX === "hidden" || s.overflowX === "clip") right = Math.min(right, a.getBoundingClientRect().right);
        // A panel: a rounded box with a border of its own.
        if (parseFloat(s.borderRightWidth) > 0 && parseFloat(s.borderTopRightRadius) >= 6) right = Math.min(right, a.getBoundingClientRect().right);
      }
      if (!scrolls && box.right > right + 1) found.push(describe(e) + " ends at " + Math.round(box.right) + " past " + Math.round(right));
    }
    // A box that scrolls sideways with no table in it has been squeezed: its content is cut.
    for (const box of host.querySelectorAll("*")) {
      if (!/(auto|scroll)/.test(getComputedStyle(box).overflowX) || box.querySelector("table")) continue;
      if (box.scrollWidth > box.clientWidth + 1) found.push(describe(box) + " scrolls sideways: " + box.scrollWidth + " in " + box.clientWidth);
    }
    for (const table of host.querySelectorAll("table")) {
      let box = table.parentElement;
      while (box && box !== host && !/(auto|scroll)/.test(getComputedStyle(box).overflowX)) box = box.parentElement;
      if (!box || box === host || box.scrollWidth <= box.clientWidth + 1) continue;
      const first = table.querySelector("tr > :first-child");
      if (first && getComputedStyle(first).position !== "sticky") found.push("table in " + describe(box) + " scrolls sideways without keeping its first column");
    }
    return found.slice(0, 20);`, root);
}

// Scrolls the box around the table to its far right and answers whether it scrolled at all and
// which cells of the first column are then out of the box's view or under something else.
export async function firstColumnAfterScroll(driver, table) {
  return driver.executeScript(`
    const table = document.querySelector(arguments[0]);
    if (!table) return { scrolls: false, lost: ["no " + arguments[0]] };
    let box = table.parentElement;
    while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowX)) box = box.parentElement;
    if (!box || box.scrollWidth <= box.clientWidth + 1) return { scrolls: false, lost: [] };
    box.scrollLeft = box.scrollWidth;
    const frame = box.getBoundingClientRect();
    const lost = [];
    for (const cell of table.querySelectorAll("tr > :first-child:not([colspan])")) {
      // Brought up or down into the window; the box is put back at its far right.
      cell.scrollIntoView({ block: "nearest", inline: "nearest" });
      box.scrollLeft = box.scrollWidth;
      const r = cell.getBoundingClientRect();
      const text = (cell.textContent ?? "").trim().slice(0, 30);
      if (r.left < frame.left - 0.5 || r.right > frame.right + 0.5) { lost.push(text + " out of view"); continue; }
      const hit = document.elementFromPoint(r.left + Math.min(8, r.width / 2), r.top + r.height / 2);
      if (!hit || !cell.contains(hit)) lost.push(text + " under " + (hit?.tagName.toLowerCase() ?? "nothing"));
    }
    return { scrolls: box.scrollLeft > 0, lost };`, table);
}

// The points of the element that something else covers, once it is scrolled into view: its
// corners (just inside) and the middle of each of its options. Answers short descriptions.
export async function coveredPoints(driver, selector) {
  return driver.executeScript(`
    const element = document.querySelector(arguments[0]);
    if (!element) return ["no " + arguments[0]];
    element.scrollIntoView({ block: "nearest" });
    const r = element.getBoundingClientRect();
    const points = [[r.left + 3, r.top + 3], [r.right - 3, r.top + 3], [r.left + 3, r.bottom - 3], [r.right - 3, r.bottom - 3]];
    for (const option of element.querySelectorAll('[role="option"]')) {
      const o = option.getBoundingClientRect();
      points.push([o.left + 8, o.top + o.height / 2], [o.left + o.width / 2, o.top + o.height / 2]);
    }
    const covered = [];
    for (const [x, y] of points) {
      if (x < 0 || y < 0 || x > innerWidth || y > innerHeight) { covered.push("outside the window at " + Math.round(x) + "," + Math.round(y)); continue; }
      const hit = document.elementFromPoint(x, y);
      if (!hit || !element.contains(hit)) covered.push(Math.round(x) + "," + Math.round(y) + " under " + (hit ? hit.tagName.toLowerCase() + (hit.id ? "#" + hit.id : "") : "nothing"));
    }
    return covered;`, selector);
}

// What lies over the focused element's left edge and middle, or "" when the element is clear.
export async function overFocused(driver) {
  return driver.executeScript(`
    const element = document.activeElement;
    if (!element || element === document.body) return "nothing focused";
    const r = element.getBoundingClientRect();
    for (const [x, y] of [[r.left + 2, r.top + r.height / 2], [r.left + r.width / 2, r.top + r.height / 2]]) {
      const hit = document.elementFromPoint(x, y);
      if (!hit || !element.contains(hit)) return (hit ? hit.tagName.toLowerCase() + " '" + (hit.textContent ?? "").trim().slice(0, 30) + "'" : "nothing") + " over " + (element.getAttribute("aria-label") ?? element.id);
    }
    return "";`);
}

// Whether the element, grown by `ring` pixels on each side (its focus ring), reaches past a box
// around it that clips what overflows it (a scrolling list clips it and lays its scrollbar over
// it). Answers "" or where it is cut.
export async function ringCut(driver, selector, ring = 2) {
  return driver.executeScript(`
    const element = document.querySelector(arguments[0]);
    if (!element) return "no " + arguments[0];
    const r = element.getBoundingClientRect();
    const ring = arguments[1];
    for (let e = element.parentElement; e && e !== document.body; e = e.parentElement) {
      const s = getComputedStyle(e);
      if (s.overflowX === "visible" && s.overflowY === "visible") continue;
      const c = e.getBoundingClientRect();
      if (r.left - ring < c.left - 0.5 || r.right + ring > c.right + 0.5 || r.top - ring < c.top - 0.5 || r.bottom + ring > c.bottom + 0.5)
        return e.tagName.toLowerCase() + (e.id ? "#" + e.id : "") + " cuts it: " + [r.left, r.top, r.right, r.bottom].map(Math.round) + " in " + [c.left, c.top, c.right, c.bottom].map(Math.round);
    }
    return "";`, selector, ring);
}
