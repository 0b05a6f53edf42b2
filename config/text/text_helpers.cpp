// Small text helpers of the configuration and template code: the options of one
// lookup-path part (cut at "!" outside nested "<%" ... "%>"; an unbalanced "<%"
// gives none), a path as a URL and as an HTML hyperlink (the link text
// escaped), and the time spans the schedule windows offer.
#include "config/text/text_helpers.h"

#include <string>
#include <vector>

#include "core/seams.h"
#include "core/time/time.h"

namespace {

using View = std::u16string_view;

// The pieces of the text between "!" outside nested "<%" ... "%>"; false for
// an unbalanced "<%".
bool CutAtOptionMarks(View text, std::vector<View>& pieces) {
  // After a false return the list may still hold pieces cut before the end of the text was
  // reached, so a caller must not use them.
  pieces.clear();
  int depth = 0;
  size_t start = 0;
  // In "a<%b!c%>!d" the "!" at index 4 lies at depth 1 and is passed over; the one at index 8
  // cuts, giving "a<%b!c%>" and "d". A "%>" at depth 0 is plain text.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.compare(i, 2, u"<%") == 0) {
      ++depth;
      // Steps over the mark's second character so that it cannot count twice: "<%>" is an opening
      // followed by ">", not an opening and a closing.
      ++i;
    } else if (depth > 0 && text.compare(i, 2, u"%>") == 0) {
      --depth;
      ++i;
    } else if (depth == 0 && text[i] == u'!') {
      pieces.push_back(text.substr(start, i - start));
      start = i + 1;
    }
  }
  if (depth != 0) return false;
  // The rest is added even when empty, so an empty text gives one piece and "a!" gives "a" and an
  // empty one.
  pieces.push_back(text.substr(start));
  return true;
}

CString FileNamePart(const CString& path) {
  const View text = path.view();
  // Either kind of slash ends the folder part. A path that ends in one gives an empty name.
  const size_t slash = text.find_last_of(u"\\/");
  return slash == View::npos ? path : CString(text.substr(slash + 1));
}

}  // namespace

void PlaceholderOptionsParse(CVOKString& text, CVOKMapStringToString& options) {
  // The pieces are views into this copy, which has to outlive them because text is overwritten
  // before the options are read.
  const CString copy = text.GetCString();
  std::vector<View> pieces;
  if (!CutAtOptionMarks(copy.view(), pieces) || pieces.size() < 2) return;
  text = CString(pieces[0]);
  for (size_t i = 1; i < pieces.size(); ++i) {
    const View piece = pieces[i];
    // Only the first "=" separates, so "A=b=c" sets the option "A" to "b=c".
    const size_t equals = piece.find(u'=');
    if (equals == View::npos) {
      options.SetAt(CString(u"Format"), CString(piece));
    } else {
      options.SetAt(CString(piece.substr(0, equals)), CString(piece.substr(equals + 1)));
    }
  }
}

CVOKString PathToURLConvert(const CVOKString& path, const CVOKString& scheme) {
  std::u16string url(path.GetCString().view());
  for (char16_t& ch : url) {
    if (ch == u'\\') ch = u'/';
  }
  if (url.compare(0, 2, u"//") == 0) url.insert(0, 1, u'/');
  std::u16string out(scheme.GetCString().view());
  out.append(u"://");
  out.append(url);
  return CVOKString(CString(std::move(out)));
}

CVOKString HyperlinkHTMLBuild(const CVOKString& path, const CVOKString& scheme, const CVOKString& linkText) {
  CVOKString text;
  IVOKApplication* app = GetApplication();
  if (!linkText.GetCString().IsEmpty() && app != nullptr) {
    CVOKString expanded;
    // The result is taken over only on success; otherwise text stays empty and the file name below
    // is used, as it is without an application object.
    if (app->ExpandPlaceholders(linkText, nullptr, expanded, FALSE)) text = expanded;
  }
  if (text.GetCString().IsEmpty()) text = FileNamePart(path.GetCString());
  std::u16string anchor(u"<a href=\"");
  anchor.append(PathToURLConvert(path, scheme).GetCString().view());
  anchor.append(u"\">");
  anchor.append(text.GetCString().view());
  anchor.append(u"</a>");
  return CVOKString(CString(std::move(anchor)));
}

void TimeSpanChoicesFill(CVOKArrayString& choices) {
  choices.Clear();
  struct Span {
    LONG hours;
    LONG minutes;
  };
  // The order here is the order of the choices. Spans of a day or more are also given in hours:
  // {168, 0} is 7 days and {336, 0} is 14.
  static constexpr Span kSpans[] = {{0, 5},  {0, 10}, {0, 15}, {0, 30}, {1, 0},  {2, 0},   {3, 0},  {4, 0},
                                    {5, 0},  {6, 0},  {7, 0},  {8, 0},  {9, 0},  {10, 0},  {11, 0}, {12, 0},
                                    {18, 0}, {24, 0}, {48, 0}, {72, 0}, {96, 0}, {168, 0}, {336, 0}};
  CVOKString text;
  for (const Span& span : kSpans) {
    const CVOKTimeSpan value(0, span.hours, span.minutes, 0);
    text.Clear();
    value.GetDisplayText(text, CString());
    choices.Add(text);
  }
}
