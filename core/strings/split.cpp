// Cutting texts into items and joining items into texts.
//
// Every loop consumes at least one code unit per turn (separators and marks
// are never empty inside them), so no argument can make a call hang.
#include "core/strings/split_internal.h"

#include <string>

namespace {

constexpr WCHAR kQuote = u'"';

// The quoted form: an item starting with a double quote ends at the first
// double quote followed by the separator; the separator is found ignoring
// case. Answers the last item (the rest of the text).
CString SplitQuoted(const CVOKString& text, const CVOKString& separator, CArray<CString>& items) {
  const CVOKString quoteAndSeparator = CVOKString(CString(kQuote, 1)) + separator;
  const int length = text.GetLength();
  int position = 0;
  for (;;) {
    if (position < length && text.GetAt(position) == kQuote) {
      ++position;  // the opening quote is dropped
      const int q = text.Find(quoteAndSeparator, TRUE, position);
      if (q == -1) break;
      items.Add(text.Mid(position, q - position).GetCString());
      position = q + quoteAndSeparator.GetLength();
    } else {
      const int q = text.Find(separator, TRUE, position);
      if (q == -1) break;
      items.Add(text.Mid(position, q - position).GetCString());
      position = q + separator.GetLength();
    }
  }
  CString last = text.Mid(position, length - position).GetCString();
  if (!last.IsEmpty() && last.GetAt(last.GetLength() - 1) == kQuote) last = last.Left(last.GetLength() - 1);
  return last;
}

}  // namespace

BOOL SplitText(CVOKString& text, BOOL ignoreCase, const CVOKString& separator, BOOL quoted, CArray<CString>& items) {
  if (text.IsEmpty()) return TRUE;
  if (separator.IsEqualNoCase(u"\n")) {
    CString withoutReturns = text.GetCString();
    withoutReturns.Remove(u'\r');
    text = withoutReturns;
  }
  items.RemoveAll();
  if (separator.IsEmpty()) {
    // An empty separator cuts nothing: the unquoted form leaves one empty
    // item, the quoted form none.
    if (!quoted) items.Add(CString());
    return FALSE;
  }
  if (quoted) {
    const CString last = SplitQuoted(text, separator, items);
    items.Add(last);
    text = last;
    return TRUE;
  }
  const int length = separator.GetLength();
  int position = 0;
  for (int q = text.Find(separator, ignoreCase, 0); q != -1; q = text.Find(separator, ignoreCase, position)) {
    items.Add(text.Mid(position, q - position).GetCString());
    position = q + length;
  }
  items.Add(text.Mid(position, text.GetLength() - position).GetCString());
  return TRUE;
}

BOOL SplitTextBracketed(const CVOKString& text, const CVOKString& separator, const CVOKString& open,
                        const CVOKString& close, CArray<CString>& items) {
  items.RemoveAll();
  if (separator.IsEmpty() || open.IsEmpty() || close.IsEmpty()) return FALSE;
  int itemStart = 0;  // start of the remaining text
  int position = 0;   // where the separator is looked for
  for (;;) {
    const int s = text.Find(separator, FALSE, position);
    if (s == -1) break;
    const int o = text.Find(open, FALSE, position);
    if (o == -1 || s < o) {
      items.Add(text.Mid(itemStart, s - itemStart).GetCString());
      itemStart = s + separator.GetLength();
      position = itemStart;
      continue;
    }
    // Skip the bracketed part; the closing mark lies after the opening mark,
    // so the search always moves forward.
    position = text.FindMatchingClose(open, close, TRUE, o);
    if (position == -1) {
      items.RemoveAll();
      return FALSE;
    }
  }
  items.Add(text.Mid(itemStart, text.GetLength() - itemStart).GetCString());
  return TRUE;
}

CVOKString& JoinTexts(const CArray<CString>& items, CVOKString& out, const CVOKString& separator,
                      const CVOKString& quote) {
  std::u16string joined;
  for (INT_PTR i = 0; i < items.GetSize(); ++i) {
    if (i > 0) joined.append(separator.GetCString().view());
    joined.append(quote.GetCString().view());
    joined.append(items[i].view());
    joined.append(quote.GetCString().view());
  }
  out = CString(std::move(joined));
  return out;
}
