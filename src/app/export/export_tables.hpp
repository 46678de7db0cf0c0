#pragma once
// The tables of the all-data export and the columns read from each. Held bills, prescription
// photos, the change log, the meta store and password material stay out.
#include <span>
#include <string_view>
#include <vector>

namespace rv::app {

struct ExportTable {
  std::string_view name;
  // Starts with the nine columns every synced row carries (id … deleted_at).
  bool scale_ready = true;
  std::span<const std::string_view> own_columns;
};

// The thirty tables in their fixed order (users first, audit_log last).
std::span<const ExportTable> list_export_tables();

// The columns read, in order: the nine scale-ready ones first where the table has them.
std::vector<std::string_view> export_columns(const ExportTable& table);

}  // namespace rv::app
