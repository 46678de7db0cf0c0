#include "app/import/text_fold.hpp"

#include <unicode/uchar.h>
#include <unicode/ustring.h>
#include <unicode/utf8.h>

#include <vector>

#include "domain/unicode.hpp"

namespace rv::app {
namespace {

bool is_alphanumeric(UChar32 c) {
  if (u_hasBinaryProperty(c, UCHAR_ALPHABETIC)) return true;
  const auto type = static_cast<UCharCategory>(u_charType(c));
  return type == U_DECIMAL_DIGIT_NUMBER || type == U_LETTER_NUMBER || type == U_OTHER_NUMBER;
}

void append_utf8(std::string& out, UChar32 c) {
  char buffer[U8_MAX_LENGTH];
  std::int32_t length = 0;
  UBool error = false;
  U8_APPEND(reinterpret_cast<std::uint8_t*>(buffer), length, U8_MAX_LENGTH, c, error);
  if (!error) out.append(buffer, static_cast<std::size_t>(length));
}

// One code point through ICU's full case mapping of the root locale. A single character has
// no casing context, so this is the context-free mapping (a lone capital sigma gives σ).
void append_case_mapped(std::string& out, UChar32 c, bool upper) {
  UChar source[2];
  std::int32_t source_length = 0;
  U16_APPEND_UNSAFE(source, source_length, c);
  UChar mapped[8];
  UErrorCode status = U_ZERO_ERROR;
  const std::int32_t length = upper ? u_strToUpper(mapped, 8, source, source_length, "", &status)
                                    : u_strToLower(mapped, 8, source, source_length, "", &status);
  if (U_FAILURE(status)) {
    append_utf8(out, c);
    return;
  }
  for (std::int32_t i = 0; i < length;) {
    UChar32 m;
    U16_NEXT_UNSAFE(mapped, i, m);
    append_utf8(out, m);
  }
}

}  // namespace

std::string normalize_header_text(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    pos += cp.size;
    const auto c = static_cast<UChar32>(cp.value);
    if (c < 0x80) {
      if (c >= 'A' && c <= 'Z') {
        out.push_back(static_cast<char>(c - 'A' + 'a'));
      } else if ((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) {
        out.push_back(static_cast<char>(c));
      }
      continue;
    }
    if (is_alphanumeric(c)) append_case_mapped(out, c, false);
  }
  return out;
}

std::string upper_case_full(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t pos = 0; pos < text.size();) {
    const domain::CodePoint cp = domain::decode_utf8_at(text, pos);
    if (cp.value < 0x80) {
      const char c = text[pos];
      out.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    } else if (cp.value == U'\uFFFD' && cp.size == 1) {
      out.append(text.substr(pos, 1));  // a malformed byte is kept as it is
    } else {
      append_case_mapped(out, static_cast<UChar32>(cp.value), true);
    }
    pos += cp.size;
  }
  return out;
}

}  // namespace rv::app
