// Generated from the core's command rows and wire layouts by the wire_types program
// (src/desktop/wire_types). Do not edit: rebuild and run `cmake --build <build> --target
// update_wire_types`; the test wire_types_current fails while this file is stale.
//
// A record's interface is its answer form, every key present (absent values null); where
// arguments may leave keys out, its "In" form is the one the commands read.

/** A UUID as text. */
export type Id = string;

export interface AuditPage {
  rows: AuditRow[];
  has_more: boolean;
}
export interface AuditPerson {
  user_id: string;
  name: string;
  former: boolean;
}
export interface AuditQueryIn {
  user_id?: string | null;
  from_ms?: number | null;
  to_ms?: number | null;
  actions?: string[];
  exclude_actions?: string[];
  q?: string;
  before_seq?: number | null;
  limit?: number;
}
export interface AuditRow {
  seq: number;
  at: number;
  user_name: string | null;
  action: string;
  entity: string | null;
  entity_id: string | null;
  detail: string;
  entity_label: string | null;
  bill_id: string | null;
}
export interface BackupAlert {
  level: string;
  kind: string;
  message: string;
  at: number | null;
}
export interface BackupFile {
  path: string;
  name: string;
  taken_at: string;
  size: number;
}
export interface BackupResult {
  path: string;
  size: number;
  verified: boolean;
}
export interface BackupStatus {
  configured: boolean;
  dir: string;
  last_backup_at: number | null;
  last_pendrive_at: number | null;
  pendrive_overdue: boolean;
  files: BackupFile[];
  volumes: Volume[];
  free_bytes: number | null;
  last_restore_test_at: number | null;
}
export interface Batch {
  id: Id;
  medicine_id: Id;
  batch_no: string;
  expiry: string;
  mfg_date: string | null;
  mrp: number;
  sale: number;
  cost: number | null;
  qty_units: number;
  version: number;
  created_at: number;
}
export interface BatchInputIn {
  batch_id: Id;
  version: number;
  batch_no: string;
  expiry: string;
  mfg_date?: string | null;
  mrp: number;
  sale: number;
  cost?: number | null;
}
export interface BillDraft {
  id: Id;
  request_id: Id;
  label: string;
  lines: number;
  updated_at: number;
  by_name: string | null;
  payload: string;
}
export interface BillInputIn {
  request_id: Id;
  party?: BillPartyIn;
  lines: BillLineInputIn[];
  payments?: SalePaymentIn[];
  schedule_reason?: string;
  expected_total?: number | null;
}
export interface BillLineInputIn {
  medicine_id: Id;
  batch_id?: Id | null;
  units: number;
  discount_bp?: number;
}
export interface BillParty {
  customer_id: Id | null;
  customer_name: string;
  customer_phone: string;
  customer_address: string;
  customer_gstin: string;
  customer_state: string;
  patient_name: string;
  patient_address: string;
  prescriber_id: Id | null;
  prescriber_name: string;
  prescriber_reg: string;
  rx_note: string;
}
export interface BillPartyIn {
  customer_id?: Id | null;
  customer_name: string;
  customer_phone: string;
  customer_address: string;
  customer_gstin: string;
  customer_state: string;
  patient_name: string;
  patient_address: string;
  prescriber_id?: Id | null;
  prescriber_name: string;
  prescriber_reg: string;
  rx_note: string;
}
export interface Board {
  today: string;
  cards: BoardCard[];
  costs: boolean;
}
export interface BoardCard {
  key: string;
  column: string;
  kind: "batch" | "debit_note" | "write_off" | "reorder" | "order" | "bill" | "customer" | "rx_order";
  id: Id | null;
  version: number | null;
  party_id: Id | null;
  medicine_id: Id | null;
  number: string;
  title: string;
  party: string;
  detail: string;
  amount: number | null;
  amount_note: string;
  date: string;
  age_days: number;
  chip: string;
  tone: "gray" | "blue" | "amber" | "red" | "green";
  codes: string[];
}
export interface BootStatus {
  needs_setup: boolean;
  shop_name: string;
  app_version: string;
}
export interface CloseDayInputIn {
  date: string;
  opening_cash: number;
  counted_cash: number;
  kept_cash: number;
  note: string;
  expected_net: number;
  version?: number | null;
}
export interface CollectInputIn {
  request_id: Id;
  customer_id: Id;
  amount: number;
  mode: "cash" | "upi" | "card" | "credit";
  note?: string;
}
export interface CountDetail {
  count: StockCount;
  lines: StockCountLine[];
  uncounted: UncountedBatch[];
  uncounted_total: number;
  totals: CountTotals;
  held_elsewhere: HeldBatch[];
}
export interface CountInputIn {
  title: string;
  scope: "all" | "rack" | "manual";
  rack?: string;
  note?: string;
}
export interface CountTotals {
  counted: number;
  matched: number;
  short_lines: number;
  extra_lines: number;
  short_mrp: number;
  extra_mrp: number;
  short_cost: number | null;
  extra_cost: number | null;
  no_cost_lines: number;
}
export interface CounterBatches {
  medicine: Medicine;
  batches: Batch[];
  today: string;
}
export interface Customer {
  id: Id;
  name: string;
  phone: string;
  address: string;
  gstin: string;
  state_code: string;
  credit_limit: number;
  notes: string;
  active: boolean;
  version: number;
  balance: number;
  last_bill_at: number | null;
  last_reminded_at: number | null;
}
export interface CustomerFieldsIn {
  name?: string;
  phone?: string;
  address?: string;
  gstin?: string;
  state_code?: string;
  credit_limit?: number;
  notes?: string;
}
export interface CustomerPage {
  rows: Customer[];
  total: number;
  total_due: number;
  with_dues: number;
}
export interface CustomerQueryIn {
  q?: string;
  dues_only?: boolean;
  limit?: number;
  offset?: number;
}
export interface DayClose {
  id: Id;
  version: number;
  close_date: string;
  opening_cash: number;
  bills: number;
  sales_total: number;
  cash: number;
  upi: number;
  card: number;
  credit_given: number;
  collected: number;
  collected_cash: number;
  refunded: number;
  refunded_cash: number;
  paid_out_cash: number;
  expected_cash: number;
  counted_cash: number;
  variance: number;
  kept_cash: number;
  note: string;
  closed_by: string;
  closed_at: number;
  reclosed: boolean;
}
export interface DayTotals {
  bills: number;
  total: number;
  cash: number;
  upi: number;
  card: number;
  credit: number;
  returns: number;
  refunded: number;
  refunded_cash: number;
  returned_to_khata: number;
  collected: number;
  collected_cash: number;
  paid_out_cash: number;
  cash_net: number;
}
export interface ExportResult {
  file: string;
  bytes: number;
  format_version: number;
  counts: [string, number][];
  exported_at: number;
}
export interface HeldBatch {
  batch_id: Id;
  name: string;
  batch_no: string;
  count_no: string;
}
export interface ImportOutcome {
  import_id: Id;
  new_medicines: number;
  batches: number;
  units: number;
  left_out: number;
}
export interface ImportRecord {
  id: Id;
  at: number;
  by_name: string | null;
  file_name: string;
  source: string;
  rows: number;
  new_medicines: number;
  batches: number;
  units: number;
  undone_at: number | null;
}
export interface ImportSettingsIn {
  path: string;
  file_sha256: string;
  sheet?: string | null;
  header_line: number;
  columns: ColumnMap[];
  date_order: "dmy" | "mdy" | "ymd";
  add_stock: boolean;
  qty_in_units: boolean;
  default_gst_bp?: number | null;
  default_hsn: string;
  source: string;
}
export interface Kdf {
  m_kib: number;
  t: number;
  p: number;
}
export interface KhataReceipt {
  receipt_no: string;
  date: string;
  amount: number;
  mode: "cash" | "upi" | "card" | "credit";
  note: string;
  customer: Customer;
  shop: ShopSettings;
  received_by: string;
}
export interface KhataStatement {
  customer: Customer;
  from: string;
  to: string;
  opening: number;
  rows: KhataStatementRow[];
  closing: number;
  debits: number;
  credits: number;
}
export interface KhataStatementRow {
  date: string;
  at: number;
  kind: "opening" | "sale" | "payment" | "return" | "cancel" | "adjust";
  amount: number;
  mode: "cash" | "upi" | "card" | "credit" | null;
  note: string;
  reference: string;
  sale_id: Id | null;
  balance: number;
  by_name: string | null;
}
export interface Manifest {
  format: number;
  created_at: number;
  app_version: string;
  schema_version: number;
  shop_name: string;
  payload_sha256: string;
  payload_len: number;
  plain_len: number;
  kdf: Kdf;
  salt_pw: string;
  wrapped_pw: string;
  salt_rk: string;
  wrapped_rk: string;
}
export interface Medicine {
  id: Id;
  name: string;
  manufacturer: string;
  salt: string;
  category: string;
  product_type: string;
  storage: string;
  schedule: "none" | "h" | "h1" | "x";
  pack_unit: string;
  pack_label: string;
  pack_size: number;
  loose_unit: string;
  sell_loose: boolean;
  hsn: string;
  gst_rate_bp: number;
  barcode: string;
  sku: string;
  rack: string;
  reorder_units: number;
  active: boolean;
  version: number;
  stock_units: number;
  nearest_expiry: string | null;
  mrp: number | null;
  sale: number | null;
}
export interface MedicineDetail {
  medicine: Medicine;
  batches: Batch[];
  moves: StockMove[];
  can_change_pack: boolean;
  today: string;
}
export interface MedicinePage {
  rows: Medicine[];
  total: number;
}
export interface MedicineQueryIn {
  q: string;
  filter: "all" | "low" | "out" | "expiring" | "expired" | "inactive";
  schedule?: "none" | "h" | "h1" | "x" | null;
  limit: number;
  offset: number;
}
export interface NewRecoveryKey {
  recovery_key: string;
  backup_error: string | null;
}
export interface OpeningStockInputIn {
  medicine_id: Id;
  batch_no: string;
  expiry: string;
  mfg_date?: string | null;
  mrp: number;
  sale?: number | null;
  cost?: number | null;
  packs: number;
  loose: number;
}
export interface PReturnInputIn {
  request_id: Id;
  supplier_id: Id;
  reason: string;
  note?: string;
  lines: PReturnLineInputIn[];
}
export interface PReturnLineInputIn {
  purchase_line_id?: Id | null;
  batch_id?: Id | null;
  units: number;
  rate?: number | null;
  gst_bp?: number | null;
}
export interface PReturnQueryIn {
  supplier_id?: Id | null;
  purchase_id?: Id | null;
  from?: string;
  to?: string;
  limit?: number;
  offset?: number;
}
export interface PaidNowIn {
  amount: number;
  mode: "cash" | "upi" | "bank" | "cheque";
  pay_ref?: string;
}
export interface PoDetail {
  po: PurchaseOrder;
  lines: PurchaseOrderLine[];
  medicines: Medicine[];
  supplier: Supplier;
  shop: ShopSettings;
  editable: boolean;
}
export interface PoInputIn {
  request_id: Id;
  supplier_id: Id;
  lines: PoLineInputIn[];
  note?: string;
}
export interface PoLineInputIn {
  medicine_id: Id;
  qty: number;
  rate?: number | null;
}
export interface PoPage {
  rows: PurchaseOrder[];
  total: number;
}
export interface PoQueryIn {
  supplier_id?: Id | null;
  live_only?: boolean;
  q?: string;
  limit?: number;
  offset?: number;
}
export interface Prescriber {
  id: Id;
  name: string;
  reg_no: string;
  clinic: string;
  phone: string;
}
export interface PrescriberInputIn {
  name: string;
  reg_no?: string;
  clinic?: string;
  phone?: string;
}
export interface PurchaseFileLine {
  line: number;
  item: string;
  medicine: Medicine | null;
  batch_no: string;
  expiry: string | null;
  mrp: number | null;
  qty: number | null;
  free: number | null;
  rate: number | null;
  discount_bp: number | null;
  gst_bp: number | null;
  problems: string[];
}
export interface PurchaseFileResult {
  lines: PurchaseFileLine[];
  skipped: number;
}
export interface PurchaseFileSettingsIn {
  supplier_id: Id;
  path: string;
  file_sha256: string;
  sheet?: string | null;
  header_line: number;
  columns: ColumnMap[];
  date_order: "dmy" | "mdy" | "ymd";
}
export interface PurchaseInputIn {
  request_id: Id;
  supplier_id: Id;
  invoice_no: string;
  invoice_date: string;
  invoice_total?: number | null;
  lines: PurchaseLineInputIn[];
  note?: string;
  paid?: PaidNowIn | null;
  po_id?: Id | null;
}
export interface PurchaseLineInputIn {
  medicine_id: Id;
  batch_no: string;
  expiry: string;
  mfg_date?: string | null;
  mrp: number;
  sale?: number | null;
  qty: number;
  free?: number;
  rate: number;
  discount_bp?: number;
  gst_bp?: number | null;
}
export interface PurchaseListPage {
  rows: PurchaseListRow[];
  total: number;
  amount: number;
}
export interface PurchaseListRow {
  id: Id;
  grn_no: string;
  received_date: string;
  supplier_id: Id;
  supplier_name: string;
  invoice_no: string;
  invoice_date: string;
  items: number;
  total: number;
  status: "posted" | "cancelled";
  by_name: string | null;
  due: number;
  due_date: string;
}
export interface PurchaseOrder {
  id: Id;
  version: number;
  created_at: number;
  by_name: string | null;
  po_no: string;
  order_date: string;
  supplier_id: Id;
  supplier_name: string;
  status: "open" | "partial" | "received" | "closed" | "cancelled";
  est_total: number;
  note: string;
  sent_at: number | null;
  closed_reason: string | null;
  items: number;
  bills: number;
}
export interface PurchaseOrderLine {
  id: Id;
  position: number;
  medicine_id: Id;
  name: string;
  pack_label: string;
  qty: number;
  rate: number;
  received: number;
}
export interface PurchaseQueryIn {
  q?: string;
  from?: string;
  to?: string;
  supplier_id?: Id | null;
  po_id?: Id | null;
  status?: "posted" | "cancelled" | null;
  limit?: number;
  offset?: number;
}
export interface ReorderLine {
  medicine_id: Id;
  name: string;
  manufacturer: string;
  pack_label: string;
  pack_size: number;
  stock_units: number;
  reorder_units: number;
  suggest_packs: number;
  last_supplier_id: Id | null;
  last_supplier: string | null;
  last_rate: number | null;
  on_order: number;
}
export interface RepeatBill {
  bill_no: string;
  bill_date: string;
  lines: RepeatLine[];
  skipped: string[];
}
export interface RepeatLine {
  medicine: Medicine;
  units: number;
}
export interface ReportParamsIn {
  from?: string;
  to?: string;
  medicine_id?: Id | null;
  days?: number;
}
export interface RestoreTest {
  created_at: number;
  shop_name: string;
  app_version: string;
  users: number;
  activity: number;
}
export interface ReturnInputIn {
  request_id: Id;
  sale_id: Id;
  lines: ReturnLineInput[];
  reason: string;
  refund_mode?: "cash" | "upi" | "card" | "credit" | null;
  expected_total?: number | null;
}
export interface ReturnableLine {
  purchase_line_id: Id;
  purchase_id: Id;
  grn_no: string;
  invoice_no: string;
  received_date: string;
  medicine_id: Id;
  batch_id: Id;
  name: string;
  batch_no: string;
  expiry: string;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
  rate: number;
  gst_bp: number;
  returnable: number;
}
export interface RxBillStart {
  bill_request_id: Id;
  party: BillParty;
  lines: RepeatLine[];
  skipped: string[];
}
export interface RxImage {
  id: Id;
  created_at: number;
  by_name: string | null;
  size: number;
}
export interface RxInputIn {
  source: "phone" | "whatsapp" | "counter" | "other";
  customer_id?: Id | null;
  customer_name?: string;
  customer_phone?: string;
  address?: string;
  patient_name?: string;
  prescriber_name?: string;
  delivery: "pickup" | "home";
  due_by?: string;
  note?: string;
  lines: RxLineInputIn[];
}
export interface RxLineInputIn {
  medicine_id: Id;
  units: number;
  note?: string;
}
export interface RxOrder {
  id: Id;
  version: number;
  created_at: number;
  by_name: string | null;
  order_no: string;
  bill_request_id: Id;
  source: "phone" | "whatsapp" | "counter" | "other";
  status: "on_hold" | "queue" | "packing" | "ready" | "delivered" | "cancelled";
  status_at: number;
  customer_id: Id | null;
  customer_name: string;
  customer_phone: string;
  address: string;
  patient_name: string;
  prescriber_name: string;
  delivery: "pickup" | "home";
  due_by: string;
  note: string;
  hold_reason: string;
  cancel_reason: string | null;
  sale_id: Id | null;
  bill_no: string | null;
  bill_total: number | null;
  lines: number;
  packed: number;
  photos: number;
  est_total: number;
}
export interface RxOrderDetail {
  order: RxOrder;
  lines: RxOrderLine[];
}
export interface RxOrderLine {
  id: Id;
  position: number;
  medicine_id: Id;
  name: string;
  units: number;
  packed: boolean;
  note: string;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
  barcode: string;
  rack: string;
  stock_units: number;
}
export interface SaleListPage {
  rows: SaleListRow[];
  total: number;
  amount: number;
}
export interface SaleListRow {
  id: Id;
  bill_no: string;
  bill_date: string;
  created_at: number;
  by_name: string | null;
  status: "posted" | "cancelled";
  customer_name: string;
  customer_phone: string;
  items: number;
  grand_total: number;
  credit: number;
  returned: number;
}
export interface SalePaymentIn {
  mode: "cash" | "upi" | "card" | "credit";
  amount: number;
  reference?: string;
}
export interface SaleQueryIn {
  from?: string;
  to?: string;
  q?: string;
  customer_id?: Id | null;
  status?: "posted" | "cancelled" | null;
  limit?: number;
  offset?: number;
}
export interface SessionInfo {
  token: string;
  user: User;
  permissions: ("customers_read" | "customers_write" | "sales_write" | "sales_return" | "sales_cancel" | "schedule_override" | "registers_read" | "catalog_write" | "stock_adjust" | "purchases_write" | "cost_view" | "reports_finance" | "day_close" | "users_manage" | "settings_manage" | "backup_manage" | "audit_read")[];
  shop_name: string;
}
export interface SetupAnswer {
  recovery_key: string;
}
export interface ShopSettings {
  shop_name: string;
  address: string;
  phone: string;
  email: string;
  gst_mode: "unregistered" | "regular" | "composition";
  gstin: string;
  state_code: string;
  drug_licence_20b: string;
  drug_licence_21b: string;
  drug_licence_other: string;
  pharmacist_name: string;
  pharmacist_reg_no: string;
  invoice_prefix: string;
  schedule_policy: "warn" | "block";
  round_off: boolean;
  upi_vpa: string;
  upi_payee_name: string;
  show_upi_qr: boolean;
  logo_data_url: string;
  logo_size_px: number;
  name_size_pt: number;
  header_right_size_pt: number;
  header_right_text: string;
  bill_footer: string;
  bill_paper: string;
  bill_orientation: string;
  bill_custom_width_mm: number;
  bill_custom_height_mm: number;
  bill_placement: string;
  bill_hide_header: boolean;
  bill_hide_footer: boolean;
  bill_content_offset_mm: number;
  bill_content_bottom_offset_mm: number;
  bill_logo_scale: number;
  bill_name_scale: number;
  bill_address_scale: number;
  thermal_header_lines: string;
  thermal_footer_text: string;
  thermal_show_logo: boolean;
  dot_matrix_copies: number;
  dot_matrix_hide_header: boolean;
  dot_matrix_header_lines: string;
  dot_matrix_footer_text: string;
  bill_accent: string;
  bill_show_hsn: boolean;
  bill_show_gst_rate: boolean;
  bill_show_discount: boolean;
  bill_show_words: boolean;
  bill_show_savings: boolean;
  bill_show_printed_by: boolean;
  bill_terms: string;
  label_width_mm: number;
  label_height_mm: number;
  label_columns: number;
  label_gap_mm: number;
  label_paper: string;
  label_sheet_columns: number;
  label_show_shop: boolean;
  label_show_mrp: boolean;
  label_show_batch: boolean;
  printer_shift_mm: number;
  printer_scale_pct: number;
  idle_minutes: number;
  backup_dir: string;
  backup_hour: number;
}
export interface ShopSettingsIn {
  shop_name?: string;
  address?: string;
  phone?: string;
  email?: string;
  gst_mode?: "unregistered" | "regular" | "composition";
  gstin?: string;
  state_code?: string;
  drug_licence_20b?: string;
  drug_licence_21b?: string;
  drug_licence_other?: string;
  pharmacist_name?: string;
  pharmacist_reg_no?: string;
  invoice_prefix?: string;
  schedule_policy?: "warn" | "block";
  round_off?: boolean;
  upi_vpa?: string;
  upi_payee_name?: string;
  show_upi_qr?: boolean;
  logo_data_url?: string;
  logo_size_px?: number;
  name_size_pt?: number;
  header_right_size_pt?: number;
  header_right_text?: string;
  bill_footer?: string;
  bill_paper?: string;
  bill_orientation?: string;
  bill_custom_width_mm?: number;
  bill_custom_height_mm?: number;
  bill_placement?: string;
  bill_hide_header?: boolean;
  bill_hide_footer?: boolean;
  bill_content_offset_mm?: number;
  bill_content_bottom_offset_mm?: number;
  bill_logo_scale?: number;
  bill_name_scale?: number;
  bill_address_scale?: number;
  thermal_header_lines?: string;
  thermal_footer_text?: string;
  thermal_show_logo?: boolean;
  dot_matrix_copies?: number;
  dot_matrix_hide_header?: boolean;
  dot_matrix_header_lines?: string;
  dot_matrix_footer_text?: string;
  bill_accent?: string;
  bill_show_hsn?: boolean;
  bill_show_gst_rate?: boolean;
  bill_show_discount?: boolean;
  bill_show_words?: boolean;
  bill_show_savings?: boolean;
  bill_show_printed_by?: boolean;
  bill_terms?: string;
  label_width_mm?: number;
  label_height_mm?: number;
  label_columns?: number;
  label_gap_mm?: number;
  label_paper?: string;
  label_sheet_columns?: number;
  label_show_shop?: boolean;
  label_show_mrp?: boolean;
  label_show_batch?: boolean;
  printer_shift_mm?: number;
  printer_scale_pct?: number;
  idle_minutes?: number;
  backup_dir?: string;
  backup_hour?: number;
}
export interface StarterAdded {
  added: number;
  skipped: number;
}
export interface StarterEntry {
  index: number;
  name: string;
  salt: string;
  manufacturer: string;
  pack_label: string;
  category: string;
  schedule: "none" | "h" | "h1" | "x";
  gst_rate_bp: number;
  present: boolean;
}
export interface StatementPrint {
  statement: KhataStatement;
  shop: ShopSettings;
  printed_by: string;
  today: string;
}
export interface StockCount {
  id: Id;
  version: number;
  created_at: number;
  by_name: string | null;
  count_no: string;
  title: string;
  scope: "all" | "rack" | "manual";
  rack: string;
  status: "open" | "posted" | "cancelled";
  posted_at: number | null;
  posted_by_name: string | null;
  note: string;
  lines: number;
  differences: number;
}
export interface StockCountLine {
  id: Id;
  count_id: Id;
  batch_id: Id;
  medicine_id: Id;
  name: string;
  manufacturer: string;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
  rack: string;
  batch_no: string;
  expiry: string;
  mrp: number;
  cost: number | null;
  expected_units: number;
  counted_units: number;
  now_units: number;
  counted_at: number;
  by_name: string | null;
  posted_delta: number | null;
}
export interface StockMove {
  id: Id;
  at: number;
  batch_id: Id;
  batch_no: string;
  kind: "opening" | "purchase" | "purchase_return" | "sale" | "sale_return" | "adjust" | "write_off" | "count";
  qty_units: number;
  balance_after: number;
  reason: string;
  by_name: string | null;
  ref_entity: string | null;
  ref_id: string | null;
}
export interface StockSummary {
  medicines: number;
  low: number;
  out: number;
  expiring: number;
  expired: number;
  value_cost: number | null;
  value_mrp: number;
}
export interface Supplier {
  id: Id;
  name: string;
  contact_person: string;
  phone: string;
  email: string;
  address: string;
  gstin: string;
  state_code: string;
  dl_no: string;
  credit_days: number;
  notes: string;
  active: boolean;
  version: number;
  balance: number;
  last_purchase_at: string | null;
}
export interface SupplierFieldsIn {
  name?: string;
  contact_person?: string;
  phone?: string;
  email?: string;
  address?: string;
  gstin?: string;
  state_code?: string;
  dl_no?: string;
  credit_days?: number;
  notes?: string;
}
export interface SupplierLedgerRow {
  date: string;
  at: number;
  kind: "opening" | "purchase" | "payment" | "return" | "cancel" | "adjust";
  amount: number;
  mode: "cash" | "upi" | "bank" | "cheque" | null;
  pay_ref: string;
  note: string;
  reference: string;
  purchase_id: Id | null;
  return_id: Id | null;
  payment_id: Id | null;
  balance: number;
  by_name: string | null;
}
export interface SupplierPage {
  rows: Supplier[];
  total: number;
  total_due: number;
  with_dues: number;
}
export interface SupplierPayInputIn {
  request_id: Id;
  supplier_id: Id;
  amount: number;
  mode: "cash" | "upi" | "bank" | "cheque";
  pay_ref?: string;
  note?: string;
}
export interface SupplierPayment {
  id: Id;
  supplier_id: Id;
  voucher_no: string;
  date: string;
  amount: number;
  mode: "cash" | "upi" | "bank" | "cheque";
  pay_ref: string;
  note: string;
  by_name: string | null;
}
export interface SupplierQueryIn {
  q?: string;
  dues_only?: boolean;
  include_inactive?: boolean;
  limit?: number;
  offset?: number;
}
export interface SupplierStatement {
  supplier: Supplier;
  from: string;
  to: string;
  opening: number;
  rows: SupplierLedgerRow[];
  closing: number;
  debits: number;
  credits: number;
}
export interface SupplierVoucher {
  payment: SupplierPayment;
  supplier: Supplier;
  shop: ShopSettings;
  balance_after: number;
  amount_words: string;
  printed_by: string;
}
export interface SupportCheck {
  app_version: string;
  os: string;
  arch: string;
  schema_version: number;
  integrity_ok: boolean;
  integrity_error: string | null;
  audit_chain_ok: boolean;
  ledger_problems: [string, number][];
  counts: [string, number][];
  last_backup_at: string | null;
  generated_at: number;
}
export interface UncountedBatch {
  batch_id: Id;
  medicine_id: Id;
  name: string;
  manufacturer: string;
  pack_size: number;
  pack_unit: string;
  loose_unit: string;
  rack: string;
  batch_no: string;
  expiry: string;
  mrp: number;
  qty_units: number;
}
export interface User {
  id: Id;
  username: string;
  display_name: string;
  role: "admin" | "pharmacist" | "store" | "cashier";
  extra_roles: ("admin" | "pharmacist" | "store" | "cashier")[];
  active: boolean;
  must_change_pw: boolean;
  qualification: string;
  registration_no: string;
  has_signature: boolean;
  version: number;
  is_owner: boolean;
  last_login_at: number | null;
}
export interface UserInputIn {
  username: string;
  display_name: string;
  roles: ("admin" | "pharmacist" | "store" | "cashier")[];
  active: boolean;
  qualification: string;
  registration_no: string;
  password?: string | null;
}
export interface Volume {
  name: string;
  path: string;
}

export interface WireCommands {
  add_opening_stock: { args: { input: OpeningStockInputIn }; answer: Id };
  add_prescriber: { args: { input: PrescriberInputIn }; answer: Prescriber };
  add_starter: { args: { picks: number[] }; answer: StarterAdded };
  adjust_khata: { args: { customer_id: Id; amount: number; reason: string }; answer: Customer };
  adjust_stock: { args: { input: AdjustInput }; answer: number };
  adjust_supplier: { args: { supplier_id: Id; amount: number; reason: string }; answer: Supplier };
  admin_reset_password: { args: { user_id: Id; temp: string }; answer: null };
  audit_people: { args: Record<string, never>; answer: AuditPerson[] };
  audit_search: { args: { query: AuditQueryIn }; answer: AuditPage };
  backup_after_close: { args: Record<string, never>; answer: BackupResult };
  backup_alerts: { args: Record<string, never>; answer: BackupAlert[] };
  backup_status: { args: Record<string, never>; answer: BackupStatus };
  billing_missing: { args: Record<string, never>; answer: string[] };
  boot_error: { args: Record<string, unknown>; answer: unknown };
  boot_status: { args: Record<string, never>; answer: BootStatus };
  cancel_bill: { args: { id: Id; version: number; reason: string }; answer: unknown /* rv::app::SaleDetail */ };
  cancel_count: { args: { id: Id; version: number }; answer: null };
  cancel_purchase: { args: { id: Id; version: number; reason: string }; answer: unknown /* rv::app::PurchaseDetail */ };
  change_backup_password: { args: { password: string; current: string }; answer: null };
  change_password: { args: { old: string; new: string }; answer: null };
  clear_khata_promise: { args: { customer_id: Id }; answer: null };
  client_log: { args: Record<string, unknown>; answer: unknown };
  close_day: { args: { input: CloseDayInputIn }; answer: DayClose };
  close_po: { args: { id: Id; version: number; cancel: boolean; reason: string }; answer: PoDetail };
  collect_khata: { args: { input: CollectInputIn }; answer: KhataReceipt };
  count_detail: { args: { id: Id }; answer: CountDetail };
  count_racks: { args: Record<string, never>; answer: string[] };
  counter_batches: { args: { medicine_id: Id }; answer: CounterBatches };
  counter_upi_link: { args: { amount: number }; answer: string | null };
  create_rx: { args: { request_id: Id; input: RxInputIn }; answer: RxOrderDetail };
  day_close_preview: { args: { date?: string | null }; answer: unknown /* rv::app::DayClosePreview */ };
  drop_draft: { args: { request_id: Id; discard: boolean }; answer: null };
  ensure_barcodes: { args: { medicine_ids: Id[] }; answer: (unknown /* rv::app::MedicineBarcode */)[] };
  expiry_board: { args: Record<string, never>; answer: Board };
  export_all_data: { args: { password: string; dest: string }; answer: ExportResult };
  export_report: { args: { key: string; params: ReportParamsIn; path: string }; answer: null };
  get_customer: { args: { id: Id }; answer: Customer };
  get_settings: { args: Record<string, never>; answer: ShopSettings };
  get_supplier: { args: { id: Id }; answer: Supplier };
  gst_return_json: { args: { form: "gstr1" | "gstr3b"; from: string; to: string; path: string }; answer: null };
  import_commit: { args: { settings: ImportSettingsIn; leave_out_errors: boolean }; answer: ImportOutcome };
  import_plan: { args: { settings: ImportSettingsIn }; answer: unknown /* rv::app::ImportPlan */ };
  import_preview: { args: { path: string; sheet?: string | null; header_line?: number | null }; answer: unknown /* rv::app::ImportPreview */ };
  inspect_backup: { args: Record<string, unknown>; answer: unknown };
  khata_board: { args: Record<string, never>; answer: Board };
  khata_promise: { args: { customer_id: Id; promised_on: string; amount: number; note: string }; answer: null };
  khata_reminder: { args: { customer_id: Id }; answer: null };
  khata_statement: { args: { customer_id: Id; from: string; to: string }; answer: KhataStatement };
  list_counts: { args: Record<string, never>; answer: StockCount[] };
  list_customers: { args: { query: CustomerQueryIn }; answer: CustomerPage };
  list_day_closes: { args: Record<string, never>; answer: DayClose[] };
  list_drafts: { args: Record<string, never>; answer: BillDraft[] };
  list_imports: { args: Record<string, never>; answer: ImportRecord[] };
  list_medicines: { args: { query: MedicineQueryIn }; answer: MedicinePage };
  list_pos: { args: { query: PoQueryIn }; answer: PoPage };
  list_printers: { args: Record<string, unknown>; answer: unknown };
  list_purchase_returns: { args: { query: PReturnQueryIn }; answer: unknown /* rv::app::PurchaseReturnPage */ };
  list_purchases: { args: { query: PurchaseQueryIn }; answer: PurchaseListPage };
  list_sales: { args: { query: SaleQueryIn }; answer: SaleListPage };
  list_suppliers: { args: { query: SupplierQueryIn }; answer: SupplierPage };
  list_users: { args: Record<string, never>; answer: User[] };
  lock: { args: { token?: string }; answer: null };
  login: { args: { username: string; password: string }; answer: SessionInfo };
  logout: { args: { token?: string }; answer: null };
  mark_return_credit: { args: { id: Id; version: number; credited: boolean; credit_ref: string }; answer: null };
  me: { args: { token?: string }; answer: SessionInfo };
  medicine_detail: { args: { id: Id }; answer: MedicineDetail };
  move_rx: { args: { id: Id; version: number; to: "on_hold" | "queue" | "packing" | "ready" | "delivered" | "cancelled"; reason: string }; answer: RxOrderDetail };
  new_backup_recovery_key: { args: { password: string }; answer: NewRecoveryKey };
  open_support: { args: Record<string, unknown>; answer: unknown };
  pack_rx_line: { args: { line_id: Id; packed: boolean }; answer: RxOrderDetail };
  pay_supplier: { args: { input: SupplierPayInputIn }; answer: SupplierVoucher };
  po_detail: { args: { id: Id }; answer: PoDetail };
  post_bill: { args: { input: BillInputIn }; answer: unknown /* rv::app::SaleDetail */ };
  post_count: { args: { id: Id; version: number; zero_uncounted: boolean }; answer: CountDetail };
  post_purchase: { args: { input: PurchaseInputIn }; answer: unknown /* rv::app::PurchaseDetail */ };
  post_purchase_return: { args: { input: PReturnInputIn }; answer: unknown /* rv::app::PurchaseReturnDetail */ };
  post_return: { args: { input: ReturnInputIn }; answer: unknown /* rv::storage::SaleReturn */ };
  prepare_update: { args: { path: string }; answer: unknown /* rv::app::PreparedUpdate */ };
  print_page: { args: Record<string, unknown>; answer: unknown };
  print_to: { args: Record<string, unknown>; answer: unknown };
  purchase_board: { args: Record<string, never>; answer: Board };
  purchase_detail: { args: { id: Id }; answer: unknown /* rv::app::PurchaseDetail */ };
  purchase_file_preview: { args: { supplier_id: Id; path: string; sheet?: string | null; header_line?: number | null }; answer: unknown /* rv::app::PurchaseFilePreview */ };
  purchase_file_read: { args: { settings: PurchaseFileSettingsIn }; answer: PurchaseFileResult };
  purchase_return_detail: { args: { id: Id }; answer: unknown /* rv::app::PurchaseReturnDetail */ };
  quote_bill: { args: { input: BillInputIn }; answer: unknown /* rv::app::BillQuote */ };
  quote_purchase: { args: { input: PurchaseInputIn }; answer: unknown /* rv::app::PurchaseQuoteView */ };
  quote_purchase_return: { args: { input: PReturnInputIn }; answer: unknown /* rv::app::PurchaseReturnQuoteView */ };
  quote_return: { args: { input: ReturnInputIn }; answer: unknown /* rv::app::ReturnQuote */ };
  record_count: { args: { count_id: Id; batch_id: Id; counted_units: number }; answer: StockCountLine };
  remember_purchase_matches: { args: { supplier_id: Id; matches: PurchaseMatch[] }; answer: null };
  remove_count_line: { args: { count_id: Id; line_id: Id }; answer: null };
  remove_user: { args: { user_id: Id }; answer: null };
  reorder_list: { args: { supplier_id?: Id | null }; answer: ReorderLine[] };
  repeat_bill: { args: { customer_id: Id }; answer: RepeatBill | null };
  report_catalog: { args: Record<string, never>; answer: (unknown /* rv::app::ReportInfo */)[] };
  reset_admin: { args: { username: string; code: string; password: string }; answer: null };
  reset_challenge: { args: Record<string, never>; answer: string };
  restart_app: { args: Record<string, unknown>; answer: unknown };
  restore_fresh: { args: Record<string, unknown>; answer: unknown };
  return_print: { args: { id: Id }; answer: unknown /* rv::app::ReturnPrint */ };
  returnable_lines: { args: { supplier_id: Id; q: string; expiring_by: string }; answer: ReturnableLine[] };
  run_backup: { args: { dest?: string | null }; answer: BackupResult };
  run_installer: { args: { installer_path: string }; answer: null };
  run_report: { args: { key: string; params: ReportParamsIn }; answer: unknown /* rv::app::ReportResult */ };
  rx_add: { args: { request_id: Id; image_b64: string }; answer: RxImage };
  rx_bill_start: { args: { id: Id }; answer: RxBillStart };
  rx_board: { args: Record<string, never>; answer: Board };
  rx_detail: { args: { id: Id }; answer: RxOrderDetail };
  rx_image: { args: { id: Id }; answer: string };
  rx_list: { args: { request_id: Id }; answer: RxImage[] };
  rx_remove: { args: { id: Id }; answer: null };
  sale_detail: { args: { id: Id }; answer: unknown /* rv::app::SaleDetail */ };
  sale_print: { args: { id: Id }; answer: unknown /* rv::app::BillPrint */ };
  sales_today: { args: Record<string, never>; answer: DayTotals };
  save_csv: { args: { path: string; contents: string }; answer: null };
  save_customer: { args: { id?: [string, number] | null; input: CustomerFieldsIn; opening_due?: number | null }; answer: Customer };
  save_draft: { args: { draft: DraftInput }; answer: Id };
  save_medicine: { args: { id?: [string, number] | null; input: MedicineFields }; answer: Id };
  save_pdf: { args: Record<string, unknown>; answer: unknown };
  save_po: { args: { id?: [string, number] | null; input: PoInputIn }; answer: PoDetail };
  save_settings: { args: { settings: ShopSettingsIn }; answer: ShopSettings };
  save_supplier: { args: { id?: [string, number] | null; input: SupplierFieldsIn; active: boolean; opening_due?: number | null }; answer: Supplier };
  save_user: { args: { id: [string, number] | null; input: UserInputIn }; answer: Id };
  search_customers: { args: { q: string }; answer: Customer[] };
  search_prescribers: { args: { q: string }; answer: Prescriber[] };
  send_po: { args: { id: Id; whatsapp: boolean }; answer: null };
  set_medicine_active: { args: { id: Id; version: number; active: boolean }; answer: null };
  set_signature_b64: { args: { token?: string; user_id: Id; png_b64?: string | null }; answer: null };
  set_signature_file: { args: { token?: string; user_id: Id; path?: string | null }; answer: null };
  setup: { args: { input: SetupInput }; answer: SetupAnswer };
  signature_png: { args: { token?: string; user_id: Id }; answer: string | null };
  stage_restore: { args: { path: string; secret: string }; answer: Manifest };
  start_count: { args: { input: CountInputIn }; answer: CountDetail };
  starter_list: { args: Record<string, never>; answer: StarterEntry[] };
  statement_print: { args: { customer_id: Id; from: string; to: string }; answer: StatementPrint };
  stock_summary: { args: Record<string, never>; answer: StockSummary };
  supplier_ledger: { args: { supplier_id: Id; from: string; to: string }; answer: SupplierStatement };
  supplier_voucher: { args: { id: Id }; answer: SupplierVoucher };
  support_bundle: { args: { dest: string }; answer: SupportCheck };
  support_check: { args: Record<string, never>; answer: SupportCheck };
  test_backup: { args: { path: string; secret: string }; answer: RestoreTest };
  transfer_ownership: { args: { to_user_id: Id; password: string }; answer: null };
  undo_import: { args: { id: Id }; answer: null };
  unlock: { args: { token?: string; password: string }; answer: SessionInfo };
  update_batch: { args: { input: BatchInputIn }; answer: null };
  update_rx: { args: { id: Id; version: number; input: RxInputIn }; answer: RxOrderDetail };
}
