/*
 * Follows relationship files inside an OOXML package from its root to the workbook and on to the
 * sheets, and keeps shared strings end to end in one buffer. read_relationships feeds a .rels part
 * through the XML handler into a list; main_workbook_part and set_sheet_parts then search such
 * lists by type or by id. Absent or unparsable relationships give an empty list, so later lookups
 * find nothing.
 */
#include "sheets/ooxml_parts.hpp"

#include "sheets/xml_stream.hpp"

namespace rv::sheets {
namespace {

constexpr std::size_t kMaxRelationshipBytes = 4 * 1024 * 1024;

class RelationshipHandler : public XmlHandler {
 public:
  RelationshipHandler(std::string_view part, std::vector<Relationship>& out)
      : part_(part), out_(out) {}
  void start(const XmlName& name, const XmlAttributes& attributes) override {
    if (!name.is("Relationship")) return;
    const char* id = attributes.find("Id");
    const char* type = attributes.find("Type");
    const char* target = attributes.find("Target");
    const char* mode = attributes.find("TargetMode");
    // An absent TargetMode counts as internal. External targets are dropped because they do not
    // name parts of the zip.
    if (!id || !type || !target || (mode && std::string_view(mode) == "External")) return;
    out_.push_back({id, type, resolve_part_path(part_, target)});
  }
  void end(const XmlName&) override {}
  void text(std::string_view) override {}

 private:
  // A view, so the part name passed in must outlive the handler.
  std::string_view part_;
  std::vector<Relationship>& out_;
};

}  // namespace

std::vector<Relationship> read_relationships(ZipArchive& zip, std::string_view part) {
  const auto slash = part.rfind('/');
  const std::string folder(slash == std::string_view::npos ? "" : part.substr(0, slash + 1));
  const std::string file(slash == std::string_view::npos ? part : part.substr(slash + 1));
  // An empty part leaves both folder and file empty, which gives "_rels/.rels", the relationships
  // of the package itself.
  const auto xml = zip.read_small(folder + "_rels/" + file + ".rels", kMaxRelationshipBytes);
  std::vector<Relationship> relationships;
  if (!xml) return relationships;
  RelationshipHandler handler(part, relationships);
  XmlStream stream(handler);
  // A parse that fails midway may already have pushed entries; clearing them keeps a partial list
  // from passing as complete.
  if (!stream.feed(*xml, true)) relationships.clear();
  return relationships;
}

const Relationship* find_relationship(const std::vector<Relationship>& relationships,
                                      std::string_view kind) {
  for (const Relationship& relationship : relationships) {
    const std::string_view type = relationship.type;
    // The strict size comparison guarantees a character before the suffix, so the index cannot
    // wrap. The slash forces a whole last segment: "styles" accepts "a/styles" but not
    // "a/mystyles".
    if (type.size() > kind.size() && type.ends_with(kind) &&
        type[type.size() - kind.size() - 1] == '/') {
      return &relationship;
    }
  }
  return nullptr;
}

std::optional<std::string> main_workbook_part(ZipArchive& zip, std::string_view fallback) {
  const auto package = read_relationships(zip, "");
  if (const Relationship* main = find_relationship(package, "officeDocument")) {
    if (zip.has(main->target)) return main->target;
  }
  if (zip.has(fallback)) return std::string(fallback);
  return std::nullopt;
}

void OoxmlWorkbook::set_sheet_parts(const std::vector<std::string>& ids,
                                    const std::vector<Relationship>& relationships) {
  for (const std::string& id : ids) {
    std::string target;
    for (const Relationship& relationship : relationships) {
      // There is no break, so the last of several entries with the same id wins.
      if (relationship.id == id) target = relationship.target;
    }
    parts_.push_back(std::move(target));
  }
}

bool StringPool::add(std::string_view text) {
  if (ends_.size() >= kMaxSharedStrings || data_.size() + text.size() > kMaxSharedStringBytes) {
    return false;
  }
  data_.append(text);
  ends_.push_back(data_.size());
  return true;
}

std::string_view StringPool::at(std::uint64_t index) const {
  if (index >= ends_.size()) return {};
  // Each entry of ends_ is where its string stops and the next begins. Adding "ab", "" and "c"
  // gives ends 2, 2, 3, so at(1) is empty and at(2) is "c". The view points into data_, so a later
  // add may invalidate it.
  const std::size_t begin = index == 0 ? 0 : ends_[index - 1];
  return std::string_view(data_).substr(begin, ends_[index] - begin);
}

}  // namespace rv::sheets
