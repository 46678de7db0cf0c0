import { describe, expect, it } from "vitest";
import { ageText, cardShown, exactCards, type BoardCard } from "./board";

const card = (over: Partial<BoardCard>): BoardCard => ({
  key: "cust:1", column: "due", kind: "customer", id: "1", version: 1, party_id: null, medicine_id: null, number: "9876543210",
  title: "Lakshmi Nair", party: "Lakshmi Nair", detail: "", amount: 1000, amount_note: "due", date: "2026-03-01", age_days: 3,
  chip: "Due", tone: "gray", codes: ["9876543210"], ...over,
});

describe("board rules", () => {
  it("matches any of the card's texts ignoring case, within the dates", () => {
    const c = card({ detail: "Paid ₹10.00 lately" });
    expect(cardShown(c, { text: " lakshmi ", from: "", to: "" })).toBe(true);
    expect(cardShown(c, { text: "paid", from: "", to: "" })).toBe(true);
    expect(cardShown(c, { text: "ravi", from: "", to: "" })).toBe(false);
    expect(cardShown(c, { text: "", from: "2026-03-01", to: "2026-03-01" })).toBe(true);
    expect(cardShown(c, { text: "", from: "2026-03-02", to: "" })).toBe(false);
  });

  it("finds a scanned number exactly, and words ages by kind", () => {
    const cards = [card({}), card({ key: "cust:2", number: "98765", codes: [] })];
    expect(exactCards(cards, "98765").map((c) => c.key)).toEqual(["cust:2"]);
    expect(exactCards(cards, "9876")).toEqual([]);
    expect(ageText(card({ age_days: 0 }))).toBe("today");
    expect(ageText(card({ age_days: 12 }))).toBe("12d");
    expect(ageText(card({ kind: "batch", age_days: -20 }))).toBe("20d left");
    expect(ageText(card({ kind: "batch", age_days: 0 }))).toBe("expires today");
    expect(ageText(card({ kind: "batch", age_days: 4 }))).toBe("4d ago");
  });
});
