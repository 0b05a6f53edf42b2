// URL and HTML hyperlink forms of texts (file paths), and path elements.
#pragma once

#include "core/strings/string.h"

// The text with every "\" turned into "/", one more "/" put before it when it
// then starts with "//" (a network path), after the scheme and "://". Nothing
// is escaped: C:\dir\f.txt with the scheme file gives file://C:/dir/f.txt.
CVOKString MakeUrlText(const CVOKString& text, const CVOKString& scheme);
// "<a href=\"" URL "\">" link text "</a>". An empty link text is replaced by
// the last path element of the text. The link text is literal; it and the
// href value are HTML-escaped (&, <, >, ") so that a file name cannot end the
// attribute or inject markup; the URL itself stays as MakeUrlText builds it.
CVOKString MakeHyperlinkText(const CVOKString& text, const CVOKString& scheme, const CVOKString& linkText);
// "\" or "/", whichever occurs last in the text; empty when neither does.
CVOKString GetLastPathSeparator(const CVOKString& text);
// The part after the last path separator; the whole text when it has none.
CVOKString GetLastPathElement(const CVOKString& text);
