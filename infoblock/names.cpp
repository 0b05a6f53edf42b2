#include "infoblock/names.h"

#include <string_view>

namespace {

char16_t FoldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c - u'A' + u'a') : c; }

BOOL SameName(std::u16string_view a, std::u16string_view b) {
  if (a.size() != b.size()) return FALSE;
  if (a == b) return TRUE;
  for (size_t i = 0; i < a.size(); ++i) {
    if (FoldAscii(a[i]) != FoldAscii(b[i])) return FALSE;
  }
  return TRUE;
}

}  // namespace

BOOL VOKIsSameName(const CString& a, const CString& b) {
  return SameName(std::u16string_view(a.GetString(), static_cast<size_t>(a.GetLength())),
                  std::u16string_view(b.GetString(), static_cast<size_t>(b.GetLength())));
}

BOOL VOKIsSameName(const CString& a, const char16_t* b) {
  if (b == nullptr) return a.IsEmpty();
  return SameName(std::u16string_view(a.GetString(), static_cast<size_t>(a.GetLength())), std::u16string_view(b));
}
