// The persisted text form of arrays: U+E144, then the elements' texts separated
// by U+EF56, with no escaping and no count. The writer refuses what the form
// cannot carry (an element text holding U+EF56, or one element whose text is
// empty) and leaves the target unchanged. Older texts ("!#7&@", "$%@!", "^$#@")
// are read only; the reader skips pieces it cannot take and answers FALSE at
// the end.
#include "core/textforms/array_text.h"

#include <memory>
#include <string>
#include <string_view>

#include "core/containers/array.h"
#include "core/containers/ptr.h"
#include "core/strings/array_string.h"

namespace {

// A new object of the element class for carrying element texts.
std::unique_ptr<CVOKObject> MakeScratchElement(const CVOKArray& array) {
  return std::unique_ptr<CVOKObject>(VOKCreateObjectOfClass(array.GetKnownElementClass(), nullptr));
}

// The array when its elements are plain strings, whose persisted text is
// their text: the text forms then read and write the elements directly.
template <class Array>
auto PlainStrings(Array& array) {
  auto* strings = DYNAMIC_DOWNCAST(CVOKArrayString, &array);
  return (strings != nullptr && array.GetKnownElementClass() == RUNTIME_CLASS(CVOKString)) ? strings : nullptr;
}

BOOL SaveStringsToText(const CVOKArrayString& strings, CVOKString& out) {
  const INT count = strings.GetCount();
  size_t size = 1;
  for (INT i = 0; i < count; ++i) {
    const std::u16string_view piece = strings.ElementAt(i).GetCString().view();
    if (piece.find(kVOKArrayTextSeparator) != std::u16string_view::npos) return FALSE;
    size += piece.size() + 1;
  }
  // One element with an empty text would read back as no element at all.
  if (count == 1 && size == 2) return FALSE;
  std::u16string text;
  text.reserve(size);
  text.push_back(kVOKArrayTextStart);
  for (INT i = 0; i < count; ++i) {
    if (i > 0) text.push_back(kVOKArrayTextSeparator);
    text.append(strings.ElementAt(i).GetCString().view());
  }
  out = CString(std::move(text));
  return TRUE;
}

}  // namespace

BOOL CVOKArray::SaveToText(CVOKString& out) const {
  if (const CVOKArrayString* strings = PlainStrings(*this)) return SaveStringsToText(*strings, out);
  std::unique_ptr<CVOKObject> scratch = MakeScratchElement(*this);
  if (scratch == nullptr) return FALSE;
  std::u16string text(1, kVOKArrayTextStart);
  CVOKString elementText;
  INT written = 0;
  for (INT i = 0; i < GetCount(); ++i) {
    scratch->Clear();
    elementText.Clear();
    if (!GetAt(i, scratch.get()) || !scratch->SaveToText(elementText)) return FALSE;
    const std::u16string_view piece = elementText.GetCString().view();
    if (piece.find(kVOKArrayTextSeparator) != std::u16string_view::npos) return FALSE;
    if (i > 0) text.push_back(kVOKArrayTextSeparator);
    text.append(piece);
    ++written;
  }
  // One element with an empty text would read back as no element at all.
  if (written == 1 && text.size() == 1) return FALSE;
  out = CString(std::move(text));
  return TRUE;
}

BOOL CVOKArray::LoadFromText(const CVOKString& in) {
  const CString copy = in.GetCString();  // `in` may be an element of this array
  Clear();
  std::unique_ptr<CVOKObject> scratch = MakeScratchElement(*this);
  if (scratch == nullptr) return FALSE;

  std::u16string_view text = copy.view();
  std::u16string_view separator;
  std::u16string_view wrapper;
  if (!text.empty() && text.front() == kVOKArrayTextStart) {
    text.remove_prefix(1);
    separator = std::u16string_view(&kVOKArrayTextSeparator, 1);
  } else {
    separator = kVOKArrayLegacySeparator;
    wrapper = kVOKArrayLegacyWrapper;
    const std::u16string_view prefix(kVOKArrayLegacyPrefix);
    if (text.substr(0, prefix.size()) == prefix) text.remove_prefix(prefix.size());
  }
  if (text.empty()) return TRUE;

  INT pieces = 1;
  for (size_t at = text.find(separator); at != std::u16string_view::npos;
       at = text.find(separator, at + separator.size())) {
    ++pieces;
  }
  ExpectElements(pieces);
  // Plain strings take each piece as their text, with no value in between.
  CVOKArrayString* strings = PlainStrings(*this);
  BOOL complete = TRUE;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    std::u16string_view piece = text.substr(start, end == std::u16string_view::npos ? text.npos : end - start);
    if (!wrapper.empty()) {
      if (piece.substr(0, wrapper.size()) == wrapper) piece.remove_prefix(wrapper.size());
      if (piece.size() >= wrapper.size() && piece.substr(piece.size() - wrapper.size()) == wrapper) {
        piece.remove_suffix(wrapper.size());
      }
    }
    if (strings != nullptr) {
      const INT at = strings->GetCount();
      if (strings->SetCount(at + 1)) {
        strings->ElementAt(at) = CVOKString(CString(piece));
      } else {
        complete = FALSE;
      }
    } else {
      scratch->Clear();
      if (!scratch->LoadFromText(CVOKString(CString(piece))) || !AddObject(scratch.get())) complete = FALSE;
    }
    if (end == std::u16string_view::npos) break;
    start = end + separator.size();
  }
  ExpectElements(0);
  return complete;
}
