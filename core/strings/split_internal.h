// Cutting a text into items and joining items into a text: the algorithms
// behind the string array's Split, SplitBracketed and Join.
#pragma once

#include "core/strings/string.h"

// Cuts the text at every occurrence of the separator. `text` is the working
// copy: with the separator "\n" its "\r" characters are removed first, and
// after a quoted cut it holds the last item. An empty text answers TRUE and
// leaves `items` as it was.
// Not quoted: the separator is found exactly or (ignoreCase) ignoring case;
// `items` gets one more item than there are separators. An empty separator
// answers FALSE with one empty item.
// Quoted: the separator is always found ignoring case; an item that starts
// with a double quote ends at the first double quote followed by the
// separator, and one trailing double quote is dropped from the last item. An
// empty separator answers FALSE with no items.
BOOL SplitText(CVOKString& text, BOOL ignoreCase, const CVOKString& separator, BOOL quoted, CArray<CString>& items);

// Cuts the text at the separator (found exactly) except inside nested
// open...close pairs. An opening mark without its closing mark, an empty
// separator or empty marks answer FALSE with no items.
BOOL SplitTextBracketed(const CVOKString& text, const CVOKString& separator, const CVOKString& open,
                        const CVOKString& close, CArray<CString>& items);

// The items in order, each within the quote, separated by the separator;
// nothing is escaped. No items give the empty text. Answers `out`.
CVOKString& JoinTexts(const CArray<CString>& items, CVOKString& out, const CVOKString& separator,
                      const CVOKString& quote);
