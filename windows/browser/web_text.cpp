// The texts the browser view exchanges with the page: JSON strings out, and
// the form-encoded fields (application/x-www-form-urlencoded) of the page's
// input requests in.
//
// This file defines what web_text.h declares.
#include "windows/browser/web_text.h"

#include <charconv>

#include "platform/win32/utf8.h"
#include "platform/win32/hex.h"

namespace browser {

namespace {

// An HTML form's encoding: RFC 3986's unreserved characters stay, a blank
// is "+".
constexpr platform::PercentRules kFormRules{"-_.~", true};

}  // namespace

// Converts the UTF-16 text to UTF-8 first and hands the bytes to the other overload, so the
// escaping rules exist in one place.
void AppendJsonString(std::string& out, std::u16string_view text) {
  std::string utf8;
  platform::EncodeUtf8(text, utf8, false);
  AppendJsonString(out, std::string_view(utf8));
}

// Works on bytes and doesn't validate the UTF-8: bytes of 0x80 and above are copied as they are,
// apart from the two separators handled below. The text is appended, so what the caller already
// has in out stays in front of it.
void AppendJsonString(std::string& out, std::string_view utf8) {
  out.push_back('"');
  for (std::size_t i = 0; i < utf8.size(); ++i) {
    const auto byte = static_cast<unsigned char>(utf8[i]);
    switch (byte) {
      case '"': out += "\\\""; continue;
      case '\\': out += "\\\\"; continue;
      case '\n': out += "\\n"; continue;
      case '\r': out += "\\r"; continue;
      case '\t': out += "\\t"; continue;
      default: break;
    }
    // U+2028 and U+2029 (E2 80 A8 / A9) end lines in some readers.
    if (byte == 0xE2 && i + 2 < utf8.size() && static_cast<unsigned char>(utf8[i + 1]) == 0x80 &&
        (static_cast<unsigned char>(utf8[i + 2]) & 0xFE) == 0xA8) {
      out += static_cast<unsigned char>(utf8[i + 2]) == 0xA8 ? "\\u2028" : "\\u2029";
      i += 2;
      continue;
    }
    if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&') {
      out += "\\u00";
      platform::AppendHex(out, &byte, 1);
      continue;
    }
    out.push_back(static_cast<char>(byte));
  }
  out.push_back('"');
}

// Fields are stored as they are read, so after a false return the list may hold the pairs before
// the bad one. For "a=1&b=2" the first end is 3 and the next start 4. A trailing "&" leaves an
// empty last pair, which fails for its empty name.
bool ParseForm(std::string_view body, FormFields* fields) {
  fields->clear();
  if (body.empty()) return true;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(body.find('&', start), body.size());
    const std::string_view pair = body.substr(start, end - start);
    const std::size_t equals = pair.find('=');
    std::string name;
    std::string value;
    // Splitting comes before decoding, so an escaped "&" or "=" stays part of its name or value.
    // Without "=", the whole pair is the name and the value is empty.
    if (!platform::PercentDecode(pair.substr(0, equals), name, true)) return false;
    if (equals != std::string_view::npos && !platform::PercentDecode(pair.substr(equals + 1), value, true)) {
      return false;
    }
    // The length is that of the decoded name: %41 counts as one byte.
    if (name.empty() || name.size() > kMaxFormNameLength) return false;
    if (FormValue(*fields, name) != nullptr) return false;
    // Tested before the append, so 64 fields pass and a 65th fails.
    if (fields->size() == kMaxFormFields) return false;
    fields->emplace_back(std::move(name), std::move(value));
    if (end == body.size()) return true;
    start = end + 1;
  }
}

std::string EncodeForm(const FormFields& fields) {
  std::string out;
  for (const auto& [name, value] : fields) {
    if (!out.empty()) out.push_back('&');
    platform::AppendPercentEncoded(out, name, kFormRules);
    out.push_back('=');
    platform::AppendPercentEncoded(out, value, kFormRules);
  }
  return out;
}

// The pointer leads into the list itself and is good only until the list changes or goes away.
const std::string* FormValue(const FormFields& fields, std::string_view name) {
  for (const auto& field : fields) {
    if (field.first == name) return &field.second;
  }
  return nullptr;
}

// from_chars takes neither leading blanks nor "+". For "12x" it stores 12 and stops at "x", so the
// end test returns false although *value has changed.
bool ParseInteger(std::string_view text, long long* value) {
  if (text.empty()) return false;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), *value);
  return error == std::errc() && end == text.data() + text.size();
}

}  // namespace browser
