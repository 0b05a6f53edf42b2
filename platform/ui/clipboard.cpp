// Clipboard format numbers registered by name, process-wide: numbers from
// 0xC000 in the order names are first registered, names equal ignoring the case
// of A-Z answering the same number, and 0 for a null or empty name.
#include "platform/ui/clipboard.h"

#include <mutex>
#include <string>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"

namespace {

constexpr UINT kFirstFormat = 0xC000;
constexpr UINT kLastFormat = 0xFFFF;

std::mutex& FormatMutex() {
  static std::mutex mutex;
  return mutex;
}
// Names in the order registered; the number is kFirstFormat + position.
std::vector<std::u16string>& FormatNames() {
  static std::vector<std::u16string> names;
  return names;
}

}  // namespace

UINT RegisterClipboardFormatW(LPCWSTR name) noexcept {
  if (name == nullptr || *name == u'\0') {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  const std::u16string_view wanted(name);
  std::lock_guard<std::mutex> lock(FormatMutex());
  auto& names = FormatNames();
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (platform::EqualsNoCaseAscii(names[i], wanted)) return kFirstFormat + static_cast<UINT>(i);
  }
  if (kFirstFormat + names.size() > kLastFormat) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  names.emplace_back(wanted);
  return kFirstFormat + static_cast<UINT>(names.size() - 1);
}

int GetClipboardFormatNameW(UINT format, LPWSTR buffer, int size) noexcept {
  if (buffer == nullptr || size < 2) return 0;
  std::lock_guard<std::mutex> lock(FormatMutex());
  const auto& names = FormatNames();
  if (format < kFirstFormat || format - kFirstFormat >= names.size()) return 0;
  const std::u16string& name = names[format - kFirstFormat];
  const std::size_t count = name.size() < static_cast<std::size_t>(size - 1) ? name.size() : size - 1;
  name.copy(buffer, count);
  buffer[count] = u'\0';
  return static_cast<int>(count);
}
