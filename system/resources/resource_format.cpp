// The template engine that rewrites an HTML or text template from the
// info-block tree, directive by directive ("<%CONDITIONALSECTION=...%>" to
// "<%CONDITIONALSECTIONEND%>", CONDITIONALROW, CONDITIONALCOLUMNS, TABLES,
// ROWS, COLUMNID, INFOBLOCK), then single placeholders through the resources,
// escaped when the template is HTML. A template that cannot be rendered whole
// keeps what was rendered with its errors on the action, and no directive is
// taken twice, so a malformed template never loops.
#include "system/files/report_csv.h"
#include "system/resources/resource_format.h"

#include <vector>

#include "core/strings/no_case.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_subblocks.h"
#include "infoblock/lookup/placeholders.h"
#include "core/containers/array_object_values.h"
#include "core/containers/array_ptr.h"
#include "core/seams.h"
#include "infoblock/associated/associated.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_condition.h"
#include "system/files/report_columns.h"
#include "platform/win32/ascii.h"
#include "config/files/file_blocks.h"
#include "system/resources/resources.h"
#include "infoblock/block/subblock_lists.h"

namespace {

// Turns a template into finished text by rewriting m_text step by step against m_input, the
// current object. Execute reads and normalises the template, and FormatText puts in the options
// and chooses between list templates, worked line by line, and ordinary ones, worked by
// TemplateTablesExpand. Repeated blocks recurse: TemplateRowsRender sets m_text to the block and
// m_input to one object, calls TemplateTablesExpand again, and puts both back. Steps store their
// text in m_text as they go, so their order decides which object a nested directive sees.
constexpr DWORD kFailEmpty = 16000148;
// The text kind of a block's section description.
constexpr DWORD kSectionDescriptionKind = 17;
// Serves twice: its presence selects the list path in FormatText, and at the start of a line it
// marks an entry to look up.
constexpr std::u16string_view kInfoBlockMarker = u"<%INFOBLOCK=";
constexpr size_t npos = std::u16string::npos;

using Text = std::u16string;
using View = std::u16string_view;

// The length test comes first, so substr never gets a start beyond the text; a needle that would
// run past the end is no match.
bool MatchesAt(View text, size_t at, View needle) {
  return at + needle.size() <= text.size() && platform::EqualsNoCaseAscii(text.substr(at, needle.size()), needle);
}

// The last occurrence that starts at or before `before`, ignoring case.
size_t RFindNoCase(View text, View needle, size_t before) {
  // Also keeps the subtraction below from wrapping around when the text is shorter than the
  // needle.
  if (needle.empty() || text.size() < needle.size()) return npos;
  size_t at = std::min(before, text.size() - needle.size());
  while (true) {
    if (MatchesAt(text, at, needle)) return at;
    // The position is unsigned, so the loop has to stop at 0 before it counts down.
    if (at == 0) return npos;
    --at;
  }
}

// Counts occurrences that do not overlap. The needle must not be empty, or the search would not
// move on; callers pass markers that begin with "<%".
size_t CountNoCase(View text, View needle) {
  size_t count = 0;
  for (size_t at = VOKFindNoCase(text, needle); at != npos; at = VOKFindNoCase(text, needle, at + needle.size()))
    ++count;
  return count;
}

// Replaces every exact occurrence; the replacements are not scanned again.
void ReplaceAll(Text& text, View from, View to) {
  // An empty search text would match at the same place again and again, and the loop would not
  // end.
  if (from.empty()) return;
  Text out;
  size_t at = 0;
  for (size_t found = text.find(from); found != npos; found = text.find(from, at)) {
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at, npos);
  text = std::move(out);
}

// Works like ReplaceAll but ignores case in the search; the replacement goes in with its own case.
void ReplaceAllNoCase(Text& text, View from, View to) {
  if (from.empty()) return;
  Text out;
  size_t at = 0;
  for (size_t found = VOKFindNoCase(text, from); found != npos; found = VOKFindNoCase(text, from, at)) {
    out.append(text, at, found - at);
    out += to;
    at = found + from.size();
  }
  out.append(text, at, npos);
  text = std::move(out);
}

// The end (one past) of the close that matches an open before `from`,
// skipping nested open/close pairs; npos when none.
size_t FindMatchingClose(View text, size_t from, View open, View close) {
  // Counts the opens still waiting for their close. In "a<tr>b</tr>c</tr>" the inner "<tr" raises
  // the depth to 1, the first "</tr>" brings it back to 0, and the second one is the answer.
  int depth = 0;
  size_t at = from;
  while (true) {
    const size_t nextClose = VOKFindNoCase(text, close, at);
    if (nextClose == npos) return npos;
    const size_t nextOpen = VOKFindNoCase(text, open, at);
    if (nextOpen != npos && nextOpen < nextClose) {
      ++depth;
      at = nextOpen + open.size();
      continue;
    }
    if (depth == 0) return nextClose + close.size();
    --depth;
    at = nextClose + close.size();
  }
}

BOOL Fail(CVOKErrors& errors, DWORD code, const Text& what) { return VOKFailNamingText(errors, code, CString(what)); }

// The next directive of the marker in the text: `at` its start (npos when
// none is left) and `end` one past its "%>". Every pass takes one directive
// out of the text, so the passes are bounded by the directives there were
// at the start; FALSE with 16000148 once they are used up, or for a
// directive without its "%>".
BOOL NextDirective(CVOKErrors& errors, const Text& text, View marker, size_t& passesLeft, size_t& at, size_t& end) {
  at = VOKFindNoCase(text, marker);
  if (at == npos) return TRUE;
  // A count of 3 lets three directives through, and a fourth one fails here.
  if (passesLeft-- == 0) return Fail(errors, kFailEmpty, text.substr(at, 80));
  const int close = VOKFindPlaceholderClose(text, at);
  if (close < 0) return Fail(errors, kFailEmpty, text.substr(at, 80));
  // The close is the position of "%>", so 2 more is the first character behind the directive.
  end = static_cast<size_t>(close) + 2;
  return TRUE;
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKResourceFileFormat, CVOKAction)

CZAVOKResourceFileFormat::CZAVOKResourceFileFormat(DWORD classId) : CVOKAction(classId) {}

CZAVOKResourceFileFormat::~CZAVOKResourceFileFormat() {
  // The map owns the condition objects that EvaluateReference created.
  for (auto& [text, block] : m_conditions) delete block;
}

// Resources set on the action go before those of the application; the answer can be null, which
// callers check.
CZIBVOKResources* CZAVOKResourceFileFormat::GetResources() const {
  return m_resources != nullptr ? m_resources : VOKGetAppResourcesBlock();
}

BOOL CZAVOKResourceFileFormat::Execute(CVOKObject* object) {
  CZIBVOKResources* resources = GetResources();
  if (resources == nullptr) return ErrorFail();
  CVOKString text;
  if (!resources->GetResourceFileText(m_fileName, text)) return ErrorFailFrom(resources);
  // Line ends become line feeds, and an HTML editor's escapes of the
  // placeholder brackets are undone.
  Text read(text.GetCString().view());
  ReplaceAll(read, u"\r\n", u"\n");
  // Here the closing span stands between the percent sign and the bracket. It moves behind them,
  // which makes the placeholder whole again.
  ReplaceAllNoCase(read, u"%</span>&gt;", u"%></span>");
  ReplaceAllNoCase(read, u"&lt;%", u"<%");
  ReplaceAllNoCase(read, u"%&gt;", u"%>");
  m_text = CString(std::move(read));
  // Only switches HTML on: a caller that asked for escaping keeps it even when the template does
  // not look like HTML.
  if (VOKIsHtmlTemplate(m_fileName.view(), m_text.GetCString().view())) m_html = TRUE;
  if (!FormatText(object)) return FALSE;
  // A rendering that ends up empty counts as a failure.
  return m_text.GetCString().IsEmpty() ? ErrorFail() : TRUE;
}

BOOL CZAVOKResourceFileFormat::FormatText(CVOKObject* input) {
  m_input = input;
  // Options are plain text replaced before any directive is read, so an option's value may itself
  // supply directives or placeholders. They run in order, and a later option also sees what an
  // earlier one put in.
  if (m_options.GetCount() > 0) {
    Text text(m_text.GetCString().view());
    for (INT i = 0; i < m_options.GetCount(); ++i) {
      ReplaceAllNoCase(text, m_options.GetKeyAt(i).view(), m_options.GetValueAt(i).view());
    }
    m_text = CString(std::move(text));
  }
  // List templates leave here: tables, columns and repeated rows are not expanded for them.
  if (VOKEndsWithNoCase(m_fileName.view(), u"ibs") ||
      VOKFindNoCase(m_text.GetCString().view(), kInfoBlockMarker) != npos) {
    return FormatInfoBlockText();
  }
  return TemplateTablesExpand();
}

BOOL CZAVOKResourceFileFormat::TemplateTablesExpand() {
  // Conditional sections and rows need an info block. A repeated row may be rendered for another
  // kind of object, and those two steps are then skipped instead of failing.
  const BOOL block = IsInfoBlock(m_input);
  // Sections go first, so directives inside a dropped section are never evaluated.
  if (block && !TemplateConditionalSectionsExpand()) return FALSE;
  // Columns are cut before anything is repeated, so the row template is filtered once and the
  // copies made from it already have the right cells.
  if (m_html && !TemplateConditionalColumnsExpand()) return FALSE;
  // TABLES has to come before ROWS. A table with both is lifted out whole, and its ROWS directive
  // is resolved in the recursive call, with that table's object as input. The other way round,
  // ROWS would be looked up from the outer object.
  if (!TemplateRepeatBlocksExpand(CString(u"TABLES="), CString(u"<table"), CString(u"</table>"), CString(u"<br><br>")))
    return FALSE;
  if (!TemplateRepeatBlocksExpand(CString(u"ROWS="), CString(u"<tr"), CString(u"</tr>"), CString())) return FALSE;
  // Conditional rows wait until the repeats are done. A condition inside a repeated row has then
  // been tested against that row's own object, and only rows of the outer text remain for this
  // input.
  if (block && !TemplateConditionalRowsExpand()) return FALSE;
  // Single placeholders come last because the directives before hold placeholders that must still
  // be unexpanded.
  if (!ExpandPlaceholdersStep()) return FALSE;
  Text text(m_text.GetCString().view());
  ReplaceAll(text, u"$$", u"");
  m_text = CString(std::move(text));
  return TRUE;
}

BOOL CZAVOKResourceFileFormat::ExpandPlaceholdersStep() {
  CZIBVOKResources* resources = GetResources();
  if (resources == nullptr) return ErrorFail();
  CVOKString out;
  CVOKErrors errors;
  const Text text(m_text.GetCString().view());
  // An unclosed "<%": what comes before it is rendered, the rest stays as
  // written, and the template is reported.
  size_t unclosed = npos;
  for (size_t at = text.find(u"<%"); at != npos; at = text.find(u"<%", at)) {
    const int close = VOKFindPlaceholderClose(text, at);
    if (close < 0) {
      unclosed = at;
      break;
    }
    // Going on behind the close skips placeholders nested in this one, so they are not taken for
    // new starts.
    at = static_cast<size_t>(close) + 2;
  }
  // With nothing unclosed the length is npos, and the head is the whole text.
  const CVOKString head(CString(View(text).substr(0, unclosed)));
  if (!resources->ExpandPlaceholdersInto(head, m_input, out, m_html, errors)) {
    CopyErrorsFrom(&errors);
    return ErrorPropagate();
  }
  if (unclosed == npos) {
    m_text = out;
    return TRUE;
  }
  Text rendered(out.GetCString().view());
  rendered.append(text, unclosed, npos);
  m_text = CString(std::move(rendered));
  return Fail(*this, kFailEmpty, text.substr(unclosed, 80));
}

// --- Conditional blocks -----------------------------------------------------

BOOL CZAVOKResourceFileFormat::EvaluateReference(const CString& reference, BOOL& result) {
  result = FALSE;
  // Objects are kept under the full reference text. A reference used in many blocks or rows
  // creates one object, which is evaluated afresh for the current input each time.
  auto found = m_conditions.find(reference.str());
  CVOKInfoBlock* object = found != m_conditions.end() ? found->second : nullptr;
  if (object == nullptr) {
    std::vector<CString> parts;
    // A reference is a class name followed by items, as in "Class!Item=Value!Other=Value". A "!"
    // inside a placeholder does not split, so values may hold placeholders.
    VOKSplitOutsidePlaceholders(reference.view(), u'!', parts);
    const CRuntimeClass* runtimeClass = parts.empty() ? nullptr : ClassRegistryFindClass(parts[0]);
    CObject* made = runtimeClass != nullptr ? runtimeClass->CreateObject() : nullptr;
    if (made != nullptr && !IsInfoBlock(made)) {
      delete made;
      made = nullptr;
    }
    if (made == nullptr) return Fail(*this, kFailEmpty, reference.str());
    object = static_cast<CVOKInfoBlock*>(made);
    CVOKMapStringToString values;
    for (size_t i = 1; i < parts.size(); ++i) {
      const int equals = parts[i].Find(u'=');
      // Parts without "=" or without a name before it are passed over. Only the first "=" divides:
      // "A=b=c" sets A to "b=c".
      if (equals <= 0) continue;
      values.SetAt(parts[i].Left(equals), parts[i].Mid(equals + 1));
    }
    // An option that cannot be set (no such item, a value that does not
    // read) leaves no object: the reference names nothing usable.
    if (!object->SetDataItemsFromStrings(values)) {
      // The object is not in the map yet, so it has to be deleted here.
      delete object;
      return Fail(*this, kFailEmpty, reference.str());
    }
    // From here on the map owns the object, and the destructor frees it.
    m_conditions.emplace(reference.str(), object);
  }
  if (object->IsKindOf(RUNTIME_CLASS(CVOKCondition))) {
    auto* condition = static_cast<CVOKCondition*>(object);
    // A condition that is switched off counts as met, so its block stays in the text.
    if (!condition->IsEnabledValue()) {
      result = TRUE;
      return TRUE;
    }
    if (!condition->EvaluateObject(m_input, &result)) return ErrorFailFrom(condition);
    return TRUE;
  }
  if (object->IsKindOf(RUNTIME_CLASS(CVOKException))) {
    // An exception is answered through the condition it holds; without one the reference cannot be
    // evaluated.
    CVOKCondition* condition = static_cast<CVOKException*>(object)->GetCondition();
    if (condition == nullptr) return Fail(*this, kFailEmpty, reference.str());
    if (!condition->IsEnabledValue()) {
      result = TRUE;
      return TRUE;
    }
    if (!condition->Evaluate(m_input, result)) return ErrorFailFrom(condition);
    return TRUE;
  }
  return Fail(*this, kFailEmpty, reference.str());
}

// Keeps or removes blocks by a condition, in two shapes. With an empty open text the block runs
// from the directive itself to a closing directive, as for sections. With an open tag it is the
// element around the directive, as for rows. Kept blocks lose their directives, and their places
// are recorded when ranges are asked for.
BOOL CZAVOKResourceFileFormat::TemplateConditionalBlocksExpand(const CString& directiveName, const CString& open,
                                                               const CString& close, CVOKMapDWORDToDWORD* ranges) {
  if (m_input == nullptr || directiveName.IsEmpty() || close.IsEmpty() || !IsInfoBlock(m_input)) return ErrorFail();
  Text marker(u"<%");
  marker += directiveName.view();
  const Text openText = open.IsEmpty() ? marker : Text(open.view());
  const View closeText = close.view();
  const bool closeIsDirective = closeText.starts_with(u"<%");
  size_t passesLeft = CountNoCase(m_text.GetCString().view(), marker);
  while (true) {
    Text text(m_text.GetCString().view());
    size_t at = npos;
    size_t directiveEnd = 0;
    if (!NextDirective(*this, text, marker, passesLeft, at, directiveEnd)) return FALSE;
    if (at == npos) return TRUE;
    const Text directive = text.substr(at, directiveEnd - at);
    Text removed = directive;
    // The line feed behind the directive goes with it, so a kept section does not begin with an
    // empty line.
    if (directiveEnd < text.size() && text[directiveEnd] == u'\n') removed += u'\n';
    // Cuts the marker off the front and "%>" off the end: "<%CONDITIONALROW=X%>" has 20
    // characters, the marker takes 17 and the end 2, which leaves "X".
    const CString reference(View(directive).substr(marker.size(), directive.size() - marker.size() - 2));
    BOOL keep = FALSE;
    if (!EvaluateReference(reference, keep)) return FALSE;
    // For a section the open text is the marker, so the start is the directive itself. For a row
    // it is the nearest "<tr" before the directive.
    const size_t start = RFindNoCase(text, openText, at);
    if (start == npos) return Fail(*this, kFailEmpty, directive);
    // A section is searched from behind its directive, because its own marker would otherwise
    // count as a nested opening. A row's "<tr" already lies before the directive, so the search
    // can begin there.
    size_t end = FindMatchingClose(text, open.IsEmpty() ? directiveEnd : at, openText, closeText);
    if (end == npos) return Fail(*this, kFailEmpty, directive);
    if (closeIsDirective && end < text.size() && text[end] == u'\n') ++end;
    const Text block = text.substr(start, end - start);
    if (!keep) {
      // Identical copies of the block hold the same reference and so get the same answer; they are
      // all removed in this pass.
      ReplaceAll(text, block, u"");
    } else {
      Text kept = block;
      ReplaceAll(kept, removed, u"");
      if (closeIsDirective) {
        // The block took in the line feed after its closing directive. It has to go first, so that
        // the closing directive is the very end and can be cut: "line", line feed, close, line
        // feed becomes "line" and its own line feed.
        if (!kept.empty() && kept.back() == u'\n' && block.back() == u'\n') kept.pop_back();
        if (kept.size() >= closeText.size() && MatchesAt(kept, kept.size() - closeText.size(), closeText)) {
          kept.resize(kept.size() - closeText.size());
        }
      }
      ReplaceAll(text, block, kept);
      if (ranges != nullptr) {
        // Start and one past the end, as character positions in the text. m_keptOrder holds the
        // same pairs in the order they were found, for TemplateInfoBlockLinesExpand to walk
        // through.
        ranges->SetAt(static_cast<DWORD>(start), static_cast<DWORD>(start + kept.size()));
        m_keptOrder.emplace_back(static_cast<DWORD>(start), static_cast<DWORD>(start + kept.size()));
      }
    }
    // Stored after each pass, so a failure in a later one keeps the work done so far.
    m_text = CString(std::move(text));
  }
}

BOOL CZAVOKResourceFileFormat::TemplateConditionalSectionsExpand() {
  // Positions from an earlier expansion mean nothing in the present text, so both records start
  // empty.
  m_keptRanges.Clear();
  m_keptOrder.clear();
  return TemplateConditionalBlocksExpand(CString(u"CONDITIONALSECTION="), CString(),
                                         CString(u"<%CONDITIONALSECTIONEND%>"), &m_keptRanges);
}

BOOL CZAVOKResourceFileFormat::TemplateConditionalRowsExpand() {
  return TemplateConditionalBlocksExpand(CString(u"CONDITIONALROW="), CString(u"<tr"), CString(u"</tr>"), nullptr);
}

// --- Conditional columns --------------------------------------------------------

BOOL CZAVOKResourceFileFormat::TemplateConditionalColumnsExpand() {
  constexpr View marker = u"<%CONDITIONALCOLUMNS=";
  // Without the directive the step succeeds for any input; an info block is needed only once there
  // is a path to look up.
  if (VOKFindNoCase(m_text.GetCString().view(), marker) == npos) return TRUE;
  if (!IsInfoBlock(m_input)) return ErrorFailEmpty();
  size_t passesLeft = CountNoCase(m_text.GetCString().view(), marker);
  while (true) {
    Text text(m_text.GetCString().view());
    size_t at = npos;
    size_t directiveEnd = 0;
    if (!NextDirective(*this, text, marker, passesLeft, at, directiveEnd)) return FALSE;
    if (at == npos) return TRUE;
    // A directive that ends the text has no table closing behind it.
    if (directiveEnd >= text.size()) return ErrorFail();
    const Text path = text.substr(at + marker.size(), directiveEnd - 2 - at - marker.size());
    // The directive is taken out and the text stored before the path is resolved, so a failure
    // below leaves it out of the result.
    text.erase(at, directiveEnd - at);
    m_text = CString(text);
    CVOKLookup lookup;
    // The directive holds the bare path, while ParseText is given a placeholder, so the brackets
    // are put around it.
    CString placeholder(u"<%");
    placeholder += CString(path);
    placeholder += u"%>";
    if (!lookup.ParseText(placeholder)) return Fail(*this, kFailEmpty, path);
    CVOKLookup keeper;
    CVOKObject* found = VOKFindByLookup(static_cast<CVOKInfoBlock*>(m_input), lookup, FALSE, &keeper);
    if (found == nullptr || !found->IsKindOf(RUNTIME_CLASS(CZIBVOKReportColumns))) return Fail(*this, kFailEmpty, path);
    // The nearest "<table" before the place of the directive, up to the first "</table>" after it;
    // 8 is the length of that closing tag.
    const size_t tableStart = RFindNoCase(text, u"<table", at);
    if (tableStart == npos) return Fail(*this, kFailEmpty, path);
    const size_t tableClose = VOKFindNoCase(text, u"</table>", tableStart);
    if (tableClose == npos) return Fail(*this, kFailEmpty, path);
    const Text table = text.substr(tableStart, tableClose + 8 - tableStart);
    Text filtered = table;
    if (!TemplateColumnsFilter(filtered, static_cast<CVOKInfoBlock*>(found))) return FALSE;
    ReplaceAllNoCase(text, table, filtered);
    m_text = CString(std::move(text));
  }
}

// Drops the cells of switched-off columns. The row with the first column ID is the header: each of
// its cells decides for its column, and the rows below follow. With decisions keep, drop, keep, a
// row of cells a, b, c becomes a, c. Rows must have as many cells as the header, or the filter
// fails.
BOOL CZAVOKResourceFileFormat::TemplateColumnsFilter(std::u16string& table, CVOKInfoBlock* columns) {
  constexpr View idMarker = u"<%COLUMNID=";
  const size_t marker = VOKFindNoCase(table, idMarker);
  if (marker == npos) return Fail(*this, kFailEmpty, table.substr(0, 80));
  // Rows above the header, such as a title row, lie before this position and stay as they are.
  const size_t headerStart = RFindNoCase(table, u"<tr", marker);
  if (headerStart == npos) return Fail(*this, kFailEmpty, table.substr(0, 80));
  std::vector<bool> keepColumn;
  INT columnCount = -1;
  Text rebuilt;
  while (true) {
    const size_t rowStart = VOKFindNoCase(table, u"<tr", headerStart);
    if (rowStart == npos) break;
    const size_t rowClose = VOKFindNoCase(table, u"</tr>", rowStart);
    if (rowClose == npos) return Fail(*this, kFailEmpty, table.substr(rowStart, 80));
    const Text row = table.substr(rowStart, rowClose + 5 - rowStart);
    // Each row is cut out once read, so the search from the same position finds the next one. What
    // stood between the rows stays in the table.
    table.erase(rowStart, row.size());
    // The row cell by cell: text between cells is kept, cells follow their
    // column's decision.
    Text out;
    INT cell = 0;
    size_t at = 0;
    while (true) {
      const size_t cellStart = VOKFindNoCase(row, u"<td", at);
      if (cellStart == npos) break;
      const size_t cellClose = VOKFindNoCase(row, u"</td>", cellStart);
      if (cellClose == npos) return Fail(*this, kFailEmpty, row.substr(0, 80));
      out.append(row, at, cellStart - at);
      Text text = row.substr(cellStart, cellClose + 5 - cellStart);
      // The count is negative only while the header row is read, so decisions are made there and
      // merely applied afterwards.
      if (columnCount < 0) {
        // A header cell without an ID belongs to no named column and is kept.
        bool keep = true;
        const size_t id = VOKFindNoCase(text, idMarker);
        if (id != npos) {
          const int idClose = VOKFindPlaceholderClose(text, id);
          if (idClose < 0) return Fail(*this, kFailEmpty, text);
          const CString key(
              View(text).substr(id + idMarker.size(), static_cast<size_t>(idClose) - id - idMarker.size()));
          text.erase(id, static_cast<size_t>(idClose) + 2 - id);
          // An ID that matches no report column drops the column; the first column with that name
          // decides otherwise.
          keep = false;
          for (INT i = 0; i < columns->GetSubBlockCount(); ++i) {
            CVOKInfoBlock* column = columns->GetSubBlockAt(i);
            if (column == nullptr || !column->IsKindOf(RUNTIME_CLASS(CZIBVOKReportColumn))) continue;
            if (column->GetName().GetCString().Compare(key) != 0) continue;
            keep = static_cast<CZIBVOKReportColumn*>(column)->IsEnabledColumn() != FALSE;
            break;
          }
        }
        keepColumn.push_back(keep);
      } else if (cell >= columnCount) {
        return Fail(*this, kFailEmpty, row.substr(0, 80));
      }
      if (keepColumn[static_cast<size_t>(cell)]) out += text;
      ++cell;
      at = cellClose + 5;
    }
    out.append(row, at, npos);
    // Dropped cells are counted too, since later rows still contain them.
    if (columnCount < 0) {
      columnCount = cell;
    } else if (cell != columnCount) {
      return Fail(*this, kFailEmpty, row.substr(0, 80));
    }
    rebuilt += out;
  }
  // The rebuilt rows go back in as one piece where the header row began.
  table.insert(headerStart, rebuilt);
  return TRUE;
}

// --- Repeated blocks ----------------------------------------------------------------

BOOL CZAVOKResourceFileFormat::TemplateRepeatBlocksExpand(const CString& directiveName, const CString& open,
                                                          const CString& close, const CString& separator) {
  // The separator may be empty, as it is for rows; the other three texts are needed to find the
  // block.
  if (directiveName.IsEmpty() || open.IsEmpty() || close.IsEmpty()) return ErrorFail();
  Text marker(u"<%");
  marker += directiveName.view();
  size_t passesLeft = CountNoCase(m_text.GetCString().view(), marker);
  while (true) {
    Text text(m_text.GetCString().view());
    const size_t at = VOKFindNoCase(text, marker);
    if (at == npos) return TRUE;
    // Counts passes as NextDirective does; the close is looked for later, within the cut-out
    // block.
    if (passesLeft-- == 0) return Fail(*this, kFailEmpty, text.substr(at, 80));
    const size_t start = RFindNoCase(text, open.view(), at);
    if (start == npos) return Fail(*this, kFailEmpty, text.substr(at, 80));
    const size_t closeAt = VOKFindNoCase(text, close.view(), start);
    if (closeAt == npos) return Fail(*this, kFailEmpty, text.substr(at, 80));
    const size_t end = closeAt + static_cast<size_t>(close.GetLength());
    // At least one character has to follow the block.
    if (end >= text.size()) return Fail(*this, kFailEmpty, text.substr(start, 80));
    // When the element closes before the directive, the nearest opening tag belongs to an earlier
    // element and not to one around the directive.
    if (at >= closeAt) return ErrorFail();
    Text block = text.substr(start, end - start);
    // The text without the block is stored as the surroundings, and `start` stays valid as the
    // place where TemplateRowsRender puts the rendered copies.
    text.erase(start, block.size());
    m_text = CString(text);
    const size_t inBlock = at - start;
    const int directiveClose = VOKFindPlaceholderClose(block, inBlock);
    if (directiveClose < 0) return Fail(*this, kFailEmpty, block.substr(inBlock, 80));
    const Text inside =
        block.substr(inBlock + marker.size(), static_cast<size_t>(directiveClose) - inBlock - marker.size());
    block.erase(inBlock, static_cast<size_t>(directiveClose) + 2 - inBlock);
    // The source placeholder, then SORTBY= and SORTORDER= options.
    if (!inside.starts_with(u"<%")) return Fail(*this, kFailEmpty, inside);
    const int sourceClose = VOKFindPlaceholderClose(inside, 0);
    if (sourceClose < 0) return Fail(*this, kFailEmpty, inside);
    const CString source(View(inside).substr(0, static_cast<size_t>(sourceClose) + 2));
    CString sortValue;
    BOOL descending = FALSE;
    size_t rest = static_cast<size_t>(sourceClose) + 2;
    while (rest < inside.size()) {
      if (inside[rest] == u' ') {
        ++rest;
        continue;
      }
      bool sortBy = MatchesAt(inside, rest, u"SORTBY=");
      bool sortOrder = !sortBy && MatchesAt(inside, rest, u"SORTORDER=");
      if (!sortBy && !sortOrder) return Fail(*this, kFailEmpty, inside);
      // 7 and 10 are the lengths of "SORTBY=" and "SORTORDER=", so this is where the option's
      // placeholder begins.
      const size_t option = rest + (sortBy ? 7 : 10);
      if (!MatchesAt(inside, option, u"<%")) return Fail(*this, kFailEmpty, inside);
      const int optionClose = VOKFindPlaceholderClose(inside, option);
      if (optionClose < 0) return Fail(*this, kFailEmpty, inside);
      const View placeholder = View(inside).substr(option, static_cast<size_t>(optionClose) + 2 - option);
      if (sortBy) {
        // Takes 2 characters off each end: "<%Name%>" has 8 and leaves the 4 of "Name".
        sortValue = CString(placeholder.substr(2, placeholder.size() - 4));
      } else {
        // Every value other than "<%MAX%>" sorts in ascending order.
        descending = platform::EqualsNoCaseAscii(placeholder, u"<%MAX%>") ? TRUE : FALSE;
      }
      rest = static_cast<size_t>(optionClose) + 2;
    }
    if (!IsInfoBlock(m_input)) return ErrorFail();
    CVOKLookup lookup;
    if (!lookup.ParseText(source)) return Fail(*this, kFailEmpty, source.str());
    // Has to live until TemplateRowsRender returns, which works on the object it points to.
    CVOKPtrAutoDeleteObject holder;
    if (!lookup.ResolveValueInto(m_input, holder, FALSE) || holder.GetObject() == nullptr) {
      CopyErrorsFrom(&lookup);
      return ErrorFail();
    }
    if (!TemplateRowsRender(block, start, holder.GetObject(), sortValue, descending, separator)) return FALSE;
  }
}

// Renders the block once per object of the source and inserts the joined results at the position.
// The objects are gathered first, whatever container they come in. Then m_text and m_input serve
// as working space for the recursive call, so both are saved before and put back on success and on
// failure.
BOOL CZAVOKResourceFileFormat::TemplateRowsRender(const std::u16string& block, size_t position, CVOKObject* source,
                                                  const CString& sortValue, BOOL descending, const CString& separator) {
  // m_text must hold the text around the block; the position may equal its length but not go
  // beyond it.
  if (block.empty() || m_text.GetCString().IsEmpty() ||
      position > static_cast<size_t>(m_text.GetCString().GetLength()) || source == nullptr) {
    return ErrorFail();
  }
  std::vector<CVOKObject*> objects;
  CVOKObject* list = source;
  // A lookup step may give the block or value through a holder.
  if ((list->IsKindOf(RUNTIME_CLASS(CVOKPtrInfoBlock)) || list->IsKindOf(RUNTIME_CLASS(CVOKPtrObject)) ||
       list->IsKindOf(RUNTIME_CLASS(CVOKPtrAutoDeleteObject))) &&
      static_cast<CVOKPtr*>(list)->GetPtr() != nullptr) {
    list = static_cast<CVOKObject*>(static_cast<CVOKPtr*>(list)->GetPtr());
  }
  if (list->IsKindOf(RUNTIME_CLASS(CVOKInfoBlocksAssociated))) {
    list = &static_cast<CVOKInfoBlocksAssociated*>(list)->GetRecords();
  }
  if (list->IsKindOf(RUNTIME_CLASS(CVOKArrayObjectWithValues))) {
    auto* records = static_cast<CVOKArrayObjectWithValues*>(list);
    // The list itself is sorted, so its objects are gathered only afterwards.
    if (!sortValue.IsEmpty() && !records->SortByValue(sortValue, descending)) return ErrorFailEmpty();
    for (INT i = 0; i < records->GetCount(); ++i) objects.push_back(static_cast<CVOKObject*>(records->GetObjectAt(i)));
  } else if (list->IsKindOf(RUNTIME_CLASS(CVOKArrayPtrObjectWithValues))) {
    // Pointer lists keep their order: their records cannot be sorted here.
    if (!sortValue.IsEmpty()) return ErrorFailEmpty();
    auto* records = static_cast<CVOKArrayPtrObjectWithValues*>(list);
    for (INT i = 0; i < records->GetCount(); ++i) objects.push_back(static_cast<CVOKObject*>(records->GetAt(i)));
  } else if (list->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
    auto* found = static_cast<CZIBVOKLookupSubBlocks*>(list);
    // Members are taken from the last to the first: three of them give 2, 1, 0.
    for (INT i = found->GetMemberCount() - 1; i >= 0; --i) objects.push_back(found->GetMember(i));
  } else if (list->IsKindOf(RUNTIME_CLASS(CVOKArrayPtr))) {
    auto* pointers = static_cast<CVOKArrayPtr*>(list);
    for (INT i = 0; i < pointers->GetCount(); ++i) objects.push_back(static_cast<CVOKObject*>(pointers->GetAt(i)));
  } else if (list->IsKindOf(RUNTIME_CLASS(CVOKArray))) {
    auto* array = static_cast<CVOKArray*>(list);
    for (INT i = 0; i < array->GetCount(); ++i) objects.push_back(const_cast<CVOKObject*>(array->GetElementValue(i)));
  } else if (IsInfoBlock(list)) {
    CVOKArrayPtr blocks;
    VOKCollectDeclaredSubBlocks(*static_cast<CVOKInfoBlock*>(list), blocks, TRUE);
    for (INT i = 0; i < blocks.GetCount(); ++i) objects.push_back(static_cast<CVOKObject*>(blocks.GetAt(i)));
  } else {
    return ErrorFail();
  }
  for (CVOKObject* object : objects) {
    // Checked for all objects before the first is rendered, so a null entry fails with the text
    // unchanged.
    if (object == nullptr) return ErrorFail();
  }
  const CVOKString before = m_text;
  CVOKObject* previousInput = m_input;
  const bool alternate = m_html && VOKFindNoCase(block, u"<tr") != npos;
  Text rows;
  for (size_t i = 0; i < objects.size(); ++i) {
    m_text = CString(block);
    m_input = objects[i];
    if (!TemplateTablesExpand()) {
      // The rows finished so far are still inserted, while the one that failed is left out.
      // Without restoring the input, the outer text would go on with this row's object.
      m_input = previousInput;
      Text partial(before.GetCString().view());
      partial.insert(position, rows);
      m_text = CString(std::move(partial));
      return FALSE;
    }
    Text row(m_text.GetCString().view());
    // Shades every second row, the indexes 1, 3, 5 and so on. Only colours written exactly as
    // "#FFFFFF" are changed.
    if (alternate && i % 2 == 1) ReplaceAll(row, u"#FFFFFF", u"#EEEEEE");
    // Goes between the copies and not behind the last: three tables get two separators.
    if (i > 0) rows += separator.view();
    rows += row;
  }
  m_input = previousInput;
  Text text(before.GetCString().view());
  // Without objects the rows are empty, and the block just disappears from the text.
  text.insert(position, rows);
  m_text = CString(std::move(text));
  return TRUE;
}

// --- List templates --------------------------------------------------------------

BOOL CZAVOKResourceFileFormat::TemplateInfoBlockLinesExpand(CVOKArrayString& lines, CVOKArrayPtr& entries) {
  lines.Clear();
  entries.Clear();
  if (!IsInfoBlock(m_input) || m_text.GetCString().IsEmpty()) return ErrorFail();
  Text text(m_text.GetCString().view());
  // Lines are split at line feeds alone, so a carriage return would stay at the end of each line.
  ReplaceAll(text, u"\r\n", u"\n");
  m_text = CString(std::move(text));
  // Also fills m_keptOrder, which the numbering below depends on.
  if (!TemplateConditionalSectionsExpand()) return FALSE;
  const Text expanded(m_text.GetCString().view());
  size_t lineStart = 0;
  size_t range = 0;  // the current kept range (index into the recorded order)
  INT number = 0;
  constexpr View marker = kInfoBlockMarker;
  while (true) {
    const size_t lineEnd = expanded.find(u'\n', lineStart);
    const Text line = expanded.substr(lineStart, lineEnd == npos ? npos : lineEnd - lineStart);
    lines.Add(CString(line));
    // Numbering starts again once a line begins at or behind the end of the current kept section:
    // with a range of 0 to 40, the line at 40 gets number 0 again.
    if (range < m_keptOrder.size() && lineStart >= m_keptOrder[range].second) {
      ++range;
      number = 0;
    }
    // The marker counts only at the very start of a line; anywhere else the line is treated as
    // text.
    if (MatchesAt(line, 0, marker)) {
      const int close = VOKFindPlaceholderClose(line, 0);
      const Text path = close < 0 ? Text() : line.substr(marker.size(), static_cast<size_t>(close) - marker.size());
      if (path.empty()) return Fail(*this, kFailEmpty, line);
      CVOKLookup lookup;
      if (!lookup.ParseText(CString(u"<%") + CString(path) + u"%>")) return Fail(*this, kFailEmpty, path);
      CVOKLookup keeper;
      CVOKObject* found = VOKFindByLookup(static_cast<CVOKInfoBlock*>(m_input), lookup, FALSE, &keeper);
      if (found == nullptr) return Fail(*this, kFailEmpty, path);
      std::vector<CVOKObject*> added;
      if (found->IsKindOf(RUNTIME_CLASS(CZIBVOKLookupSubBlocks))) {
        for (CVOKInfoBlock* member : static_cast<CZIBVOKLookupSubBlocks*>(found)->GetMembers()) added.push_back(member);
      } else {
        added.push_back(found);
      }
      for (CVOKObject* object : added) {
        // Only actions, conditions and exceptions use up a number, counted from 0. It is stored in
        // the object itself before FormatInfoBlockText asks for its description.
        if (object->IsKindOf(RUNTIME_CLASS(CVOKAction)) || object->IsKindOf(RUNTIME_CLASS(CVOKCondition)) ||
            object->IsKindOf(RUNTIME_CLASS(CVOKException))) {
          const mINT index(number++);
          static_cast<CVOKInfoBlock*>(object)->SetDataItemValue(CString(u"SectionIndex"), &index);
        }
        entries.AddPtr(object);
      }
    } else {
      // The strings are held through pointers, so the addresses kept in the entries stay valid
      // while the vector grows.
      m_entryTexts.push_back(std::make_unique<CVOKString>(CString(line)));
      entries.AddPtr(m_entryTexts.back().get());
    }
    // A text that ends with a line feed still gives one last, empty line.
    if (lineEnd == npos) return TRUE;
    lineStart = lineEnd + 1;
  }
}

BOOL CZAVOKResourceFileFormat::FormatInfoBlockText() {
  CVOKArrayString lines;
  CVOKArrayPtr entries;
  if (!TemplateInfoBlockLinesExpand(lines, entries)) return FALSE;
  Text result;
  for (INT i = 0; i < entries.GetCount(); ++i) {
    auto* entry = static_cast<CVOKObject*>(entries.GetAt(i));
    if (entry == nullptr) return ErrorFail();
    CString entryText;
    if (IsInfoBlock(entry)) {
      auto* block = static_cast<CVOKInfoBlock*>(entry);
      CVOKString text;
      // A block is shown by its section description, which is plain text and therefore escaped as
      // a whole for HTML.
      if (!block->GetKindText(kSectionDescriptionKind, text)) return ErrorFailFrom(block);
      entryText = text.GetCString();
      if (m_html) entryText = VOKEscapeHtml(entryText);
    } else if (entry->IsKindOf(RUNTIME_CLASS(CVOKString))) {
      CZIBVOKResources* resources = GetResources();
      if (resources == nullptr) return ErrorFail();
      CVOKString out;
      CVOKErrors errors;
      // A text line may contain markup of the template, so it is not escaped as a whole; the HTML
      // flag is passed along for the expansion instead.
      if (!resources->ExpandPlaceholdersInto(*static_cast<CVOKString*>(entry), m_input, out, m_html, errors)) {
        CopyErrorsFrom(&errors);
        return ErrorPropagate();
      }
      entryText = out.GetCString();
    } else if (entry->IsKindOf(RUNTIME_CLASS(CVOKObjectWithValues))) {
      // Other objects with values are shown by their display name, which has to be a string.
      const CVOKObject* name = static_cast<CVOKObjectWithValues*>(entry)->GetValue(CString(u"DisplayName"));
      if (name == nullptr || !name->IsKindOf(RUNTIME_CLASS(CVOKString))) return ErrorFail();
      entryText = static_cast<const CVOKString*>(name)->GetCString();
      if (m_html) entryText = VOKEscapeHtml(entryText);
    } else {
      return ErrorFail();
    }
    Text line(entryText.view());
    ReplaceAll(line, u"$$", u"");
    // Line feeds go between entries, so none is added at the end.
    if (i > 0) result += u'\n';
    result += line;
  }
  m_text = CString(std::move(result));
  return TRUE;
}

// --- Formatting a resource file -------------------------------------------------

CZIBVOKResources* VOKGetAppResourcesBlock() {
  // Gives null when there is no application or when it is not one with resources.
  auto* app = dynamic_cast<CVOKResourcesApplication*>(GetApplication());
  return app != nullptr ? app->GetResources() : nullptr;
}

BOOL VOKFormatResourceFile(CVOKInfoBlock* block, const CString& fileName, CVOKObject* source, CVOKString& out,
                           const CVOKMapStringToString* options, BOOL html, CZIBVOKResources* resources) {
  out.Clear();
  CZAVOKResourceFileFormat action;
  // Given resources come first, then the block when it is a resources block itself. Otherwise
  // nothing is set, and the action turns to those of the application.
  if (resources != nullptr) {
    action.SetResources(resources);
  } else if (block != nullptr && block->IsKindOf(RUNTIME_CLASS(CZIBVOKResources))) {
    action.SetResources(static_cast<CZIBVOKResources*>(block));
  }
  if (options != nullptr) action.GetOptions().CopyFromStringMap(*options);
  action.SetHtml(html);
  action.SetFileName(fileName);
  const BOOL done = action.Execute(source);
  // Copied on failure as well, so the caller gets what was rendered; the errors go to the block
  // when there is one.
  out = action.GetTemplateText();
  if (!done && block != nullptr) block->ErrorFailFrom(&action);
  return done;
}

// The extension is enough; "<html" in the text catches templates with another name.
BOOL VOKIsHtmlTemplate(std::u16string_view path, std::u16string_view text) {
  if (VOKEndsWithNoCase(path, u".htm") || VOKEndsWithNoCase(path, u".html")) return TRUE;
  return VOKFindNoCase(text, u"<html") != std::u16string_view::npos ? TRUE : FALSE;
}

BOOL VOKFormatResourceFileData(CZIBVOKResourceFileData* data, CVOKObject* source) {
  if (data == nullptr) return FALSE;
  CVOKMapStringToString options;
  data->GetReplaceTexts(options);
  const CVOKArrayString& lines = data->GetResourceFileData();
  CString templateName;
  bool named = false;
  // The first line that starts with "ResourceFile" settles the name, even without "=", in which
  // case the name stays empty and the call fails. "ResourceFile=report.htm" gives "report.htm".
  for (INT i = 0; i < lines.GetCount() && !named; ++i) {
    const CString line = lines.GetAt(i).GetCString();
    if (!VOKStartsWithNoCase(line.view(), u"ResourceFile")) continue;
    const int equals = line.Find(u'=');
    if (equals >= 0) templateName = line.Mid(equals + 1);
    named = true;
  }
  // Allows blanks around the name, as in "ResourceFile = report.htm".
  templateName.Trim();
  if (templateName.IsEmpty()) return data->ErrorFailEmpty();
  CVOKString out;
  // A report written as an HTML file escapes its values whatever its
  // template is called.
  const BOOL html = VOKIsHtmlTemplate(data->GetFullPath().GetCString().view(), std::u16string_view());
  if (!VOKFormatResourceFile(data, templateName, source, out, &options, html)) return FALSE;
  if (out.GetCString().IsEmpty()) return data->ErrorFailEmpty();
  // The result is stored in the data block, and only after a complete rendering that is not empty.
  return data->SetDataItemValue(CString(u"ResourceTextFormatted"), &out);
}
