import { Search, X } from "lucide-react";
import { TextInput } from "./fields";

/** A list page's search field: the page's search box for the global search key, with a clear button. */
export function SearchBox({ id, label, placeholder, value, onChange }: { id: string; label: string; placeholder: string; value: string; onChange: (text: string) => void }) {
  return (
    <div className="relative min-w-64 flex-1">
      <Search className="pointer-events-none absolute top-1/2 left-3 size-4 -translate-y-1/2 text-slate-400" aria-hidden />
      <TextInput
        id={id}
        data-search=""
        aria-label={label}
        placeholder={placeholder}
        value={value}
        onChange={(e) => onChange(e.target.value)}
        className="w-full pr-9 pl-9"
      />
      {value !== "" && (
        <button type="button" aria-label="Clear search" onClick={() => onChange("")} className="absolute inset-y-0 right-0 grid w-9 place-items-center text-slate-500 hover:text-slate-800">
          <X className="size-4" aria-hidden />
        </button>
      )}
    </div>
  );
}
