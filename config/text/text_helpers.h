// Small text helpers of the configuration and template code: the options of
// one lookup-path part, a path as a URL and as an HTML hyperlink, and the
// time spans offered by the schedule windows.
#pragma once

#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"

// Cuts one part of a lookup path at every "!" outside nested "<%" ... "%>"
// pairs: the text keeps the first piece (the part's name); each further
// piece "Name=Text" adds that option, a piece without "=" is the option
// "Format". A later option of the same name replaces an earlier one. With an
// unbalanced "<%", or no "!", nothing changes.
void PlaceholderOptionsParse(CVOKString& text, CVOKMapStringToString& options);

// scheme + "://" + the path with "/" for "\"; a path that then starts with
// "//" (a UNC path) gains a third leading "/", so \\server\share gives
// file://///server/share. Nothing is percent-escaped.
CVOKString PathToURLConvert(const CVOKString& path, const CVOKString& scheme);

// "<a href=\"" + the URL of the path + "\">" + link text + "</a>". A link
// text is expanded (its placeholders, without a context block); an empty one,
// or one whose expansion fails, becomes the file-name part of the path.
CVOKString HyperlinkHTMLBuild(const CVOKString& path, const CVOKString& scheme, const CVOKString& linkText);

// Empties the array and adds the default display texts of the time spans
// 5, 10, 15 and 30 minutes; 1 to 12 hours; 18, 24, 48, 72, 96, 168 and 336
// hours (23 entries).
void TimeSpanChoicesFill(CVOKArrayString& choices);
