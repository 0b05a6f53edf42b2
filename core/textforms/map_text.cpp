#include "core/textforms/map_text.h"

namespace {

constexpr std::u16string_view kEntrySeparator(kVOKMapEntrySeparator);
constexpr std::u16string_view kKeyValueSeparator(kVOKMapKeyValueSeparator);

}  // namespace

BOOL VOKAppendMapEntry(std::u16string& out, std::u16string_view keyText, std::u16string_view valueText) {
  if (keyText.find(kEntrySeparator) != std::u16string_view::npos ||
      keyText.find(kKeyValueSeparator) != std::u16string_view::npos ||
      valueText.find(kEntrySeparator) != std::u16string_view::npos) {
    return FALSE;
  }
  if (!out.empty()) out.append(kEntrySeparator);
  out.append(keyText);
  out.append(kKeyValueSeparator);
  out.append(valueText);
  return TRUE;
}

void VOKCutMapText(std::u16string_view text, std::vector<VOKMapTextEntry>& entries) {
  entries.clear();
  if (text.empty()) return;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(kEntrySeparator, start);
    const std::u16string_view part = text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
    VOKMapTextEntry entry;
    const size_t cut = part.find(kKeyValueSeparator);
    if (cut != std::u16string_view::npos) {
      entry.key = part.substr(0, cut);
      entry.value = part.substr(cut + kKeyValueSeparator.size());
      entry.valid = true;
    }
    entries.push_back(entry);
    if (end == std::u16string_view::npos) break;
    start = end + kEntrySeparator.size();
  }
}
