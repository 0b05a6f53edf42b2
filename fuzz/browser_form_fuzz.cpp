// The form fields of the console page's input requests, and the JSON strings
// of its state: any bytes read as a form either fail or give fields that,
// written again, read back the same; any text written as a JSON string keeps
// to its quotes and never holds a character that could end a script or
// markup around it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "windows/browser/web_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  browser::FormFields fields;
  if (browser::ParseForm(bytes, &fields)) {
    if (fields.size() > browser::kMaxFormFields) std::abort();
    browser::FormFields again;
    if (!browser::ParseForm(browser::EncodeForm(fields), &again) || again != fields) std::abort();
  }

  std::string json;
  browser::AppendJsonString(json, bytes);
  std::u16string units;
  for (size_t i = 0; i + 1 < size; i += 2) units += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  browser::AppendJsonString(json, std::u16string_view(units));
  // Two strings: four unescaped quotes, and nothing raw that ends markup.
  int quotes = 0;
  for (size_t i = 0; i < json.size(); ++i) {
    const auto byte = static_cast<unsigned char>(json[i]);
    if (byte == '\\') {
      ++i;
      continue;
    }
    if (byte == '"') ++quotes;
    if (byte < 0x20 || byte == '<' || byte == '>' || byte == '&') std::abort();
  }
  if (quotes != 4) std::abort();
  return 0;
}
