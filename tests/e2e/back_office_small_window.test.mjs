// Every back-office page at the smallest window (1024×680) with the largest text size: its
// content stays inside its cards (a wide table scrolls inside its own card with its first
// column kept), and no id is repeated on it. Screenshots in the light and dark theme.
import { describe } from "node:test";
import assert from "node:assert/strict";
import { openProgram } from "./program.mjs";
import { Key } from "selenium-webdriver";
import { coveredPoints, cutContent, firstColumnAfterScroll, overFocused, repeatedIds, ringCut } from "./page_checks.mjs";
import { SLOW_MS, chainedSteps, click, countOf, present, setWindowSize, shown, signIn, themedScreenshots } from "./screens.mjs";
import { backOfficeShop, pageShown, settledPage, owner } from "./back_office_shop.mjs";

describe("back office pages at the smallest window", () => {
  const app = openProgram();
  const { driver } = app;
  let ids = {};
  const step = chainedSteps(() => driver, "back-office-small");

  step("a shop with a supplier, a purchase bill and an order", "shop", async () => {
    ids = await backOfficeShop(app);
  });

  // Every back-office page, as the owner sees it.
  const PAGES = () => [
    ["purchases", "purchases"],
    ["purchase/new", "purchase-new"],
    [`purchase/${ids.purchase}`, "purchase"],
    ["pos", "pos"],
    ["po/new", "po-new"],
    [`po/${ids.po}`, "po"],
    ["preturns", "preturns"],
    ["preturn/new", "preturn-new"],
    ["suppliers", "suppliers"],
    [`supplier/${ids.supplier}`, "supplier"],
    ["reports", "reports"],
    ["inventory", "inventory"],
    ["inventory/import", "inventory-import"],
    ["counts", "counts"],
    ["shop-settings", "shop-settings"],
    ["users", "users"],
    ["settings/general", "settings"],
    ["settings/backup", "settings"],
    ["settings/audit", "settings"],
    ["settings/appearance", "settings"],
    ["settings/account", "settings"],
  ];
  const REPORTS = ["gstr3b", "gstr1_b2cs", "sales_register", "stock_value", "purchase_register"];

  // What is wrong on each page, gathered over all of them and asserted once.
  const problems = {};
  const checkPage = async (what) => {
    const ids = await repeatedIds(driver);
    const cut = await cutContent(driver);
    if (ids.length) problems[`${what}: repeated ids`] = ids;
    if (cut.length) problems[`${what}: content wider than its card`] = cut;
  };

  step("at 1024×680 with the largest text, every back-office page fits its cards and repeats no id", "small", async () => {
    await setWindowSize(driver, 1024, 680);
    await driver.executeScript(`localStorage.setItem("tq.appearance.last", JSON.stringify({ size: "xl", v: 3 }))`);
    await signIn(driver, owner.username, owner.password);
    // The signed-in user's look is put on once the shell has drawn.
    await driver.wait(async () => (await driver.executeScript("return document.documentElement.dataset.size")) === "xl", SLOW_MS, "the largest text was not taken");
    for (const [route, page] of PAGES()) {
      await driver.executeScript(`location.hash = arguments[0]`, `#/${route}`);
      await driver.wait(async () => (await pageShown(driver)) === page, SLOW_MS, `#/${route} did not open`);
      await settledPage(driver);
      await checkPage(`#/${route}`);
    }
    await driver.executeScript(`location.hash = "#/reports"`);
    for (const key of REPORTS) {
      if (!(await present(driver, `#report-entry-${key}`))) continue;
      await click(driver, `#report-entry-${key}`);
      await shown(driver, `[data-report-open="${key}"] #report-result:not([data-shows="running"])`);
      await checkPage(`report ${key}`);
    }
    assert.deepEqual(problems, {});
    // The list of reports scrolls in this window; its search box, with its focus ring, is not cut.
    await driver.executeScript(`location.hash = "#/reports"`);
    await click(driver, "#report-search");
    assert.equal(await ringCut(driver, "#report-search"), "", "the search box of the reports");
    await click(driver, "#report-entry-gstr3b");
    await shown(driver, '[data-report-open="gstr3b"] #report-result:not([data-shows="running"])');
    await themedScreenshots(driver, "back-office-small-gstr3b");
    await driver.executeScript(`location.hash = "#/inventory"`);
    await shown(driver, "[data-medicine]");
    await themedScreenshots(driver, "back-office-small-inventory");
    await driver.executeScript(`location.hash = arguments[0]`, `#/purchase/${ids.purchase}`);
    await driver.wait(async () => (await pageShown(driver)) === "purchase", SLOW_MS);
    await settledPage(driver);
    await themedScreenshots(driver, "back-office-small-purchase");
  });

  // The lines of a purchase bill and of an order, typed in as the store person does: the item
  // stays in view while the boxes scroll sideways, and the item search's list lies over them.
  // The bill's boxes are too wide for this window; the order's few may fit.
  const LINE_TABLES = [
    ["purchase/new", "purchase-new", "purchase-item-search", "#purchase-entry-lines", "[data-entry-row]", true, "tr + tr > td > div"],
    ["po/new", "po-new", "po-item-search", "#po-form-lines", "[data-form-line]", false, null],
  ];
  // The part of the element outside the box that scrolls it sideways, or "" when none is.
  const outsideItsBox = (selector) => driver.executeScript(`
    const element = document.querySelector(arguments[0]);
    if (!element) return "no " + arguments[0];
    let box = element.parentElement;
    while (box && !/(auto|scroll)/.test(getComputedStyle(box).overflowX)) box = box.parentElement;
    const r = element.getBoundingClientRect(), b = box.getBoundingClientRect();
    return r.left < b.left - 0.5 || r.right > b.right + 0.5 ? Math.round(r.left) + ".." + Math.round(r.right) + " in " + Math.round(b.left) + ".." + Math.round(b.right) : "";`, selector);
  step("at 1024×680 with the largest text, the bill's and the order's lines keep their item in view under the item search's list", "lines", async () => {
    for (const [route, page, search, table, line, wide, details] of LINE_TABLES) {
      const keptFirst = async (what) => {
        const { scrolls, lost } = await firstColumnAfterScroll(driver, table);
        assert.deepEqual(lost, [], `${route}: ${what}`);
        if (wide) assert.equal(scrolls, true, `${route}: the lines do not scroll sideways`);
      };
      const list = `#${search} ~ [role="listbox"]`;
      const optionFor = (name) => driver.wait(async () => driver.executeScript(
        `return [...document.querySelectorAll(arguments[0] + ' [role="option"]')].some((o) => o.textContent.includes(arguments[1]))`, list, name),
      SLOW_MS, `${name} is not offered`);
      await driver.executeScript(`location.hash = arguments[0]`, `#/${route}`);
      await driver.wait(async () => (await pageShown(driver)) === page, SLOW_MS, `#/${route} did not open`);
      await settledPage(driver);
      const box = await shown(driver, `#${search}`);
      await box.sendKeys("Amoxy");
      await optionFor("Amoxycillin");
      await box.sendKeys(Key.ENTER);
      await shown(driver, `${table} ${line}`);

      await keptFirst("the first column after scrolling sideways");
      if (details) assert.equal(await outsideItsBox(`${table} ${line} ${details}`), "", `${route}: the line's details scrolled sideways`);
      // Scrolled to its far right, the line is walked back by Shift+Tab: each box that takes the
      // focus comes out from under the kept column.
      await (await shown(driver, `${table} ${line} input[aria-label$=" GST %"], ${table} ${line} input[aria-label$=" rate"]`)).click();
      await firstColumnAfterScroll(driver, table);
      for (let i = 0; i < 10; i++) {
        await driver.actions().keyDown(Key.SHIFT).sendKeys(Key.TAB).keyUp(Key.SHIFT).perform();
        const id = await driver.executeScript("return document.activeElement.closest('table')?.id ?? ''");
        if (`#${id}` !== table) break;
        assert.equal(await overFocused(driver), "", `${route}: Shift+Tab along the line`);
      }

      // With the lines scrolled sideways, the list drops over the kept column and takes the click.
      await (await shown(driver, `#${search}`)).sendKeys("Dolo");
      await optionFor("Dolo 650");
      assert.deepEqual(await coveredPoints(driver, list), [], `${route}: the item search's list`);
      await themedScreenshots(driver, `back-office-small-${page}-search`);
      await click(driver, `${list} [role="option"]`);
      await driver.wait(async () => (await countOf(driver, `${table} ${line}`)) === 2, SLOW_MS, `${route}: the picked item was not added`);
      await keptFirst("two lines scrolled sideways");
      await themedScreenshots(driver, `back-office-small-${page}-lines`);
      await setWindowSize(driver, 1600, 1000);
      await themedScreenshots(driver, `back-office-wide-${page}-lines`);
      await setWindowSize(driver, 1024, 680);
      // Emptied again, so the page is left without the question about unsaved work.
      while ((await countOf(driver, `${table} ${line}`)) > 0) await click(driver, `${table} button[aria-label^="Remove"]`);
    }
  });

  // How the purchase register's table sits: the kept first column's cells cut (their text
  // wider than the cell), and the table box's width against the page's content width.
  const registerFit = () => driver.executeScript(`
    const cells = Array.from(document.querySelectorAll("#report-table tbody tr:not([data-style=head]) > td:first-child, #report-table tfoot td:first-child"));
    const main = document.querySelector("main");
    const pad = parseFloat(getComputedStyle(main).paddingLeft) + parseFloat(getComputedStyle(main).paddingRight);
    return {
      rows: cells.length,
      cut: cells.filter((c) => c.scrollWidth > c.clientWidth + 1).map((c) => c.textContent),
      share: document.querySelector("#report-table").getBoundingClientRect().width / (main.clientWidth - pad),
    };`);

  step("the purchase register shows each bill's whole number and takes the page's width, at 1024×680 with the largest text and at 1600×1000", "register", async () => {
    for (const [width, height] of [[1024, 680], [1600, 1000]]) {
      await setWindowSize(driver, width, height);
      await driver.executeScript(`location.hash = "#/reports"`);
      await click(driver, "#report-entry-purchase_register");
      await shown(driver, '[data-report-open="purchase_register"] #report-result:not([data-shows="running"])');
      await driver.wait(async () => (await registerFit()).rows > 0, SLOW_MS, "the register has no rows");
      const fit = await registerFit();
      assert.deepEqual(fit.cut, [], `${width}×${height}: the first column cuts its values`);
      // Beside the list of reports at the wide window, above it at the narrow one.
      assert.ok(fit.share > (width === 1024 ? 0.98 : 0.7), `${width}×${height}: the table has ${Math.round(fit.share * 100)}% of the page's width`);
      await themedScreenshots(driver, `back-office-register-${width}`);
    }
  });
});

