// The application's resource texts: the language, the numbered texts, the
// resource files found by name and language (and their cache), number and
// currency formats, and the placeholder expansion through them.
//
// Concurrency: the numbered texts are loaded once (LoadTextFiles) and
// are immutable afterwards; the file cache only grows. Each has a
// reader-writer lock of its own, so any number of threads may look texts up
// while another fills the cache.
#pragma once

#include <atomic>
#include <utility>
#include <vector>

#include "core/containers/map.h"
#include "core/lock.h"
#include "core/shared_lock.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "platform/nls/locale.h"

// The number format of the chosen language (the fields of NUMBERFMT).
class CZIBVOKResourceNumberFormat : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKResourceNumberFormat)

 public:
  static constexpr DWORD kClassID = 13000115;
  explicit CZIBVOKResourceNumberFormat(DWORD classId = kClassID);

  // Reads the fields of the locale once; TRUE when they are set.
  BOOL ReadFrom(LCID locale);
  void ResetFormat() { m_initialized.SetValue(FALSE); }
  BOOL IsInitialized() const { return m_initialized.GetValue(); }
  // The record; its text pointers point into this block.
  void Fill(NUMBERFMTW* format) const;

 protected:
  mBOOL m_initialized;
  CVOKString m_decimal;
  CVOKString m_thousands;
  mUINT m_digits;
  mUINT m_leadingZero;
  mUINT m_grouping;
  mUINT m_negativeOrder;
};

// The currency format of the chosen language (the fields of CURRENCYFMT).
class CZIBVOKResourceCurrencyFormat : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKResourceCurrencyFormat)

 public:
  static constexpr DWORD kClassID = 13000409;
  explicit CZIBVOKResourceCurrencyFormat(DWORD classId = kClassID);

  // Copies the number format's separators, grouping, digits and leading zero
  // and reads the symbol and orders of the locale once.
  BOOL ReadFrom(LCID locale, const CZIBVOKResourceNumberFormat& number);
  BOOL IsInitialized() const { return m_initialized.GetValue(); }
  void Fill(CURRENCYFMTW* format) const;

 protected:
  mBOOL m_initialized;
  CVOKString m_decimal;
  CVOKString m_thousands;
  CVOKString m_symbol;
  mUINT m_digits;
  mUINT m_leadingZero;
  mUINT m_grouping;
  mUINT m_negativeOrder;
  mUINT m_positiveOrder;
};

class CZIBVOKResources : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKResources)

 public:
  static constexpr DWORD kClassID = 13000114;
  // The bundle of resource files in the application folder.
  static constexpr const char16_t* kBundleName = u"Resources.dat";

  explicit CZIBVOKResources(DWORD classId = kClassID);

  // The application folder (Windows form); the application sets it at
  // start-up. "Language.txt" and "Resources.dat" lie in it, the resource
  // files in its "Resources\" folder. Marks this block as the application's
  // resources (the bundle then lies in that folder).
  void SetAppFolder(const CString& folder);
  const CString& GetAppFolder() const { return m_appFolder; }

  // --- Language ------------------------------------------------------------
  // Chooses the language from the first line of "Language.txt" that ends
  // with ": Active" (its first four characters in hexadecimal); else the
  // system default.
  BOOL ReadLanguage();
  LCID GetLocaleID() const { return m_lcid.GetValue(); }
  void SetLocaleID(LCID locale);
  UINT GetCodePage() const { return m_codePage.GetValue(); }

  // --- Numbered texts --------------------------------------------------------
  // Loads the numbered texts from the files that the index file "Text Files "
  // + product code + ".dat" lists (one name a line). Once only: a second
  // call answers TRUE and changes nothing. A list that gives no lines (no
  // names, or only empty files) answers TRUE and leaves the lines as they
  // are, not loaded. A named file that cannot be read fails.
  BOOL LoadTextFiles(const CString& productCode);
  // Loads the given lines as the numbered texts (the same once-only rule).
  BOOL SetResourceLines(const CVOKArrayString& lines);
  // Forgets the numbered texts and the resource files read so far, so that
  // the next load reads them again (from the application folder set then).
  void ClearResourceTexts();
  BOOL HasResourceLines() const;
  // The text of the ID without its prefix; FALSE when there is none (16000148
  // once texts are loaded).
  BOOL GetResourceLine(DWORD textId, CVOKString& out);
  // The same without recording anything (safe from any thread).
  BOOL FindResourceLine(DWORD textId, CVOKString& out) const;
  BOOL GetResourceLineExpanded(DWORD textId, const CVOKObject* context, CVOKString& out, BOOL html);
  // A text named by its ID or by a resource file name (see the source).
  BOOL GetResourceText(const CString& name, CVOKObject* context, CVOKString& out, BOOL html);

  // --- Resource files ------------------------------------------------------
  BOOL GetResourceFileText(const CString& name, CVOKString& out);
  // The text cut at line feeds.
  BOOL GetResourceTextLines(const CString& name, CVOKArrayString& lines);
  CString FindResourceFile(const CString& name);
  CString FindResourceFilePath(const CString& name, const CString& subFolder);
  CString FindResourceFileIn(const CString& name, const CString& subFolder, const CString& baseFolder);
  BOOL GetResourcesDatPath(CString& path);
  BOOL LoadResourcesDat();

  // --- Formats -------------------------------------------------------------
  BOOL GetNumberFormat(NUMBERFMTW* format);
  BOOL GetCurrencyFormat(CURRENCYFMTW* format);
  CString GetLocaleName() const;

  // --- Placeholders --------------------------------------------------------
  // The expansion with this block's replacement pairs ("{RETURN}", "{TAB}").
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html);
  // The same with the errors recorded on `errors` instead of this shared
  // block (for the template engine and the application seam).
  BOOL ExpandPlaceholdersInto(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html,
                              CVOKErrors& errors);
  const CVOKMapStringToString& GetReplacements() const { return m_replacements; }

 private:
  // The files of the bundle, by name, in the bundle's order.
  using BundleFiles = std::vector<std::pair<CString, CString>>;

  BOOL LoadLinesLocked(const CVOKArrayString& lines) VOK_REQUIRES(m_linesLock);
  // Reads the bundle's files, holding no lock: what a fault leaves unread is
  // missing, what was read before it is kept.
  BOOL ReadResourcesDat(BundleFiles& files);
  BOOL FindCachedFileLocked(const CString& name, CVOKString& out) const VOK_REQUIRES_SHARED(m_lock);
  BOOL ReadFileText(const CString& path, CVOKString& out);

  mLCID m_lcid;
  mUINT m_codePage{28591};
  CVOKArrayString m_resourceLines VOK_GUARDED_BY(m_linesLock);
  CVOKMapDWORDToDWORD m_resourceLinesMap VOK_GUARDED_BY(m_linesLock);
  CVOKArrayString m_resourceFiles VOK_GUARDED_BY(m_lock);
  CVOKMapStringToString m_resourceFilesMap VOK_GUARDED_BY(m_lock);
  CVOKMapStringToString m_replacements;
  CZIBVOKResourceNumberFormat m_numberFormat;
  CZIBVOKResourceCurrencyFormat m_currencyFormat;
  CString m_appFolder;
  BOOL m_appResources = FALSE;
  BOOL m_linesLoaded VOK_GUARDED_BY(m_linesLock) = FALSE;
  // Set while numbered texts are loaded (not empty); they are read under
  // their shared lock, as ClearResourceTexts may empty them.
  std::atomic<bool> m_linesReady{false};
  // The numbered texts: innermost, as a text is asked for under any other
  // lock (while a log line or an error's text is made, while the file cache
  // is emptied), and nothing is taken under it.
  mutable CVOKSharedLock m_linesLock{kVOKLockInnermost, "CZIBVOKResources::m_linesLock"};
  // The file cache (m_resourceFiles, m_resourceFilesMap), held only while
  // the cache is read or changed: files are read and errors made (an error's
  // text may name a resource file) with it given back.
  mutable CVOKSharedLock m_lock{kVOKLockLeaf, "CZIBVOKResources::m_lock"};
  // The two format blocks.
  CVOKLock m_formatLock{kVOKLockTable, "CZIBVOKResources::m_formatLock"};
};

// The resource part of the application seam answered from a resources block:
// the application (and tests) derive from it or install it as it is.
class CVOKResourcesApplication : public IVOKApplication {
 public:
  explicit CVOKResourcesApplication(CZIBVOKResources* resources) : m_resources(resources) {}

  CZIBVOKResources* GetResources() const { return m_resources; }

  UINT GetCodePage() const override;
  CString GetCollationLocaleName() const override;
  BOOL HasResources() const override;
  LCID GetResourcesLocaleID() const override;
  BOOL GetText(DWORD textId, CVOKString& out) const override;
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override;
  BOOL GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out) override;
  BOOL GetNumberFormat(NUMBERFMTW* format) const override;
  BOOL GetCurrencyFormat(CURRENCYFMTW* format) const override;
  void CopyErrorsTo(CVOKObject* errorBlock) const override;
  BOOL GetResourceFileText(const CString& name, CVOKString& out, CVOKObject* errorBlock) override;
  BOOL FormatResourceFile(const CString& name, CVOKObject* source, CVOKString& out, CVOKObject* errorBlock) override;

 private:
  CZIBVOKResources* m_resources;
};
