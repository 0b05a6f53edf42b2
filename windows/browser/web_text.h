// The texts the browser view exchanges with the page: JSON strings out, and
// the form-encoded fields (application/x-www-form-urlencoded) of the page's
// input requests in.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace browser {

// Appends the text as a JSON string (quoted, UTF-8). Besides what JSON
// demands, "<", ">", "&" and the line separators are written as \u escapes,
// so the text can never close a script or markup it is placed in; an
// unpaired surrogate becomes U+FFFD.
void AppendJsonString(std::string& out, std::u16string_view text);
void AppendJsonString(std::string& out, std::string_view utf8);

using FormFields = std::vector<std::pair<std::string, std::string>>;

// The most fields and the longest name a form may hold.
constexpr std::size_t kMaxFormFields = 64;
constexpr std::size_t kMaxFormNameLength = 64;

// Reads name=value pairs joined by "&" ("+" is a space, %XX a byte). False
// for a malformed escape, an empty or overlong name, a name given twice, or
// more than kMaxFormFields fields; an empty body has no fields.
bool ParseForm(std::string_view body, FormFields* fields);
// The form text of the fields (the inverse of ParseForm).
std::string EncodeForm(const FormFields& fields);
// The value of the field, or nullptr.
const std::string* FormValue(const FormFields& fields, std::string_view name);

// The decimal number the whole text spells (an optional "-" first); false
// for anything else or a number out of range.
bool ParseInteger(std::string_view text, long long* value);

}  // namespace browser
