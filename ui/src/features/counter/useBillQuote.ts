import { useMemo } from "react";
import { keepPreviousData, useQuery } from "@tanstack/react-query";
import { useSession } from "../session";
import { quoteInput, type CounterBill } from "./bill";
import { type BillQuote, quoteBill, quoteKey } from "./calls";
import { useSettled } from "./useSettled";

const QUOTE_WAIT_MS = 120;
const QUOTE_KEEP_MS = 30_000;

/** The bill's pricing: the quote of the settled input, the last one kept while the next loads. */
export function useBillQuote(bill: CounterBill) {
  const { api } = useSession();
  const input = useMemo(() => quoteInput(bill), [bill]);
  const inputText = useMemo(() => JSON.stringify(input), [input]);
  const askedText = useSettled(inputText, QUOTE_WAIT_MS);
  const quote = useQuery({
    queryKey: quoteKey(askedText),
    queryFn: () => quoteBill(api, JSON.parse(askedText)),
    enabled: bill.lines.length > 0 && askedText === inputText,
    placeholderData: keepPreviousData,
    retry: false,
    // Every change of the bill is a new key, and a quote of an earlier state is seldom asked
    // again: it is not kept for the cache's usual minutes.
    gcTime: QUOTE_KEEP_MS,
  });
  const q: BillQuote | undefined = bill.lines.length > 0 ? quote.data : undefined;
  const checking = bill.lines.length > 0 && (askedText !== inputText || quote.isFetching || quote.isPlaceholderData);
  const total = q?.totals.grand_total ?? 0;
  return { input, quote, q, checking, total };
}
