import { useEffect, useMemo, useRef, useState, type KeyboardEvent } from "react";
import { useQuery } from "@tanstack/react-query";
import { FileJson, FileSpreadsheet, Info, Printer } from "lucide-react";
import { normalizeError, saveFileDialog } from "../../lib/api";
import { todayIst } from "../../lib/formats";
import { printDocument } from "../../lib/print";
import { Button, EmptyState, ErrorBox, Loading, PageHeader, SearchBox, cx, useToast } from "../../lib/kit";
import { hasReportAccess, SETTINGS_KEY, useSession } from "../session";
import { getSettings } from "../shop-settings";
import {
  CATALOG_KEY,
  exportReport,
  gstReturnJson,
  reportCatalog,
  reportKey,
  runReport,
  type GstForm,
  type ReportInfo,
  type ReportParams,
  type ReportResult,
} from "./calls";
import { ParamsBar, type ParamsState } from "./ParamsBar";
import { ReportPrint } from "./ReportPrint";
import { ReportTable } from "./ReportTable";
import {
  countLine,
  exportFileName,
  fileName,
  groupReports,
  gstFileName,
  gstPeriodProblem,
  keepRange,
  openingReport,
  paramsProblem,
  printPageSize,
  readLastReport,
  rememberReport,
  reportParams,
  showSubtitle,
  startingRange,
  tableShape,
} from "./reportRules";

const SUBTITLE = "Sales, money, purchases, stock, registers and GST in one place. Pick a report on the left.";

function ReportList({ catalog, open, onOpen }: { catalog: ReportInfo[]; open: string | null; onOpen: (key: string) => void }) {
  const [text, setText] = useState("");
  const groups = useMemo(() => groupReports(catalog, text), [catalog, text]);

  const entries = useRef<HTMLDivElement>(null);
  // Only the list scrolls to the open report: the page stays where it is.
  useEffect(() => {
    const list = entries.current;
    const item = open ? document.getElementById(`report-entry-${open}`) : null;
    if (!list || !item) return;
    const top = item.getBoundingClientRect().top - list.getBoundingClientRect().top + list.scrollTop;
    if (top < list.scrollTop) list.scrollTop = top;
    else if (top + item.offsetHeight > list.scrollTop + list.clientHeight) list.scrollTop = top + item.offsetHeight - list.clientHeight;
  }, [open]);

  const onKeyDown = (e: KeyboardEvent) => {
    const first = groups[0]?.reports[0];
    if (e.key === "Enter" && (e.target as HTMLElement).id === "report-search" && first) {
      e.preventDefault();
      onOpen(first.key);
    }
  };

  return (
    <nav
      aria-label="Reports"
      className="flex max-h-48 flex-col gap-3 @min-[60rem]:sticky @min-[60rem]:top-0 @min-[60rem]:max-h-[calc(100vh-3rem)] @min-[60rem]:self-start"
      onKeyDown={onKeyDown}
    >
      {/* The search box stays above the entries that scroll: their scrollbar and edge never cut it. */}
      <div className="flex shrink-0">
        <SearchBox id="report-search" label="Find a report" placeholder="Find a report" value={text} onChange={setText} />
      </div>
      {/* Above the report, the groups stand side by side in a short box of their own. */}
      <div ref={entries} className="grid min-h-0 grid-cols-[repeat(auto-fill,minmax(12rem,1fr))] gap-3 overflow-y-auto @min-[60rem]:flex @min-[60rem]:flex-col">
        {groups.length === 0 ? (
          <p className="px-1 text-sm text-slate-600" id="report-no-match">
            No report matches “{text.trim()}”.
          </p>
        ) : (
          groups.map((g) => (
            <section key={g.group} data-group={g.group}>
              <h2 className="px-2 pb-1 text-xs font-semibold tracking-wide text-slate-600 uppercase">{g.group}</h2>
              <ul className="flex flex-col gap-0.5">
                {g.reports.map((r) => (
                  <li key={r.key}>
                    <button
                      type="button"
                      id={`report-entry-${r.key}`}
                      data-report={r.key}
                      title={r.description}
                      aria-current={r.key === open ? "page" : undefined}
                      onClick={() => onOpen(r.key)}
                      className={cx(
                        "w-full rounded-lg px-2 py-1.5 text-left text-sm focus-visible:outline-2 focus-visible:outline-brand-500",
                        r.key === open ? "bg-brand-100 font-semibold text-brand-800" : "text-slate-700 hover:bg-slate-100 hover:text-slate-900",
                      )}
                    >
                      {r.title}
                    </button>
                  </li>
                ))}
              </ul>
            </section>
          ))
        )}
      </div>
    </nav>
  );
}

interface Answer {
  result: ReportResult;
  params: ReportParams;
}

type Work = "export" | "print" | GstForm;

function ReportView({ info, state, onState }: { info: ReportInfo; state: ParamsState; onState: (next: ParamsState) => void }) {
  const { api, can, session } = useSession();
  const toast = useToast();
  const today = todayIst();
  const settings = useQuery({ queryKey: SETTINGS_KEY, queryFn: () => getSettings(api), staleTime: 60_000 });
  const input = { range: state.range, medicineId: state.medicine?.id ?? null, days: state.days };
  const problem = paramsProblem(info, input);
  const params = reportParams(info, input);
  const run = useQuery({
    queryKey: reportKey(info.key, params),
    queryFn: async (): Promise<Answer> => ({ result: await runReport(api, info.key, params), params }),
    enabled: problem === null,
    // The last table stays, faded, while the same report runs again; never another report's.
    placeholderData: (prev) => (prev && prev.result.key === info.key ? prev : undefined),
  });
  const [work, setWork] = useState<Work | null>(null);

  const answer = problem === null ? run.data : undefined;
  const result = answer?.result;
  const hasRows = !!result && result.rows.length > 0;
  const gst = info.group === "GST" && info.needs.includes("range") && can("reports_finance") && settings.data?.gst_mode === "regular";

  const busyWith = async (what: Work, job: () => Promise<void>) => {
    setWork(what);
    try {
      await job();
    } finally {
      setWork(null);
    }
  };

  const saveExport = () =>
    busyWith("export", async () => {
      if (!answer) return;
      const path = await saveFileDialog({
        defaultPath: exportFileName(info.key, answer.params, today),
        filters: [
          { name: "Excel", extensions: ["xlsx"] },
          { name: "CSV", extensions: ["csv"] },
        ],
      }).catch((e) => {
        toast(normalizeError(e).message || "Could not save the file", "error");
        return null;
      });
      if (!path) return;
      try {
        await exportReport(api, info.key, answer.params, path);
        toast(`Saved ${fileName(path)}`, "success");
      } catch (e) {
        toast(normalizeError(e).message || "Could not save the file", "error");
      }
    });

  const saveGst = (form: GstForm) =>
    busyWith(form, async () => {
      const { from, to } = params;
      const wrong = gstPeriodProblem(from, to);
      if (wrong) {
        toast(wrong, "warning");
        return;
      }
      const path = await saveFileDialog({ defaultPath: gstFileName(form, to), filters: [{ name: "JSON", extensions: ["json"] }] }).catch((e) => {
        toast(normalizeError(e).message || "Could not make the JSON", "error");
        return null;
      });
      if (!path) return;
      try {
        await gstReturnJson(api, form, from, to, path);
        toast(`Saved ${fileName(path)} — upload it in the GST offline tool`, "success");
      } catch (e) {
        toast(normalizeError(e).message || "Could not make the JSON", "error");
      }
    });

  const print = () =>
    busyWith("print", async () => {
      if (!result) return;
      const shopName = settings.data?.shop_name ?? session.shop_name;
      const size = printPageSize(tableShape(result).visible.length);
      await printDocument(<ReportPrint result={result} shopName={shopName} printedAt={Date.now()} />, { size, margin: "12mm" }, null, "document");
    });

  let body;
  let shows: "waiting" | "error" | "running" | "empty" | "table";
  if (problem !== null) {
    shows = "waiting";
    body = <EmptyState title="Fill in the details above" text="The report runs as soon as everything it needs is chosen." />;
  } else if (run.error) {
    shows = "error";
    body = <ErrorBox error={normalizeError(run.error)} id="report-error" />;
  } else if (!result) {
    shows = "running";
    body = <Loading label="Running report" />;
  } else if (!hasRows) {
    shows = "empty";
    body = <EmptyState title="Nothing to show" text="No entries for these details. Try a wider date range." />;
  } else {
    shows = "table";
    body = (
      <div className="flex flex-col gap-2">
        <ReportTable result={result} faded={run.isPlaceholderData} />
        <p id="report-count" className="text-xs text-slate-600">
          {countLine(result.rows.length, result.link !== "")}
        </p>
        {result.note && (
          <p id="report-note" className="flex items-start gap-2 rounded-lg border border-slate-200 bg-slate-100 px-3 py-2 text-sm text-slate-700">
            <Info className="mt-0.5 size-4 shrink-0 text-slate-500" aria-hidden />
            {result.note}
          </p>
        )}
      </div>
    );
  }

  return (
    <section className="flex min-w-0 flex-col gap-4" aria-labelledby="report-title" data-report-open={info.key}>
      <div className="flex flex-wrap items-start justify-between gap-3">
        <div className="min-w-0">
          <h2 id="report-title" className="text-lg font-semibold text-ink-900">
            {info.title}
          </h2>
          <p className="text-sm text-slate-600">{info.description}</p>
          {result?.subtitle && (
            <p id="report-subtitle" className="mt-0.5 text-sm font-medium text-brand-700">
              {showSubtitle(result.subtitle)}
            </p>
          )}
        </div>
        <div className="flex flex-wrap items-center gap-2">
          {gst && (
            <>
              <Button id="report-gstr1" variant="secondary" disabled={problem !== null || work !== null} busy={work === "gstr1"} onClick={() => void saveGst("gstr1")}>
                <FileJson className="size-4" aria-hidden /> GSTR-1 JSON
              </Button>
              <Button id="report-gstr3b" variant="secondary" disabled={problem !== null || work !== null} busy={work === "gstr3b"} onClick={() => void saveGst("gstr3b")}>
                <FileJson className="size-4" aria-hidden /> GSTR-3B JSON
              </Button>
            </>
          )}
          <Button id="report-export" variant="secondary" disabled={!hasRows || work !== null} busy={work === "export"} onClick={() => void saveExport()}>
            <FileSpreadsheet className="size-4" aria-hidden /> Excel / CSV
          </Button>
          <Button id="report-print" variant="secondary" disabled={!hasRows || work !== null} busy={work === "print"} onClick={() => void print()}>
            <Printer className="size-4" aria-hidden /> Print / PDF
          </Button>
        </div>
      </div>
      {info.needs.length > 0 && (
        <ParamsBar info={info} state={state} onChange={onState} today={today} problem={problem} running={run.isFetching} onRun={() => void run.refetch()} />
      )}
      <div id="report-result" data-shows={shows}>
        {body}
      </div>
    </section>
  );
}

export default function ReportsPage() {
  const { api, can } = useSession();
  const allowed = hasReportAccess(can);
  const catalog = useQuery({ queryKey: CATALOG_KEY, queryFn: () => reportCatalog(api), enabled: allowed, staleTime: Infinity });
  const [chosen, setChosen] = useState<string | null>(null);
  const [state, setState] = useState<ParamsState>(() => ({ range: startingRange(todayIst()), medicine: null, days: "90" }));

  useEffect(() => keepRange(state.range), [state.range]);

  if (!allowed) {
    return (
      <div data-screen="reports">
        <PageHeader title="Reports" />
        <p className="text-sm text-slate-600">Reports are not open to your role</p>
      </div>
    );
  }

  const list = catalog.data ?? [];
  const openKey = chosen && list.some((r) => r.key === chosen) ? chosen : openingReport(list, readLastReport());
  const info = list.find((r) => r.key === openKey);
  const open = (key: string) => {
    setChosen(key);
    rememberReport(key);
  };

  return (
    <div data-screen="reports">
      <PageHeader title="Reports" subtitle={SUBTITLE} />
      {catalog.isPending ? (
        <Loading label="Loading reports" />
      ) : catalog.error ? (
        <ErrorBox error={normalizeError(catalog.error)} id="report-catalog-error" />
      ) : list.length === 0 || !info ? (
        <EmptyState title="No reports available" />
      ) : (
        // Beside the report only where that leaves its table room; else above it, so the table
        // has the page's whole width (a narrow window, or large text).
        <div className="@container">
          <div className="grid items-start gap-6 @min-[60rem]:grid-cols-[16rem_minmax(0,1fr)]">
          <ReportList catalog={list} open={info.key} onOpen={open} />
          <ReportView key={info.key} info={info} state={state} onState={setState} />
          </div>
        </div>
      )}
    </div>
  );
}
