/*
 * Wraps an expat parser in namespace mode and passes its C callbacks on to an XmlHandler. `feed`
 * pushes bytes into expat, which calls back into XmlCallbacks before `feed` returns, so a handler
 * can call `stop` in the middle of a chunk. `stopped_` and `failed_` carry the outcome between the
 * two sides: once `stopped_` is set, later feeds return at once.
 */
#include "sheets/xml_stream.hpp"

#include <expat.h>

#include <climits>

namespace rv::sheets {

namespace {
constexpr char kNamespaceSeparator = '\x01';
}

// The views point into expat's own string, so a handler that needs a name after its callback must
// copy it. "urn:a\x01row" gives ns "urn:a" and local "row"; without a separator ns stays empty.
XmlName split_xml_name(const char* name) {
  const std::string_view whole(name);
  const auto separator = whole.find(kNamespaceSeparator);
  if (separator == std::string_view::npos) return {{}, whole};
  return {whole.substr(0, separator), whole.substr(separator + 1)};
}

const char* XmlAttributes::find(std::string_view local, std::string_view ns, bool any_ns) const {
  // expat passes a flat array of name, value, name, value, closed by a null pointer.
  for (const char** pair = pairs_; pair && *pair; pair += 2) {
    const XmlName name = split_xml_name(pair[0]);
    if (name.local == local && (any_ns || name.ns == ns)) return pair[1];
  }
  return nullptr;
}

struct XmlCallbacks {
  static void start(void* data, const XML_Char* name, const XML_Char** attributes) {
    auto* stream = static_cast<XmlStream*>(data);
    stream->handler_.start(split_xml_name(name), XmlAttributes(attributes));
  }
  static void end(void* data, const XML_Char* name) {
    auto* stream = static_cast<XmlStream*>(data);
    stream->handler_.end(split_xml_name(name));
  }
  // The text has no terminating zero, and expat may split one run over several calls, so a handler
  // has to join the pieces.
  static void text(void* data, const XML_Char* text, int length) {
    auto* stream = static_cast<XmlStream*>(data);
    stream->handler_.text(std::string_view(text, static_cast<std::size_t>(length)));
  }
  static void doctype(void* data, const XML_Char*, const XML_Char*, const XML_Char*, int) {
    static_cast<XmlStream*>(data)->stop(true);
  }
  static void entity(void* data, const XML_Char*, int, const XML_Char*, int, const XML_Char*,
                     const XML_Char*, const XML_Char*, const XML_Char*) {
    static_cast<XmlStream*>(data)->stop(true);
  }
};

XmlStream::XmlStream(XmlHandler& handler)
    : parser_(XML_ParserCreateNS(nullptr, kNamespaceSeparator)), handler_(handler) {
  if (!parser_) {
    // Marking it stopped here also keeps `feed` and `stop` from ever passing a null parser to
    // expat.
    failed_ = stopped_ = true;
    return;
  }
  XML_SetUserData(parser_, this);
  XML_SetElementHandler(parser_, &XmlCallbacks::start, &XmlCallbacks::end);
  XML_SetCharacterDataHandler(parser_, &XmlCallbacks::text);
  XML_SetStartDoctypeDeclHandler(parser_, &XmlCallbacks::doctype);
  XML_SetEntityDeclHandler(parser_, &XmlCallbacks::entity);
  XML_SetParamEntityParsing(parser_, XML_PARAM_ENTITY_PARSING_NEVER);
}

XmlStream::~XmlStream() {
  if (parser_) XML_ParserFree(parser_);
}

void XmlStream::stop(bool failed) {
  // Callbacks may still arrive after a stop, so a later failure is recorded even when parsing has
  // already ended.
  failed_ = failed_ || failed;
  if (!stopped_) {
    stopped_ = true;
    XML_StopParser(parser_, XML_FALSE);
  }
}

bool XmlStream::feed(std::string_view chunk, bool last) {
  if (stopped_) return false;
  while (chunk.size() > INT_MAX) {  // expat takes an int length
    if (!feed(chunk.substr(0, INT_MAX), false)) return false;
    chunk.remove_prefix(INT_MAX);
  }
  const XML_Status status =
      XML_Parse(parser_, chunk.data(), static_cast<int>(chunk.size()), last ? XML_TRUE : XML_FALSE);
  // Checked before the status, because expat reports an aborted parse as an error and a handler's
  // stop(false) must not count as a failure.
  if (stopped_) return false;
  if (status != XML_STATUS_OK) {
    failed_ = stopped_ = true;
    return false;
  }
  return true;
}

}  // namespace rv::sheets
