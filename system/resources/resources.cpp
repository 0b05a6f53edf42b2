// The application's resource texts: the language, the numbered texts, the
// resource files found by name and language (with their cache), number and
// currency formats, and placeholder expansion through them. The numbered texts
// are loaded once and never change afterwards; the file cache only grows. Each
// has its own reader-writer lock, so any number of threads look texts up while
// another fills the cache.
#include "system/files/report_csv.h"
#include "system/resources/resources.h"

#include <string>

#include "core/strings/no_case.h"
#include "infoblock/lookup/placeholders.h"
#include "core/numbers.h"
#include "config/xml/xml_document.h"
#include "infoblock/lookup/lookup_value.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resource_format.h"

namespace {

constexpr size_t kIdDigits = 8;
constexpr size_t kLinePrefix = 11;  // eight digits and ";;;"
constexpr std::u16string_view kLineFeedMark = u"%&@*$";

// The ID of a numbered line (its first eight characters, all digits); 0 for
// a line that does not start so.
DWORD LineID(std::u16string_view line) {
  if (line.size() < kIdDigits) return 0;
  DWORD id = 0;
  for (size_t i = 0; i < kIdDigits; ++i) {
    if (line[i] < u'0' || line[i] > u'9') return 0;
    id = id * 10 + static_cast<DWORD>(line[i] - u'0');
  }
  return id;
}

CString LocaleText(LCID locale, LCTYPE type) {
  char16_t buffer[128] = {};
  const int length = GetLocaleInfoW(locale, type, buffer, 128);
  return length > 0 ? CString(buffer) : CString();
}

// The number that the leading digits of the text form.
UINT LeadingNumber(const CString& text) {
  UINT value = 0;
  for (const char16_t c : text.view()) {
    if (c < u'0' || c > u'9') break;
    value = value * 10 + static_cast<UINT>(c - u'0');
  }
  return value;
}

UINT LocaleNumber(LCID locale, LCTYPE type) { return LeadingNumber(LocaleText(locale, type)); }

// The text cut at line feeds, a carriage return before each dropped.
void AddLines(std::u16string_view text, CVOKArrayString& lines) {
  std::vector<std::u16string_view> pieces;
  SplitLinesView(text, pieces);
  for (std::u16string_view piece : pieces) {
    if (!piece.empty() && piece.back() == u'\r') piece.remove_suffix(1);
    lines.Add(CString(piece));
  }
}

LPWSTR TextPointer(const CVOKString& text) { return const_cast<LPWSTR>(text.GetCString().GetString()); }

// The file-exists condition on the path.
BOOL ResourceFileExists(const CString& path) {
  CZCVOKFileExists condition;
  CZIBVOKFile file;
  file.SetFullPath(path);
  BOOL exists = FALSE;
  return condition.Evaluate(&file, exists) && exists ? TRUE : FALSE;
}

// The errors of the last failed expansion of the calling thread, for
// CopyErrorsTo: the resources block is shared by every thread.
thread_local CVOKErrors t_lastErrors;

// The resources block whose expansion runs on this thread (innermost), and
// whether that expansion writes HTML.
thread_local CZIBVOKResources* t_expanding = nullptr;
thread_local BOOL t_expandingHtml = FALSE;

// Names the resources block of an expansion for the descriptions and
// resource files within it.
class CExpandingWith {
 public:
  CExpandingWith(CZIBVOKResources* resources, BOOL html) : m_previous(t_expanding), m_previousHtml(t_expandingHtml) {
    t_expanding = resources;
    t_expandingHtml = html;
  }
  ~CExpandingWith() {
    t_expanding = m_previous;
    t_expandingHtml = m_previousHtml;
  }
  CExpandingWith(const CExpandingWith&) = delete;
  CExpandingWith& operator=(const CExpandingWith&) = delete;

 private:
  CZIBVOKResources* m_previous;
  BOOL m_previousHtml;
};

// The text of a resource placeholder: a numbered text as the application
// gives it, or a resource file ("<%Resource=Name^ext%>", "^" standing for
// the dot) formatted with the context as its source by the resources block
// of the expansion.
BOOL ResourcePlaceholderText(const CString& id, const CVOKObject* context, CVOKString& out) {
  out.Clear();
  if (id.IsEmpty()) return FALSE;
  if ((id.GetAt(0) >= u'0' && id.GetAt(0) <= u'9') || t_expanding == nullptr) {
    CVOKErrors ignored;
    return VOKGetResourceText(id, context, out, ignored);
  }
  if (!IsInfoBlock(context)) return FALSE;
  return t_expanding->GetResourceText(id, const_cast<CVOKObject*>(context), out, t_expandingHtml);
}

// The text kind whose numbered text names a block's description file.
constexpr DWORD kDescriptionKind = 18;

// The description of a block: the resource file that the block's own text
// of the description kind names (else its class's), formatted with the block
// as its source. A block without own texts and without a class file fails
// with 16000115; own texts without that kind with 16000148; an empty name
// with 16000115. A failed formatting passes its errors on.
BOOL DescribeBlock(CVOKInfoBlock* block, BOOL html, CVOKString& out, CVOKErrors& errors) {
  out.Clear();
  if (block == nullptr) return errors.ErrorFail();
  CString fileName;
  if (!block->GetNumberedText(kDescriptionKind, fileName)) {
    fileName = block->GetKindResourceFile(kDescriptionKind).GetCString();
    if (fileName.IsEmpty()) return block->HasNumberedTexts() ? errors.ErrorFailEmpty() : errors.ErrorFail();
  }
  if (fileName.IsEmpty()) return errors.ErrorFail();
  CVOKInfoBlock failures;
  if (!VOKFormatResourceFile(&failures, fileName, block, out, nullptr, html, t_expanding)) {
    out.Clear();
    errors.CopyErrorsFrom(&failures);
    return errors.ErrorPropagate();
  }
  return TRUE;
}

// What the expansion asks of a resources block.
VOKPlaceholderResources ExpansionResources(const CZIBVOKResources& resources) {
  VOKPlaceholderResources out;
  out.replacements = &resources.GetReplacements();
  out.resourceText = &ResourcePlaceholderText;
  out.description = &DescribeBlock;
  return out;
}

}  // namespace

// --- Number and currency formats --------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKResourceNumberFormat, CVOKInfoBlock)

CZIBVOKResourceNumberFormat::CZIBVOKResourceNumberFormat(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_initialized, CVOKString(u"Initialized"), kItemNotSaved);
  AddDataItem(&m_decimal, CVOKString(u"SeparatorDecimal"), kItemNotSaved);
  AddDataItem(&m_thousands, CVOKString(u"SeparatorThousands"), kItemNotSaved);
  AddDataItem(&m_digits, CVOKString(u"NumDigits"), kItemNotSaved);
  AddDataItem(&m_leadingZero, CVOKString(u"LeadingZero"), kItemNotSaved);
  AddDataItem(&m_grouping, CVOKString(u"Grouping"), kItemNotSaved);
  AddDataItem(&m_negativeOrder, CVOKString(u"NegativeOrder"), kItemNotSaved);
}

BOOL CZIBVOKResourceNumberFormat::ReadFrom(LCID locale) {
  if (m_initialized.GetValue()) return TRUE;
  m_decimal = LocaleText(locale, LOCALE_SDECIMAL);
  m_thousands = LocaleText(locale, LOCALE_STHOUSAND);
  m_digits.SetValue(LocaleNumber(locale, LOCALE_IDIGITS));
  m_leadingZero.SetValue(LocaleNumber(locale, LOCALE_ILZERO));
  // "3;2;0" is the Indian grouping (32); otherwise the leading digits.
  const CString grouping = LocaleText(locale, LOCALE_SGROUPING);
  m_grouping.SetValue(grouping.CompareNoCase(u"3;2;0") == 0 ? 32u : LeadingNumber(grouping));
  m_negativeOrder.SetValue(LocaleNumber(locale, LOCALE_INEGNUMBER));
  m_initialized.SetValue(TRUE);
  return TRUE;
}

void CZIBVOKResourceNumberFormat::Fill(NUMBERFMTW* format) const {
  *format = {m_digits.GetValue(),    m_leadingZero.GetValue(), m_grouping.GetValue(),
             TextPointer(m_decimal), TextPointer(m_thousands), m_negativeOrder.GetValue()};
}

IMPLEMENT_DYNCREATE(CZIBVOKResourceCurrencyFormat, CVOKInfoBlock)

CZIBVOKResourceCurrencyFormat::CZIBVOKResourceCurrencyFormat(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_initialized, CVOKString(u"Initialized"), kItemNotSaved);
  AddDataItem(&m_decimal, CVOKString(u"SeparatorDecimal"), kItemNotSaved);
  AddDataItem(&m_thousands, CVOKString(u"SeparatorThousands"), kItemNotSaved);
  AddDataItem(&m_symbol, CVOKString(u"CurrencySymbol"), kItemNotSaved);
  AddDataItem(&m_digits, CVOKString(u"NumDigits"), kItemNotSaved);
  AddDataItem(&m_leadingZero, CVOKString(u"LeadingZero"), kItemNotSaved);
  AddDataItem(&m_grouping, CVOKString(u"Grouping"), kItemNotSaved);
  AddDataItem(&m_negativeOrder, CVOKString(u"NegativeOrder"), kItemNotSaved);
  AddDataItem(&m_positiveOrder, CVOKString(u"PositiveOrder"), kItemNotSaved);
}

BOOL CZIBVOKResourceCurrencyFormat::ReadFrom(LCID locale, const CZIBVOKResourceNumberFormat& number) {
  if (m_initialized.GetValue()) return TRUE;
  NUMBERFMTW fields{};
  number.Fill(&fields);
  m_decimal = CString(fields.lpDecimalSep);
  m_thousands = CString(fields.lpThousandSep);
  m_grouping.SetValue(fields.Grouping);
  // The currency keeps the number format's digit count.
  m_digits.SetValue(fields.NumDigits);
  m_leadingZero.SetValue(fields.LeadingZero);
  m_symbol = LocaleText(locale, LOCALE_SCURRENCY);
  m_negativeOrder.SetValue(LocaleNumber(locale, LOCALE_INEGCURR));
  m_positiveOrder.SetValue(LocaleNumber(locale, LOCALE_ICURRENCY));
  m_initialized.SetValue(TRUE);
  return TRUE;
}

void CZIBVOKResourceCurrencyFormat::Fill(CURRENCYFMTW* format) const {
  *format = {m_digits.GetValue(),      m_leadingZero.GetValue(),   m_grouping.GetValue(),      TextPointer(m_decimal),
             TextPointer(m_thousands), m_negativeOrder.GetValue(), m_positiveOrder.GetValue(), TextPointer(m_symbol)};
}

// --- The resources block ------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKResources, CVOKInfoBlock)

CZIBVOKResources::CZIBVOKResources(DWORD classId) : CVOKInfoBlock(classId) {
  m_lcid.SetValue(GetUserDefaultLCID());
  AddDataItem(&m_lcid, CVOKString(u"LCID"), kItemNotSaved);
  AddDataItem(&m_codePage, CVOKString(u"CodePage"), kItemNotSaved);
  AddDataItem(&m_resourceLines, CVOKString(u"ResourceLines"), kItemNotSaved);
  AddDataItem(&m_resourceLinesMap, CVOKString(u"ResourceLinesMap"), kItemNotSaved);
  AddDataItem(&m_resourceFiles, CVOKString(u"ResourceFiles"), kItemNotSaved);
  AddDataItem(&m_resourceFilesMap, CVOKString(u"ResourceFilesMap"), kItemNotSaved);
  AddSubBlock(&m_numberFormat, 0);
  AddSubBlock(&m_currencyFormat, 0);
  m_replacements.SetAt(CString(u"{RETURN}"), CString(u"\n"));
  m_replacements.SetAt(CString(u"{TAB}"), CString(u"\t"));
}

void CZIBVOKResources::SetAppFolder(const CString& folder) {
  m_appFolder = VOKFolderWithBackslash(folder);
  m_appResources = TRUE;
}

void CZIBVOKResources::SetLocaleID(LCID locale) {
  const CVOKLockGuard guard(m_formatLock);
  m_lcid.SetValue(locale);
  m_numberFormat.ResetFormat();
}

BOOL CZIBVOKResources::ReadFileText(const CString& path, CVOKString& out) {
  CVOKFileSystem fs;
  CZIBVOKFile file;
  file.SetFullPath(path);
  if (!fs.FileReadText(&file, out)) return ErrorFailFrom(&fs);
  return TRUE;
}

BOOL CZIBVOKResources::ReadLanguage() {
  LCID chosen = 0;
  if (!m_appFolder.IsEmpty()) {
    CString path = m_appFolder;
    path += u"Language.txt";
    CVOKFileSystem fs;
    CZIBVOKFile file;
    file.SetFullPath(path);
    CVOKArrayString lines;
    if (ResourceFileExists(path) && fs.FileReadLines(&file, lines)) {
      for (INT i = 0; i < lines.GetCount() && chosen == 0; ++i) {
        CString line = lines.GetAt(i).GetCString();
        line.Trim();
        if (VOKEndsWithNoCase(line.view(), u": Active") && line.GetLength() >= 4) {
          chosen = static_cast<LCID>(StringToNumber(line.Left(4).GetString(), 16));
        }
      }
    }
  }
  SetLocaleID(chosen != 0 ? chosen : GetSystemDefaultLCID());
  return TRUE;
}

// --- Numbered texts --------------------------------------------------------

BOOL CZIBVOKResources::LoadLinesLocked(const CVOKArrayString& lines) {
  // Every numbered line is indexed at once, the first of an ID winning, so
  // look-ups never change the texts.
  m_resourceLines = lines;
  m_resourceLinesMap.Clear();
  for (INT i = 0; i < m_resourceLines.GetCount(); ++i) {
    const DWORD id = LineID(m_resourceLines.GetAtPtr(i)->GetCString().view());
    if (id == 0 || m_resourceLinesMap.FindKey(id) >= 0) continue;
    m_resourceLinesMap.SetAt(id, static_cast<DWORD>(i));
  }
  m_linesLoaded = TRUE;
  m_linesReady.store(m_resourceLinesMap.GetCount() > 0, std::memory_order_release);
  return TRUE;
}

BOOL CZIBVOKResources::SetResourceLines(const CVOKArrayString& lines) {
  const CVOKLockGuard guard(m_linesLock);
  if (m_linesLoaded) return TRUE;
  return LoadLinesLocked(lines);
}

void CZIBVOKResources::ClearResourceTexts() {
  const CVOKLockGuard files(m_lock);
  const CVOKLockGuard lines(m_linesLock);
  m_linesReady.store(false, std::memory_order_release);
  m_linesLoaded = FALSE;
  m_resourceLines.Clear();
  m_resourceLinesMap.Clear();
  m_resourceFiles.Clear();
  m_resourceFilesMap.Clear();
}

BOOL CZIBVOKResources::LoadTextFiles(const CString& productCode) {
  {
    const CVOKSharedLockGuard guard(m_linesLock);
    if (m_linesLoaded) return TRUE;
  }
  CString index(u"Text Files ");
  index += productCode;
  index += u".dat";
  CVOKArrayString names;
  if (!GetResourceTextLines(index, names)) return FALSE;
  std::u16string joined;
  for (INT i = 0; i < names.GetCount(); ++i) {
    CString name = names.GetAt(i).GetCString();
    name.Trim();
    if (name.IsEmpty()) continue;
    CVOKString text;
    if (!GetResourceFileText(name, text)) return FALSE;
    if (!joined.empty() && joined.back() != u'\n') joined += u'\n';
    joined += text.GetCString().view();
  }
  CVOKArrayString lines;
  if (!joined.empty()) AddLines(joined, lines);
  // A list that names no text (or only empty ones) leaves the lines as they
  // are: nothing is loaded, and a later call may still load them.
  if (lines.GetCount() == 0) return TRUE;
  return SetResourceLines(lines);
}

// The texts are read under their own lock, not the file cache's: a text is
// asked for under any other lock, the file cache's among them.
BOOL CZIBVOKResources::HasResourceLines() const { return m_linesReady.load(std::memory_order_acquire) ? TRUE : FALSE; }

BOOL CZIBVOKResources::FindResourceLine(DWORD textId, CVOKString& out) const {
  out.Clear();
  if (!HasResourceLines()) return FALSE;
  const CVOKSharedLockGuard guard(m_linesLock);
  const INT at = m_resourceLinesMap.FindKey(textId);
  if (at < 0) return FALSE;
  const CVOKString* line = m_resourceLines.GetAtPtr(static_cast<INT>(m_resourceLinesMap.GetValueAt(at)));
  if (line == nullptr) return FALSE;
  const std::u16string_view text = line->GetCString().view();
  out = CString(text.size() > kLinePrefix ? text.substr(kLinePrefix) : std::u16string_view());
  return TRUE;
}

BOOL CZIBVOKResources::GetResourceLine(DWORD textId, CVOKString& out) {
  if (FindResourceLine(textId, out)) return TRUE;
  // Silent while nothing is loaded (the start-up asks before loading).
  if (!HasResourceLines()) return FALSE;
  CString named(u"Resource text not found: ");
  named += FormatUnsignedDecimal(textId, 0).GetCString();
  return VOKFailNamingText(*this, 16000148, named);
}

BOOL CZIBVOKResources::GetResourceLineExpanded(DWORD textId, const CVOKObject* context, CVOKString& out, BOOL html) {
  CVOKString line;
  if (!GetResourceLine(textId, line)) {
    out.Clear();
    return FALSE;
  }
  return ExpandPlaceholders(line, context, out, html);
}

BOOL CZIBVOKResources::ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out,
                                          BOOL html) {
  return ExpandPlaceholdersInto(text, context, out, html, *this);
}

BOOL CZIBVOKResources::ExpandPlaceholdersInto(const CVOKString& text, const CVOKObject* context, CVOKString& out,
                                              BOOL html, CVOKErrors& errors) {
  const CExpandingWith expanding(this, html);
  return VOKExpandPlaceholders(text, context, out, html, errors, ExpansionResources(*this));
}

BOOL CZIBVOKResources::GetResourceText(const CString& name, CVOKObject* context, CVOKString& out, BOOL html) {
  out.Clear();
  if (name.IsEmpty()) return FALSE;
  if (name.GetAt(0) >= u'0' && name.GetAt(0) <= u'9') {
    const DWORD id = static_cast<DWORD>(StringToNumber(name.GetString(), 10));
    if (id == 0) return FALSE;
    return GetResourceLineExpanded(id, context, out, html);
  }
  CString fileName = name;
  fileName.Replace(u'^', u'.');
  if (VOKEndsWithNoCase(fileName.view(), u"dat")) {
    CVOKArrayString lines;
    if (!GetResourceTextLines(fileName, lines)) return FALSE;
    for (INT i = 0; i < lines.GetCount(); ++i) {
      const CString line = lines.GetAt(i).GetCString();
      if (!VOKStartsWithNoCase(line.view(), u"ResourceFile=")) continue;
      CZIBVOKResourceFileData data;
      data.GetResourceFileData() = lines;
      CVOKMapStringToString replaceTexts;
      data.GetReplaceTexts(replaceTexts);
      CString templateName = line.Mid(13);
      templateName.Trim();
      if (!VOKFormatResourceFile(this, templateName, context, out, &replaceTexts, html)) return ErrorPropagate();
      return TRUE;
    }
  }
  if (!IsInfoBlock(context)) return ErrorFail();
  if (!VOKFormatResourceFile(this, fileName, context, out, nullptr, html)) return ErrorPropagate();
  return TRUE;
}

// --- Resource files ----------------------------------------------------------

CString CZIBVOKResources::FindResourceFileIn(const CString& name, const CString& subFolder, const CString& baseFolder) {
  CString base = baseFolder.IsEmpty() ? m_appFolder : baseFolder;
  if (base.IsEmpty() || name.IsEmpty()) return CString();
  base = VOKFolderWithBackslash(base);
  const CString folder = base + (subFolder.IsEmpty() ? CString(u"Resources\\") : VOKFolderWithBackslash(subFolder));
  if (ResourceFileExists(folder + name)) return folder + name;
  CVOKFileSystem fs;
  CZIBVOKFileFolder listed;
  listed.SetFullPath(folder);
  CVOKArrayString entries;
  if (!fs.FolderListEntries(&listed, entries, TRUE, CString(u"*.*"))) return CString();
  // The language's own folder, its primary language's main variant, then
  // the neutral folder.
  const CString own = FormatHex(GetLocaleID() & 0xFFFF, 4).GetCString();
  const CString keys[] = {own, CString(u"04") + own.Right(2), CString(u"0000")};
  for (const CString& key : keys) {
    for (INT i = 0; i < entries.GetCount(); ++i) {
      const CString entry = entries.GetAt(i).GetCString();
      if (!VOKStartsWithNoCase(entry.view(), key.view())) continue;
      const CString candidate = folder + entry + u"\\" + name;
      if (ResourceFileExists(candidate)) return candidate;
    }
  }
  return CString();
}

CString CZIBVOKResources::FindResourceFile(const CString& name) {
  return FindResourceFileIn(name, CString(), CString());
}

CString CZIBVOKResources::FindResourceFilePath(const CString& name, const CString& subFolder) {
  return FindResourceFileIn(name, subFolder, CString());
}

BOOL CZIBVOKResources::GetResourcesDatPath(CString& path) {
  if (m_appResources) {
    if (m_appFolder.IsEmpty()) return ErrorFail();
    path = m_appFolder + kBundleName;
    return TRUE;
  }
  path = FindResourceFile(kBundleName);
  return path.IsEmpty() ? ErrorFailEmpty() : TRUE;
}

BOOL CZIBVOKResources::ReadResourcesDat(BundleFiles& files) {
  files.clear();
  CString path;
  if (!GetResourcesDatPath(path)) return FALSE;
  CVOKFileSystem fs;
  CZIBVOKFile file;
  file.SetFullPath(path);
  CVOKArrayString lines;
  // The bundle may be stored scrambled or plain.
  if (!fs.FileReadLinesScrambled(&file, lines)) return ErrorFailFrom(&fs);
  // A line feed that ends the file ends the last line; it starts no line.
  if (lines.GetCount() > 0 && lines.GetLast().GetCString().IsEmpty()) lines.RemoveAt(lines.GetCount() - 1);
  if (lines.GetCount() == 0) return ErrorFailEmpty();
  for (INT i = 0; i + 1 < lines.GetCount(); i += 2) {
    const CString name = lines.GetAt(i).GetCString();
    CString text = lines.GetAt(i + 1).GetCString();
    if (name.IsEmpty() || text.IsEmpty()) return ErrorFailEmpty();
    text.Replace(CString(kLineFeedMark).GetString(), u"\n");
    files.emplace_back(name, text);
  }
  return TRUE;
}

BOOL CZIBVOKResources::LoadResourcesDat() {
  BundleFiles files;
  const BOOL read = ReadResourcesDat(files);
  const CVOKLockGuard guard(m_lock);
  for (const auto& [name, text] : files) m_resourceFilesMap.SetAt(name, text);
  return read;
}

BOOL CZIBVOKResources::FindCachedFileLocked(const CString& name, CVOKString& out) const {
  const INT at = m_resourceFilesMap.FindKey(name);
  if (at < 0) return FALSE;
  out = m_resourceFilesMap.GetValueAt(at);
  return TRUE;
}

BOOL CZIBVOKResources::GetResourceFileText(const CString& name, CVOKString& out) {
  out.Clear();
  if (name.IsEmpty()) return ErrorFail();
  BOOL empty = FALSE;
  {
    const CVOKSharedLockGuard guard(m_lock);
    if (FindCachedFileLocked(name, out)) return TRUE;
    empty = m_resourceFilesMap.GetCount() == 0 ? TRUE : FALSE;
  }
  // An empty cache is filled from the bundle first (two threads may both
  // read it; they store the same texts).
  if (empty) {
    if (!LoadResourcesDat()) return FALSE;
    const CVOKSharedLockGuard guard(m_lock);
    if (FindCachedFileLocked(name, out)) return TRUE;
  }
  const CString path = FindResourceFile(name);
  if (path.IsEmpty()) {
    CString named(u"Resource file not found: ");
    named += name;
    return VOKFailNamingText(*this, 16000148, named);
  }
  CVOKString text;
  if (!ReadFileText(path, text)) return FALSE;
  const CVOKLockGuard guard(m_lock);
  // Another thread may have read it meanwhile: the first text stays.
  if (!FindCachedFileLocked(name, out)) {
    m_resourceFilesMap.SetAt(name, text.GetCString());
    out = text;
  }
  return TRUE;
}

BOOL CZIBVOKResources::GetResourceTextLines(const CString& name, CVOKArrayString& lines) {
  lines.Clear();
  CVOKString text;
  if (!GetResourceFileText(name, text)) return FALSE;
  AddLines(text.GetCString().view(), lines);
  return TRUE;
}

// --- Formats -----------------------------------------------------------------

BOOL CZIBVOKResources::GetNumberFormat(NUMBERFMTW* format) {
  if (format == nullptr) return FALSE;
  const CVOKLockGuard guard(m_formatLock);
  m_numberFormat.ReadFrom(GetLocaleID());
  m_numberFormat.Fill(format);
  return TRUE;
}

BOOL CZIBVOKResources::GetCurrencyFormat(CURRENCYFMTW* format) {
  if (format == nullptr) return FALSE;
  const CVOKLockGuard guard(m_formatLock);
  m_numberFormat.ReadFrom(GetLocaleID());
  m_currencyFormat.ReadFrom(GetLocaleID(), m_numberFormat);
  m_currencyFormat.Fill(format);
  return TRUE;
}

CString CZIBVOKResources::GetLocaleName() const {
  const LCID locale = m_lcid.GetValue();
  if (locale == 0) return CString();
  CString name = LocaleText(locale, LOCALE_SENGLANGUAGE);
  if (name.IsEmpty()) return CString();
  const CString country = LocaleText(locale, LOCALE_SENGCOUNTRY);
  if (!country.IsEmpty()) name += CString(u"_") + country;
  CString codePage = LocaleText(locale, LOCALE_IDEFAULTANSICODEPAGE);
  if (codePage.IsEmpty()) codePage = LocaleText(locale, LOCALE_IDEFAULTCODEPAGE);
  if (!codePage.IsEmpty()) name += CString(u".") + codePage;
  return name;
}

// --- The application seam ------------------------------------------------------

UINT CVOKResourcesApplication::GetCodePage() const { return HasResources() ? m_resources->GetCodePage() : 0; }

CString CVOKResourcesApplication::GetCollationLocaleName() const {
  return m_resources != nullptr ? m_resources->GetLocaleName() : CString();
}

BOOL CVOKResourcesApplication::HasResources() const {
  return m_resources != nullptr && m_resources->HasResourceLines() ? TRUE : FALSE;
}

LCID CVOKResourcesApplication::GetResourcesLocaleID() const {
  return m_resources != nullptr ? m_resources->GetLocaleID() : 0;
}

BOOL CVOKResourcesApplication::GetText(DWORD textId, CVOKString& out) const {
  out.Clear();
  return m_resources != nullptr && m_resources->FindResourceLine(textId, out) ? TRUE : FALSE;
}

BOOL CVOKResourcesApplication::ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out,
                                                  BOOL html) {
  if (m_resources == nullptr) return FALSE;
  CVOKErrors errors;
  if (m_resources->ExpandPlaceholdersInto(text, context, out, html, errors)) return TRUE;
  t_lastErrors.ClearErrors();
  t_lastErrors.CopyErrorsFrom(&errors);
  return FALSE;
}

BOOL CVOKResourcesApplication::GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out) {
  CVOKString stored;
  if (!GetText(textId, stored)) {
    out.Clear();
    return FALSE;
  }
  return ExpandPlaceholders(stored, context, out, FALSE);
}

BOOL CVOKResourcesApplication::GetNumberFormat(NUMBERFMTW* format) const {
  return HasResources() ? m_resources->GetNumberFormat(format) : FALSE;
}

BOOL CVOKResourcesApplication::GetCurrencyFormat(CURRENCYFMTW* format) const {
  return HasResources() ? m_resources->GetCurrencyFormat(format) : FALSE;
}

void CVOKResourcesApplication::CopyErrorsTo(CVOKObject* errorBlock) const {
  if (IsInfoBlock(errorBlock)) static_cast<CVOKInfoBlock*>(errorBlock)->CopyErrorsFrom(&t_lastErrors);
}

BOOL CVOKResourcesApplication::GetResourceFileText(const CString& name, CVOKString& out, CVOKObject* errorBlock) {
  out.Clear();
  auto* errors = IsInfoBlock(errorBlock) ? static_cast<CVOKInfoBlock*>(errorBlock) : nullptr;
  if (m_resources == nullptr) return errors != nullptr ? errors->ErrorFail() : FALSE;
  if (m_resources->GetResourceFileText(name, out)) return TRUE;
  return errors != nullptr ? errors->ErrorFailFrom(m_resources) : FALSE;
}

BOOL CVOKResourcesApplication::FormatResourceFile(const CString& name, CVOKObject* source, CVOKString& out,
                                                  CVOKObject* errorBlock) {
  out.Clear();
  auto* errors = IsInfoBlock(errorBlock) ? static_cast<CVOKInfoBlock*>(errorBlock) : nullptr;
  if (m_resources == nullptr || errors == nullptr) return errors != nullptr ? errors->ErrorFail() : FALSE;
  return VOKFormatResourceFile(errors, name, source, out, nullptr, FALSE);
}
