// A fake application for tests: resource texts, locale ID, number and
// currency formats, collation locale name and code page, all settable.
//
// Install it for the length of a test with CVOKScopedApplication:
//   CFakeApplication app;
//   CVOKScopedApplication scope(&app);
//   app.SetText(15000864, u"Not a valid time");
//
// Placeholder expansion: "<%Resource=N%>" (ignoring case) becomes the text N,
// itself expanded (at most 8 levels deep), and "<%Resource=Name^ext%>" the
// resource file "Name.ext" set by SetResourceFile, expanded the same way; any
// "<%Application.Name%>" the folder set by SetFolderPath under that name (as
// the application names its folders, with a trailing backslash); any
// other placeholder is handed to the resolver. The default resolver asks the context for its display text in
// the format named after the last "!" of the path ("<%LookupBase!Time%>"
// asks for "Time", a path without "!" for the default form) and fails for a
// null context. With the HTML flag "\r\n" and "\n" become "<br>".
#pragma once

#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "core/seams.h"
#include "core/strings/no_case.h"
#include "core/strings/string.h"
#include "core/strings/literal.h"
#include "platform/nls/locale.h"

class CFakeApplication : public IVOKApplication {
 public:
  // Text IDs the core reads.
  static constexpr DWORD kDateTimeTemplate = 15000251;
  static constexpr DWORD kInvalidTime = 15000864;
  static constexpr DWORD kSpanMinutes = 15000320;
  static constexpr DWORD kSpanOneHour = 15000321;
  static constexpr DWORD kSpanHours = 15000322;
  static constexpr DWORD kSpanTwelveHours = 15000323;
  static constexpr DWORD kSpanOneDay = 15000324;
  static constexpr DWORD kSpanDays = 15000325;
  static constexpr DWORD kSpanOneWeek = 15000326;
  static constexpr DWORD kSpanWeeks = 15000327;
  static constexpr DWORD kSpanZero = 15000328;
  static constexpr DWORD kVersionDisplay = 15000440;

  using Resolver = std::function<BOOL(const CString& path, const CVOKObject* context, CVOKString& out)>;

  CFakeApplication() = default;

  // --- Settings ------------------------------------------------------------
  void SetHasResources(BOOL has) { m_hasResources = has; }
  void SetLocaleID(LCID locale) { m_locale = locale; }
  void SetCodePage(UINT codePage) { m_codePage = codePage; }
  void SetCollationLocaleName(const CString& name) { m_collationName = name; }
  void SetText(DWORD textId, const CString& text) { m_texts[textId] = text; }
  void RemoveText(DWORD textId) { m_texts.erase(textId); }
  void SetFolderPath(const CString& name, const CString& path) { m_folders[std::u16string(name.view())] = path; }
  void SetResolver(Resolver resolver) { m_resolver = std::move(resolver); }
  // Makes every expansion fail (the resources' error path).
  void SetFailExpansion(BOOL fail) { m_failExpansion = fail; }
  // The application's "check the MAPI client" switch.
  void SetMapiClientCheckOn(BOOL on) { m_mapiClientCheck = on; }
  // The application's own folder and its main window.
  void SetAppPath(const CString& path) { m_appPath = path; }
  void SetMainWindow(HWND window) { m_mainWindow = window; }

  void SetNumberFormat(UINT digits, UINT leadingZero, UINT grouping, const std::u16string& decimalSep,
                       const std::u16string& thousandSep, UINT negativeOrder) {
    m_hasNumberFormat = TRUE;
    m_number = {digits, leadingZero, grouping, decimalSep, thousandSep, negativeOrder, 0, u""};
  }
  void ClearNumberFormat() { m_hasNumberFormat = FALSE; }
  void SetCurrencyFormat(UINT digits, UINT leadingZero, UINT grouping, const std::u16string& decimalSep,
                         const std::u16string& thousandSep, UINT negativeOrder, UINT positiveOrder,
                         const std::u16string& symbol) {
    m_hasCurrencyFormat = TRUE;
    m_currency = {digits, leadingZero, grouping, decimalSep, thousandSep, negativeOrder, positiveOrder, symbol};
  }
  void ClearCurrencyFormat() { m_hasCurrencyFormat = FALSE; }

  // Error blocks handed to CopyErrorsTo, most recent last.
  std::vector<CVOKObject*> ErrorCopies() const {
    std::lock_guard<std::mutex> guard(m_recordLock);
    return m_errorCopies;
  }

  // --- IVOKApplication -------------------------------------------------------
  UINT GetCodePage() const override { return m_hasResources ? m_codePage : 0; }
  CString GetCollationLocaleName() const override { return m_collationName; }
  BOOL HasResources() const override { return m_hasResources; }
  BOOL IsMapiClientCheckOn() const override { return m_mapiClientCheck; }
  LCID GetResourcesLocaleID() const override { return m_locale; }

  BOOL GetText(DWORD textId, CVOKString& out) const override {
    out.Clear();
    auto it = m_texts.find(textId);
    if (!m_hasResources || it == m_texts.end()) return FALSE;
    out = it->second;
    return TRUE;
  }

  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    if (!m_hasResources || m_failExpansion) return FALSE;
    // Outside text is handed on unchanged, as the real expander does.
    if (text.IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) {
      out = text.GetCString();
      return TRUE;
    }
    std::u16string result;
    if (!Expand(text.GetCString().GetString(), context, result, 0)) return FALSE;
    if (html) result = ReplaceLineBreaks(result);
    out = CString(result.c_str());
    return TRUE;
  }

  BOOL GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out) override {
    CVOKString stored;
    if (!GetText(textId, stored)) return FALSE;
    return ExpandPlaceholders(stored, context, out, FALSE);
  }

  BOOL GetNumberFormat(NUMBERFMTW* format) const override {
    if (!m_hasResources || !m_hasNumberFormat || format == nullptr) return FALSE;
    *format = {m_number.digits,
               m_number.leadingZero,
               m_number.grouping,
               m_number.decimalSep.data(),
               m_number.thousandSep.data(),
               m_number.negativeOrder};
    return TRUE;
  }

  BOOL GetCurrencyFormat(CURRENCYFMTW* format) const override {
    if (!m_hasResources || !m_hasCurrencyFormat || format == nullptr) return FALSE;
    *format = {m_currency.digits,
               m_currency.leadingZero,
               m_currency.grouping,
               m_currency.decimalSep.data(),
               m_currency.thousandSep.data(),
               m_currency.negativeOrder,
               m_currency.positiveOrder,
               m_currency.symbol.data()};
    return TRUE;
  }

  // Action threads report here while the test reads: both lists are kept
  // under m_recordLock.
  void CopyErrorsTo(CVOKObject* errorBlock) const override {
    std::lock_guard<std::mutex> guard(m_recordLock);
    m_errorCopies.push_back(errorBlock);
  }
  BOOL WriteLogLine(const CString& line) override {
    std::lock_guard<std::mutex> guard(m_recordLock);
    m_logLines.push_back(line);
    return TRUE;
  }
  BOOL GetFolderPath(const CString& name, CString& out) override {
    auto it = m_folders.find(std::u16string(name.view()));
    out = it != m_folders.end() ? it->second : CString();
    return it != m_folders.end() ? TRUE : FALSE;
  }
  // Resource files by name: their text, and formatted as their text expanded
  // against the source. A missing file answers FALSE (nothing recorded).
  void SetResourceFile(const CString& name, const CString& text) { m_files[std::u16string(name.view())] = text; }
  BOOL GetResourceFileText(const CString& name, CVOKString& out, CVOKObject*) override {
    auto it = m_files.find(std::u16string(name.view()));
    out = it != m_files.end() ? it->second : CString();
    return it != m_files.end() ? TRUE : FALSE;
  }
  BOOL FormatResourceFile(const CString& name, CVOKObject* source, CVOKString& out, CVOKObject* errorBlock) override {
    CVOKString text;
    if (!GetResourceFileText(name, text, errorBlock)) return FALSE;
    return ExpandPlaceholders(text, source, out, FALSE);
  }
  CString GetAppPath() const override { return m_appPath; }
  HWND GetMainWindow() const override { return m_mainWindow; }
  CVOKObject* GetClassPrototype(const CRuntimeClass* runtimeClass) override {
    auto it = m_prototypes.find(runtimeClass);
    return it != m_prototypes.end() ? it->second : nullptr;
  }
  // Prototypes the application keeps (not owned).
  void SetClassPrototype(const CRuntimeClass* runtimeClass, CVOKObject* prototype) {
    m_prototypes[runtimeClass] = prototype;
  }

  // Lines written to the service log, oldest first.
  std::vector<CString> LogLines() const {
    std::lock_guard<std::mutex> guard(m_recordLock);
    return m_logLines;
  }

 private:
  struct Format {
    UINT digits;
    UINT leadingZero;
    UINT grouping;
    mutable std::u16string decimalSep;
    mutable std::u16string thousandSep;
    UINT negativeOrder;
    UINT positiveOrder;
    mutable std::u16string symbol;
  };

  static std::u16string ReplaceLineBreaks(const std::u16string& s) {
    std::u16string r;
    for (size_t i = 0; i < s.size(); ++i) {
      if (s[i] == u'\r' && i + 1 < s.size() && s[i + 1] == u'\n') continue;
      if (s[i] == u'\n') {
        r += u"<br>";
      } else {
        r += s[i];
      }
    }
    return r;
  }

  // A resource reference whose name is not a text number names a file.
  static bool NamesResourceFile(const std::u16string& inner) {
    const size_t eq = inner.find(u'=');
    if (eq == std::u16string::npos || eq + 1 >= inner.size()) return false;
    for (size_t i = eq + 1; i < inner.size(); ++i) {
      if (inner[i] < u'0' || inner[i] > u'9') return true;
    }
    return false;
  }

  BOOL Expand(const std::u16string& text, const CVOKObject* context, std::u16string& out, int depth) const {
    if (depth > 8) return FALSE;
    size_t pos = 0;
    while (pos < text.size()) {
      size_t open = text.find(u"<%", pos);
      if (open == std::u16string::npos) break;
      size_t close = text.find(u"%>", open + 2);
      if (close == std::u16string::npos) break;
      out.append(text, pos, open - pos);
      std::u16string inner = text.substr(open + 2, close - open - 2);
      if (VOKStartsWithNoCase(inner, u"Resource") && NamesResourceFile(inner)) {
        // "<%Resource=Name^ext%>": the resource file of that name (its "."
        // written "^"), expanded against the context.
        std::u16string name = inner.substr(inner.find(u'=') + 1);
        for (char16_t& ch : name) {
          if (ch == u'^') ch = u'.';
        }
        auto file = m_files.find(name);
        if (file == m_files.end()) return FALSE;
        if (!Expand(file->second.GetString(), context, out, depth + 1)) return FALSE;
      } else if (VOKStartsWithNoCase(inner, u"Resource")) {
        size_t eq = inner.find(u'=');
        DWORD id = 0;
        for (size_t i = (eq == std::u16string::npos ? inner.size() : eq + 1); i < inner.size(); ++i) {
          if (inner[i] >= u'0' && inner[i] <= u'9') id = id * 10 + static_cast<DWORD>(inner[i] - u'0');
        }
        auto it = m_texts.find(id);
        if (it == m_texts.end()) return FALSE;
        if (!Expand(it->second.GetString(), context, out, depth + 1)) return FALSE;
      } else if (const CString* folder = ApplicationFolder(inner)) {
        out += folder->GetString();
      } else {
        CVOKString value;
        if (!Resolve(CString(inner.c_str()), context, value)) return FALSE;
        out += value.GetCString().GetString();
      }
      pos = close + 2;
    }
    out.append(text, pos, std::u16string::npos);
    return TRUE;
  }

  // "Application.<folder key>" names a folder set by SetFolderPath, as the
  // application's folders are named in its texts; null otherwise.
  const CString* ApplicationFolder(const std::u16string& inner) const {
    static constexpr std::u16string_view kPrefix = u"Application.";
    if (inner.size() <= kPrefix.size() || !VOKStartsWithNoCase(inner, kPrefix)) return nullptr;
    const auto it = m_folders.find(inner.substr(kPrefix.size()));
    return it != m_folders.end() ? &it->second : nullptr;
  }

  BOOL Resolve(const CString& path, const CVOKObject* context, CVOKString& out) const {
    if (m_resolver) return m_resolver(path, context, out);
    if (context == nullptr) return FALSE;
    std::u16string p = path.GetString();
    size_t bang = p.rfind(u'!');
    CString format = bang == std::u16string::npos ? CString() : CString(p.substr(bang + 1).c_str());
    return context->GetDisplayText(out, format);
  }

  BOOL m_hasResources = TRUE;
  LCID m_locale = 1033;
  UINT m_codePage = 1252;
  CString m_collationName;
  std::map<DWORD, CString> m_texts;
  std::map<std::u16string, CString> m_files;
  std::map<std::u16string, CString> m_folders;
  std::map<const CRuntimeClass*, CVOKObject*> m_prototypes;
  Resolver m_resolver;
  BOOL m_failExpansion = FALSE;
  BOOL m_mapiClientCheck = FALSE;
  CString m_appPath;
  HWND m_mainWindow = nullptr;
  BOOL m_hasNumberFormat = FALSE;
  BOOL m_hasCurrencyFormat = FALSE;
  Format m_number{};
  Format m_currency{};
  mutable std::mutex m_recordLock;  // guards m_errorCopies and m_logLines
  mutable std::vector<CVOKObject*> m_errorCopies;
  std::vector<CString> m_logLines;
};
