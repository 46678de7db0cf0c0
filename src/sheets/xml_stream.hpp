#pragma once
// A streaming XML reader (expat) for the parts of spreadsheet containers. A part is fed in
// chunks as it is inflated, so no part is held whole. Documents with a DOCTYPE are refused:
// spreadsheets never carry one, and refusing it rules out every entity trick (external
// entities, entity expansion).
#include <cstdint>
#include <string_view>

typedef struct XML_ParserStruct* XML_Parser;

namespace rv::sheets {

// An element's or attribute's name: its namespace URI (empty when none) and local name.
struct XmlName {
  std::string_view ns;
  std::string_view local;
  bool is(std::string_view local_name) const { return local == local_name; }
};

// The attributes of one start tag.
class XmlAttributes {
 public:
  explicit XmlAttributes(const char** pairs) : pairs_(pairs) {}
  // The value of the first attribute with this local name (and namespace, when given).
  const char* find(std::string_view local, std::string_view ns = {}, bool any_ns = true) const;

 private:
  const char** pairs_;
};

class XmlHandler {
 public:
  virtual ~XmlHandler() = default;
  virtual void start(const XmlName& name, const XmlAttributes& attributes) = 0;
  virtual void end(const XmlName& name) = 0;
  virtual void text(std::string_view data) = 0;
};

class XmlStream {
 public:
  explicit XmlStream(XmlHandler& handler);
  ~XmlStream();
  XmlStream(const XmlStream&) = delete;
  XmlStream& operator=(const XmlStream&) = delete;

  // Feeds the next chunk (`last` on the final one). False once parsing has ended early: on an
  // error, a refused DOCTYPE or a stop().
  bool feed(std::string_view chunk, bool last);
  // Ends parsing from inside a handler; `failed` marks it as an error.
  void stop(bool failed);
  bool failed() const { return failed_; }

 private:
  XML_Parser parser_;
  XmlHandler& handler_;
  bool stopped_ = false;
  bool failed_ = false;

  friend struct XmlCallbacks;
};

// The name split as expat reports it in namespace mode ("uri\x01local").
XmlName split_xml_name(const char* name);

}  // namespace rv::sheets
