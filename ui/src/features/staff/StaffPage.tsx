import { useState } from "react";
import { useQuery, useQueryClient } from "@tanstack/react-query";
import { Search, UserPlus } from "lucide-react";
import { formatDateTime } from "../../lib/formats";
import { rowKeys, rowProps } from "../../lib/keys";
import { Badge, Button, cx, Loading, PageHeader, TextInput } from "../../lib/kit";
import { type User, useSession } from "../session";
import { listUsers, USERS_KEY } from "./calls";
import { AccountDialog, HandOverDialog, ROLE_ICONS } from "./AccountDialog";
import { countWithRole, lastSignInText, ROLE_INFO, ROLES, roleCardLabel, rolesOf, visibleStaff, type RoleKey } from "./staffRules";

const BADGE_DOT: Record<string, string> = {
  brand: "bg-brand-600",
  violet: "bg-violet-600",
  blue: "bg-sky-600",
  green: "bg-green-600",
};

const roleInfo = (role: string) => ROLE_INFO[role as RoleKey] ?? ROLE_INFO.cashier;

type Open = { kind: "account"; account: User | null } | { kind: "handover"; account: User } | null;

function PersonCell({ user, me }: { user: User; me: string }) {
  return (
    <div className="flex items-center gap-3">
      <span className={cx("grid size-9 shrink-0 place-items-center rounded-full text-sm font-semibold text-white", BADGE_DOT[roleInfo(user.role).tone])} aria-hidden>
        {user.display_name.charAt(0).toUpperCase()}
      </span>
      <div className="min-w-0">
        <div className="flex flex-wrap items-center gap-1.5 font-medium text-slate-900">
          {user.display_name}
          {user.is_owner && <Badge tone="amber">Owner</Badge>}
          {user.id === me && <Badge tone="brand">You</Badge>}
        </div>
        <div className="text-xs text-slate-500">
          <span className="font-mono">@{user.username}</span>
          {user.qualification && ` · ${user.qualification}`}
        </div>
      </div>
    </div>
  );
}

/** Staff: everyone's account, their roles, sign-ins and signatures; one dialog per account. */
export default function StaffPage() {
  const { api, session } = useSession();
  const client = useQueryClient();
  const [role, setRole] = useState<RoleKey | null>(null);
  const [search, setSearch] = useState("");
  const [open, setOpen] = useState<Open>(null);
  const query = useQuery({ queryKey: USERS_KEY, queryFn: () => listUsers(api) });
  const users = query.data ?? [];
  const me = session.user.id;
  const owner = users.find((u) => u.is_owner);
  const iAmOwner = owner?.id === me;
  const rows = visibleStaff(users, role, search);
  const now = Date.now();
  const reload = () => void client.invalidateQueries({ queryKey: USERS_KEY });

  return (
    <div data-screen="staff">
      <PageHeader
        title="Staff"
        subtitle="Everyone signs in with their own account, so reports and the audit log show who did what."
        actions={
          <Button id="staff-add" onClick={() => setOpen({ kind: "account", account: null })}>
            <UserPlus className="size-4" aria-hidden /> Add staff
          </Button>
        }
      />

      <div className="mb-4 grid gap-3 sm:grid-cols-2 xl:grid-cols-4">
        {ROLES.map((r) => {
          const Icon = ROLE_ICONS[r];
          const count = countWithRole(users, r);
          const on = role === r;
          return (
            <button
              key={r}
              type="button"
              data-card=""
              data-role-card={r}
              aria-pressed={on}
              onClick={() => setRole(on ? null : r)}
              className={cx(
                "rounded-xl border bg-white p-4 text-left shadow-sm transition-colors focus-visible:outline-2 focus-visible:outline-brand-500",
                on ? "border-brand-500 ring-2 ring-brand-500/40" : "border-slate-200 hover:border-slate-300",
              )}
            >
              <div className="flex items-center gap-2">
                <Icon className="size-4 text-slate-600" aria-hidden />
                <span className="text-2xl font-semibold text-slate-900">{count}</span>
                <span className="text-sm font-medium text-slate-800">{roleCardLabel(r, count)}</span>
              </div>
              <p className="mt-1 text-xs text-slate-500">{ROLE_INFO[r].hint}</p>
            </button>
          );
        })}
      </div>

      <div className="mb-3 flex flex-wrap items-center gap-3">
        <div className="relative w-96 max-w-full">
          <Search className="pointer-events-none absolute top-3 left-3 size-4 text-slate-500" aria-hidden />
          <TextInput
            id="staff-search"
            data-search=""
            className="w-full pl-9"
            placeholder="Search name, username or qualification"
            aria-label="Search staff"
            value={search}
            onChange={(e) => setSearch(e.target.value)}
          />
        </div>
        {role && (
          <Button variant="ghost" size="sm" id="staff-all-roles" onClick={() => setRole(null)}>
            Show all roles
          </Button>
        )}
        {owner && (
          <span className="ml-auto text-sm text-slate-600">
            Owner: <span className="font-medium text-slate-900">{owner.display_name}</span>
          </span>
        )}
      </div>

      <div className="overflow-hidden rounded-xl border border-slate-200 bg-white shadow-sm">
        {query.isPending ? (
          <Loading />
        ) : rows.length === 0 ? (
          <p className="py-10 text-center text-sm text-slate-600" id="staff-none">
            No staff match
          </p>
        ) : (
          <table className="w-full text-sm" id="staff-table">
            <thead className="border-b border-slate-200 bg-slate-50 text-left text-xs font-semibold tracking-wide text-slate-600 uppercase">
              <tr>
                <th className="px-4 py-2.5">Person</th>
                <th className="px-4 py-2.5">Roles</th>
                <th className="px-4 py-2.5">Last sign-in</th>
                <th className="px-4 py-2.5">Signature</th>
                <th className="px-4 py-2.5">Status</th>
              </tr>
            </thead>
            <tbody className="divide-y divide-slate-100" onKeyDown={rowKeys}>
              {rows.map((u) => {
                const props = rowProps(() => setOpen({ kind: "account", account: u }));
                return (
                  <tr key={u.id} {...props} data-user={u.username} className={cx(props.className, "hover:bg-slate-50", !u.active && "opacity-60")}>
                    <td className="px-4 py-3">
                      <PersonCell user={u} me={me} />
                    </td>
                    <td className="px-4 py-3">
                      <div className="flex flex-wrap gap-1">
                        {rolesOf(u).map((r) => {
                          const Icon = ROLE_ICONS[r as RoleKey];
                          return (
                            <Badge key={r} tone={roleInfo(r).tone}>
                              {Icon && <Icon className="mr-1 size-3" aria-hidden />}
                              {roleInfo(r).label}
                            </Badge>
                          );
                        })}
                      </div>
                    </td>
                    <td className="px-4 py-3 text-slate-700" title={u.last_login_at === null ? undefined : formatDateTime(u.last_login_at)}>
                      {lastSignInText(u.last_login_at, now)}
                    </td>
                    <td className="px-4 py-3">
                      {u.has_signature ? <span className="font-medium text-green-700">Added</span> : <span className="text-slate-500">None</span>}
                    </td>
                    <td className="px-4 py-3">
                      <div className="flex flex-wrap gap-1">
                        {u.active ? <Badge tone="green">Active</Badge> : <Badge>Disabled</Badge>}
                        {u.must_change_pw && <Badge tone="amber">Must change password</Badge>}
                      </div>
                    </td>
                  </tr>
                );
              })}
            </tbody>
          </table>
        )}
      </div>
      <p className="mt-3 text-xs text-slate-600">
        Removing someone keeps their name on past reports, bills and the audit log.{" "}
        {iAmOwner ? "As the owner, you manage admins too." : "Only the owner can add, change or remove admins."}
      </p>

      {open?.kind === "account" && (
        <AccountDialog
          account={open.account}
          iAmOwner={iAmOwner}
          onClose={() => setOpen(null)}
          onChanged={reload}
          onHandOver={(account) => setOpen({ kind: "handover", account })}
        />
      )}
      {open?.kind === "handover" && (
        <HandOverDialog
          account={open.account}
          onClose={() => setOpen({ kind: "account", account: open.account })}
          onDone={() => {
            reload();
            setOpen(null);
          }}
        />
      )}
    </div>
  );
}
