// The file conditions and exceptions: extension, words of the name, size,
// creation date, the folders a file lies in, membership of the selected files,
// and newer-than, with their archive-file kinds. A single-file condition given
// an object that is no file block answers FALSE without an error. Before a file
// search runs, the extension, name-words and folder conditions may narrow the
// search's parameters; a condition inside an exception or behind a closed gate
// leaves the search alone, and roots lying below another root are dropped so no
// file is listed twice.
#include "engine/file_conditions.h"

#include <utility>

#include "core/strings/string.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/associated/file_records.h"
#include "infoblock/rules/input.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/files/pst_files.h"

namespace {

// These are kinds of text, not text IDs. The first has a fixed answer in the classes that set it;
// the second is worked out by the GetTextResourceID overrides from the condition's current
// settings.
constexpr DWORD kFileDisplayNameText = 1;
constexpr DWORD kFileDescriptionText = 18;

// Equal exactly, else ignoring case.
bool SamePath(const CString& a, const CString& b) { return a == b || a.CompareNoCase(b) == 0; }

// The search parameters a narrowing hook is offered: the flags start FALSE;
// a condition inside an exception, or whose own gate is closed, leaves the
// search alone (null then, with success).
BOOL NarrowingTarget(CVOKCondition& condition, CVOKObject* object, BOOL* narrowed, BOOL* keepTesting,
                     CZIBVOKFileSearchParms*& search) {
  // The search pointer and both flags are cleared before the first return, so no early exit can
  // leave a stale "narrowed" behind. Callers must tell three outcomes apart: FALSE is a failure,
  // TRUE with a null search means leave the search alone, and TRUE with a search means go on and
  // narrow it.
  search = nullptr;
  if (narrowed != nullptr) *narrowed = FALSE;
  if (keepTesting != nullptr) *keepTesting = FALSE;
  if (condition.IsInException() || !condition.ConditionsCheckBeforeRun()) return TRUE;
  // The class of the object is tested only once the condition is known to take part, so a
  // condition in an exception or behind a closed gate succeeds whatever object it is given.
  search = DYNAMIC_DOWNCAST(CZIBVOKFileSearchParms, object);
  if (search == nullptr) return condition.ErrorFail();
  return TRUE;
}

// Drops the roots that lie below another root: a search through subfolders
// reaches them from there, and would list their files twice.
void DropNestedRoots(CVOKArrayString& roots) {
  // Runs from the last root to the first, so removing one shifts only roots already visited. The
  // inner loop must stop after the removal, because index i then no longer stands for the root
  // being compared.
  for (INT i = roots.GetCount(); i-- > 0;) {
    const CString root = roots.GetAt(i).GetCString();
    for (INT j = 0; j < roots.GetCount(); ++j) {
      const CString other = roots.GetAt(j).GetCString();
      // Roots must end in a backslash here, as the folder condition adds them. "C:\Data\" (8
      // characters) is then a prefix of "C:\Data\Old\" (12), which is dropped, but not of
      // "C:\Database\", which stays. Only a strictly shorter root can displace another, so two
      // equal roots would both survive; EvaluateValue keeps duplicates out before calling this.
      if (j != i && other.GetLength() < root.GetLength() && root.Left(other.GetLength()).CompareNoCase(other) == 0) {
        roots.RemoveAt(i);
        break;
      }
    }
  }
}

// Called only after the search parameters have been written, so a hook that returns earlier still
// reports the search as not narrowed. Either pointer may be null. Each caller here passes TRUE for
// keep, as the search merely preselects.
void SetFlags(BOOL* narrowed, BOOL* keepTesting, BOOL keep) {
  if (narrowed != nullptr) *narrowed = TRUE;
  if (keepTesting != nullptr) *keepTesting = keep;
}

}  // namespace

// --- Extension ----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileExtension, CVOKCondition)

CZCVOKFileExtension::CZCVOKFileExtension(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
  AddDataItem(&m_extensions, CVOKString(u"Extensions"), kItemSaved);
}

// The return value says whether the test could be made; the answer itself goes into result. The
// list is scanned for "*.*" before the object is looked at, which is why that entry holds even for
// an object that is no file. Moving the cast up would lose this.
BOOL CZCVOKFileExtension::Evaluate(CVOKObject* object, BOOL& result) {
  const CString any(u"*.*");
  for (INT i = 0; i < m_extensions.GetCount(); ++i) {
    if (SamePath(m_extensions.GetAt(i).GetCString(), any)) {
      result = TRUE;
      return TRUE;
    }
  }
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return FALSE;
  CVOKString text;
  if (!file->ReadNamedValue(CString(u"Extension"), &text)) return ErrorFailFrom(file);
  result = MatchExtension(text.GetCString());
  return TRUE;
}

// Compares the extension in two forms: for "txt", a listed "txt" or "*.txt" matches, in any case.
// The "*.*" test is repeated here because this method can be called without going through
// Evaluate.
BOOL CZCVOKFileExtension::MatchExtension(const CString& extension) {
  const CString any(u"*.*");
  const CString starred = CString(u"*.") + extension;
  for (INT i = 0; i < m_extensions.GetCount(); ++i) {
    const CString listed = m_extensions.GetAt(i).GetCString();
    if (SamePath(listed, any)) return TRUE;
    // A file without an extension can match only "*.*". Without this skip its starred form would
    // be "*.", and a listed "*." or an empty entry would match it.
    if (extension.IsEmpty()) continue;
    if (SamePath(listed, extension) || SamePath(listed, starred)) return TRUE;
  }
  return FALSE;
}

BOOL CZCVOKFileExtension::EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) {
  CZIBVOKFileSearchParms* search = nullptr;
  if (!NarrowingTarget(*this, object, narrowed, keepTesting, search)) return FALSE;
  if (search == nullptr) return TRUE;
  // An empty list is an error here, although Evaluate simply answers FALSE for it. Several
  // extensions succeed with both flags still FALSE, since the search takes a single extension and
  // picking one would lose files that match the others.
  if (m_extensions.GetCount() == 0) return ErrorFail();
  if (m_extensions.GetCount() > 1) return TRUE;
  CString extension = m_extensions.GetAt(0).GetCString();
  // The star-dot form names the same extension; "*.*" every file.
  if (SamePath(extension, CString(u"*.*"))) {
    extension = CString(u"*");
  } else if (extension.Left(2) == CString(u"*.")) {
    // "*.txt" becomes "txt", while an entry without the star-dot goes to the search as listed. A
    // bare "*." leaves nothing behind and fails at the next test.
    extension = extension.Mid(2);
  }
  if (extension.IsEmpty()) return ErrorFail();
  search->GetSearchExtension() = CVOKString(extension);
  // Wildcards and dots in the listed text are literal to the condition but
  // not to the search, and another condition may narrow the same search:
  // the search only preselects, the condition still decides.
  SetFlags(narrowed, keepTesting, TRUE);
  return TRUE;
}

// --- Name words ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileWordsName, CZCVOKTypeWords)

CZCVOKFileWordsName::CZCVOKFileWordsName(DWORD classId) : CZCVOKTypeWords(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZCVOKFileWordsName::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return FALSE;
  CVOKString name;
  if (!file->ReadNamedValue(CString(u"Name"), &name)) return ErrorFailFrom(file);
  result = MatchText(name, nullptr);
  return TRUE;
}

// Turns the word test into one file name pattern when a single pattern can cover every file the
// condition accepts. In the other cases it succeeds without touching the search, and the condition
// alone does the filtering.
BOOL CZCVOKFileWordsName::EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) {
  CZIBVOKFileSearchParms* search = nullptr;
  if (!NarrowingTarget(*this, object, narrowed, keepTesting, search)) return FALSE;
  if (search == nullptr) return TRUE;
  const DWORD kind = GetMatchStringType();
  // Handled ahead of the match type and the word list because this test needs neither; further
  // down, an empty word list would make the method return without narrowing.
  if (kind == kIsEmpty) {
    search->GetSearchFilename() = CVOKString();
    SetFlags(narrowed, keepTesting, TRUE);
    return TRUE;
  }
  // The negated tests cannot be put as a pattern of names to find, so they leave the search alone.
  // This range must be passed before the check for kinds above kIsNotEmpty, which treats what
  // remains as invalid.
  if (kind >= kNotContains && kind <= kIsNotEmpty) return TRUE;
  // When the words are alternatives, a pattern made from the first would leave out files that
  // match only another word. Because this return comes first, an invalid kind is reported only
  // under kMatchAll.
  if (GetMatchType() != kMatchAll) return TRUE;
  if (kind > kIsNotEmpty) return ErrorFail();
  if (GetWordList().GetCount() == 0) return TRUE;
  // The tests other than "contains" take any word of the list, so one word
  // stands for the list only when it is the only one.
  if (kind != kContains && GetWordList().GetCount() > 1) return TRUE;
  // Only the first word is used. For "contains" with the words "annual" and "report" the search
  // gets "*annual*"; each accepted name contains both words, so none is lost, and "report" is
  // checked later by the condition itself.
  CString pattern = GetWordList().GetAt(0).GetCString();
  const CString star(u"*");
  const bool front = kind == kContains || kind == kEndsWith;
  const bool back = kind == kContains || kind == kBeginsWith;
  // The word "report" gives "*report*" for contains, "report*" for begins with, "*report" for ends
  // with, and stays "report" for equality. A star already at that end is not doubled, so the word
  // "*" remains "*".
  if (front && pattern.Left(1) != star) pattern = star + pattern;
  if (back && pattern.Right(1) != star) pattern += star;
  search->GetSearchFilename() = CVOKString(pattern);
  // The search compares ignoring case and without trimming, and the other
  // words are not in it: the condition still decides.
  SetFlags(narrowed, keepTesting, TRUE);
  return TRUE;
}

// --- Size ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileSize, CZCVOKTypeSize)

CZCVOKFileSize::CZCVOKFileSize(DWORD classId) : CZCVOKTypeSize(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
  SetTextResourceID(kFileDisplayNameText, kTextDisplayName);
  SetWindowTextID(15001485);
}

BOOL CZCVOKFileSize::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return FALSE;
  mSIZE size;
  if (!file->ReadNamedValue(CString(u"Size"), &size)) return ErrorFailFrom(file);
  result = MatchValue(size);
  return TRUE;
}

// Two settings select one of four descriptions: limit type 0 gives 15001312 or 15001313, any other
// limit type 15001314 or 15001315, the first of each pair for units type 0. An unconfigured
// condition has no limit to describe and falls back to its display name.
DWORD CZCVOKFileSize::GetTextResourceID(DWORD textKind) const {
  if (textKind != kFileDescriptionText) return CZCVOKTypeSize::GetTextResourceID(textKind);
  if (!VOKIsConfiguredItem(*this)) return kTextDisplayName;
  if (GetLimitType() == 0) return GetUnitsType() == 0 ? 15001312 : 15001313;
  return GetUnitsType() == 0 ? 15001314 : 15001315;
}

// --- Creation date ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileDateCreated, CZCVOKTypeDate)

CZCVOKFileDateCreated::CZCVOKFileDateCreated(DWORD classId) : CZCVOKTypeDate(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
  // These are defaults for the condition standing alone. CZEVOKFileDateCreated overwrites both in
  // its embedded condition, and CZEVOKPSTFileDateCreated overwrites the option label.
  GetDateTexts().window = 15001487;
  GetDateTexts().optionLabels[0] = 15001338;
}

BOOL CZCVOKFileDateCreated::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return FALSE;
  CVOKTime created;
  if (!file->ReadNamedValue(CString(u"CreationTime"), &created)) return ErrorFailFrom(file);
  // An invalid time cannot be compared meaningfully, so the test fails with result untouched
  // instead of reporting "no match".
  if (!created.IsValid()) return ErrorFail();
  result = MatchValue(created);
  return TRUE;
}

// --- Folders ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileBelongsToFileFolder, CVOKCondition)

CZCVOKFileBelongsToFileFolder::CZCVOKFileBelongsToFileFolder(DWORD classId) : CVOKCondition(classId) {
  AddSubBlock(&m_foldersSelected, 1, CString(u"FoldersSelected"));
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
  AddDataItem(&m_includeSubfolders, CVOKString(u"IncludeSubfolders"), kItemSaved);
  AddDataItem(&m_uncOnly, CVOKString(u"UNCOnly"), kItemNotSaved);
  SetTextResourceID(kFileDisplayNameText, kTextDisplayName);
}

CZCVOKFileBelongsToFileFolder::~CZCVOKFileBelongsToFileFolder() {
  // The list is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_foldersSelected);
}

BOOL CZCVOKFileBelongsToFileFolder::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return FALSE;
  CVOKString text;
  if (!file->ReadNamedValue(CString(u"Path"), &text)) return ErrorFailFrom(file);
  if (text.IsEmpty()) return ErrorFail();
  // Both sides are compared with a trailing backslash, so a selected "C:\Data" covers
  // "C:\Data\Old" but not "C:\Database". The prefix test also accepts the selected folder itself,
  // as equal strings are prefixes of each other.
  const CString folder = VOKWithTrailingBackslash(text.GetCString());
  const BOOL subfolders = m_includeSubfolders.GetValue();
  for (INT i = 0; i < m_foldersSelected.GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, m_foldersSelected.GetAt(i));
    // A record of the wrong class or without a path fails the whole test instead of being skipped.
    // Records are checked in list order and the first match ends the loop, so a bad record behind
    // a match is not noticed.
    if (record == nullptr) return ErrorFail();
    if (record->m_fullPath.IsEmpty()) return ErrorFailNullObject();
    const CString selected = VOKWithTrailingBackslash(record->m_fullPath.GetCString());
    const bool match =
        subfolders ? folder.Left(selected.GetLength()).CompareNoCase(selected) == 0 : SamePath(folder, selected);
    if (match) {
      result = TRUE;
      return TRUE;
    }
  }
  result = FALSE;
  return TRUE;
}

BOOL CZCVOKFileBelongsToFileFolder::EvaluateValue(CVOKObject* object, BOOL* narrowed, BOOL* keepTesting) {
  CZIBVOKFileSearchParms* search = nullptr;
  if (!NarrowingTarget(*this, object, narrowed, keepTesting, search)) return FALSE;
  if (search == nullptr) return TRUE;
  for (INT i = 0; i < m_foldersSelected.GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, m_foldersSelected.GetAt(i));
    if (record == nullptr) return ErrorFail();
    if (record->m_fullPath.IsEmpty()) return ErrorFailNullObject();
    const CString root = VOKWithTrailingBackslash(record->m_fullPath.GetCString());
    record->m_fullPath = CVOKString(root);
    // A root searched twice would list its files twice.
    CVOKArrayString& roots = search->GetFileFolderRoots();
    // The search may already hold roots from another condition, so the whole list is checked and
    // not just the folders added here. DropNestedRoots would not catch an equal root, since it
    // removes only roots longer than the one covering them.
    bool listed = false;
    for (INT j = 0; j < roots.GetCount() && !listed; ++j) listed = SamePath(roots.GetAt(j).GetCString(), root);
    if (!listed) roots.Add(root);
  }
  search->SetIncludeSubfolders(m_includeSubfolders.GetValue());
  // Done after all folders are in, so a parent added later still displaces its subfolder. Without
  // subfolders the nested roots must stay: the search would not reach "C:\Data\Old\" from
  // "C:\Data\".
  if (search->GetIncludeSubfolders()) DropNestedRoots(search->GetFileFolderRoots());
  // The roots of several folder conditions add up while each condition
  // must hold: the condition still decides.
  SetFlags(narrowed, keepTesting, TRUE);
  return TRUE;
}

DWORD CZCVOKFileBelongsToFileFolder::GetTextResourceID(DWORD textKind) const {
  if (textKind != kFileDescriptionText) return CVOKCondition::GetTextResourceID(textKind);
  return VOKTextByCount(m_foldersSelected.GetCount(), 15001342, 15001343, 15001344, 15001345);
}

// --- Selected files -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileSpecific, CVOKCondition)

CZCVOKFileSpecific::CZCVOKFileSpecific(DWORD classId) : CVOKCondition(classId) {
  // Derived constructors run after this one and swap in their own kind of list through
  // ReplaceFilesSelected, so this plain list lasts only in objects that do not replace it.
  ReplaceFilesSelected(std::make_unique<CZIBVOKFilesAssociated>());
}

CZCVOKFileSpecific::~CZCVOKFileSpecific() {
  // The sub-block table is given a plain pointer while m_filesSelected owns the list. The entry
  // has to go first, because members are destroyed before the base class that keeps the table.
  if (m_filesSelected != nullptr) RemoveSubBlock(m_filesSelected.get());
}

// The order matters: the old list leaves the sub-block table before the assignment destroys it, so
// the table never points at a deleted list. The new list is registered under the same name, and a
// null list leaves the condition with no such sub-block.
void CZCVOKFileSpecific::ReplaceFilesSelected(std::unique_ptr<CZIBVOKFilesAssociated> list) {
  if (m_filesSelected != nullptr) RemoveSubBlockByName(CString(u"FilesSelected"));
  m_filesSelected = std::move(list);
  if (m_filesSelected != nullptr) AddSubBlock(m_filesSelected.get(), 1, CString(u"FilesSelected"));
}

CZIBVOKFilesAssociated* CZCVOKFileSpecific::GetFilesSelected() const { return m_filesSelected.get(); }

BOOL CZCVOKFileSpecific::Evaluate(CVOKObject* object, BOOL& result) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  // Unlike the extension, name, size, date and folder tests, this one reports an error for an
  // object that is no file. It does the same for a file without a path, which could not be
  // compared with the records.
  if (file == nullptr || file->IsPathEmpty() || m_filesSelected == nullptr) return ErrorFail();
  const CString key = file->GetFullPath().GetCString();
  result = FALSE;
  for (INT i = 0; i < m_filesSelected->GetCount() && !result; ++i) {
    const auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileObjectAssociated, m_filesSelected->GetAt(i));
    // Records of another class or without a path are passed over here, whereas the folder
    // condition fails on them. An empty selection therefore succeeds with the answer FALSE.
    if (record != nullptr && !record->m_fullPath.IsEmpty() && SamePath(record->m_fullPath.GetCString(), key)) {
      result = TRUE;
    }
  }
  return TRUE;
}

BOOL CZCVOKFileSpecific::IsConfigured() const {
  return m_filesSelected != nullptr && m_filesSelected->GetCount() > 0 ? TRUE : FALSE;
}

BOOL CZCVOKFileSpecific::EvaluateAssociated(CVOKObject* target) {
  auto* list = DYNAMIC_DOWNCAST(CVOKInfoBlocksAssociated, target);
  // The target must start empty so that it ends up holding this selection alone, not a mixture
  // with earlier records.
  if (list == nullptr || list->GetCount() != 0 || m_filesSelected == nullptr) return ErrorFail();
  if (!list->AppendFrom(m_filesSelected.get(), nullptr)) return ErrorFailFrom(list);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZCVOKPSTFileSpecific, CZCVOKFileSpecific)

CZCVOKPSTFileSpecific::CZCVOKPSTFileSpecific(DWORD classId) : CZCVOKFileSpecific(classId) {
  ReplaceFilesSelected(std::make_unique<CZIBVOKPSTFilesAssociated>());
  SetTextResourceID(kFileDisplayNameText, 15000755);
}

DWORD CZCVOKPSTFileSpecific::GetTextResourceID(DWORD textKind) const {
  if (textKind != kFileDescriptionText) return CZCVOKFileSpecific::GetTextResourceID(textKind);
  const CZIBVOKFilesAssociated* list = GetFilesSelected();
  if (list == nullptr) return 0;
  return VOKTextByCount(list->GetCount(), 15000746, 15000747, 15000748, 15000781);
}

IMPLEMENT_DYNCREATE(CZCVOKPSTFileSpecificActive, CZCVOKPSTFileSpecific)

CZCVOKPSTFileSpecificActive::CZCVOKPSTFileSpecificActive(DWORD classId) : CZCVOKPSTFileSpecific(classId) {
  // By now the base constructors have installed two other lists in turn; this call destroys the
  // second and leaves the active-files list under "FilesSelected".
  ReplaceFilesSelected(std::make_unique<CZIBVOKPSTFilesActiveAssociated>());
  // The lookup text is fixed here and its item is not saved, so a change to it must be made in
  // this constructor.
  m_lookupServerActivePSTFiles.ParseText(CString(u"Parent!Class=Server.PSTFilesActive"));
  AddDataItem(&m_lookupServerActivePSTFiles, CVOKString(u"LookupServerActivePSTFiles"), kItemNotSaved);
}

// --- PST-file kinds -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKPSTFileWordsName, CZCVOKFileWordsName)

CZCVOKPSTFileWordsName::CZCVOKPSTFileWordsName(DWORD classId) : CZCVOKFileWordsName(classId) {
  // Runs after the base constructor has named CZIBVOKFile as the input class. The inherited
  // Evaluate still casts only to CZIBVOKFile, so it does not itself check that the file is a PST
  // file.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile));
  SetTextResourceID(kFileDisplayNameText, 15001349);
}

IMPLEMENT_DYNCREATE(CZCVOKPSTFileSize, CZCVOKFileSize)

CZCVOKPSTFileSize::CZCVOKPSTFileSize(DWORD classId) : CZCVOKFileSize(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile));
  SetTextResourceID(kFileDisplayNameText, 15001348);
}

IMPLEMENT_DYNCREATE(CZCVOKPSTFileDateCreated, CZCVOKFileDateCreated)

CZCVOKPSTFileDateCreated::CZCVOKPSTFileDateCreated(DWORD classId) : CZCVOKFileDateCreated(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile));
}

DWORD CZCVOKPSTFileDateCreated::GetTextResourceID(DWORD textKind) const {
  // This kind answers its display name through the override, where the other PST kinds set theirs
  // in the constructor. A change to the way fixed texts are stored has to cover both.
  if (textKind == kFileDisplayNameText) return kTextDisplayName;
  return CZCVOKFileDateCreated::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZCVOKPSTFileBelongsToFileFolder, CZCVOKFileBelongsToFileFolder)

CZCVOKPSTFileBelongsToFileFolder::CZCVOKPSTFileBelongsToFileFolder(DWORD classId)
    : CZCVOKFileBelongsToFileFolder(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKPSTFile));
  SetTextResourceID(kFileDisplayNameText, 15001346);
}

// --- Newer --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKFileIsNewer, CVOKCondition)

CZCVOKFileIsNewer::CZCVOKFileIsNewer(DWORD classId) : CVOKCondition(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

// Settles existence first and reads times only when both files are there. A missing source is
// tested before a missing destination, so a pair in which neither exists answers FALSE.
BOOL CZCVOKFileIsNewer::Evaluate(CVOKObject* object, BOOL& result) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource());
  auto* destination = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return ErrorFail();
  CZCVOKFileExists exists;
  BOOL present = FALSE;
  // One local condition serves both files, and present is overwritten by the second call. Its
  // error has to be taken over before returning, as the object ends with this method.
  if (!exists.Evaluate(source, present)) return ErrorFailFrom(&exists);
  if (!present) {
    result = FALSE;
    return TRUE;
  }
  if (!exists.Evaluate(destination, present)) return ErrorFailFrom(&exists);
  if (!present) {
    result = TRUE;
    return TRUE;
  }
  CVOKFileSystem files;
  CVOKTime sourceTime;
  CVOKTime destinationTime;
  if (!files.FileGetLastModified(source, sourceTime) || !files.FileGetLastModified(destination, destinationTime)) {
    return ErrorFailFrom(&files);
  }
  if (!sourceTime.IsValid() || !destinationTime.IsValid()) return ErrorFail();
  // Strictly later: two files written at the same moment answer FALSE, so an up-to-date copy does
  // not count as older than its source.
  result = sourceTime.GetDate() > destinationTime.GetDate() ? TRUE : FALSE;
  return TRUE;
}

// --- Exceptions ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZEVOKFileExists, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKFileFolderExists, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKFileBelongsToFileFolder, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKPSTFileSpecific, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKPSTFileSpecificActive, CVOKException)
IMPLEMENT_DYNCREATE(CZEVOKPSTFileBelongsToFileFolder, CVOKException)

// The editor of the size exception shows its own window.
IMPLEMENT_DYNCREATE(CZEVOKFileSize, CVOKException)
CZEVOKFileSize::CZEVOKFileSize() { GetEmbeddedCondition().SetWindowTextID(15001486); }

IMPLEMENT_DYNCREATE(CZEVOKFileDateCreated, CVOKException)
CZEVOKFileDateCreated::CZEVOKFileDateCreated() {
  // The embedded condition is fully built before this body runs, so these IDs replace the ones its
  // own constructor set. They belong in the default constructor because IMPLEMENT_DYNCREATE
  // creates objects through it.
  GetEmbeddedCondition().GetDateTexts().window = 15001488;
  GetEmbeddedCondition().GetDateTexts().optionLabels[0] = 15001339;
}

// The PST exceptions title their condition's editor with texts of their own.
IMPLEMENT_DYNCREATE(CZEVOKPSTFileWordsName, CVOKException)
CZEVOKPSTFileWordsName::CZEVOKPSTFileWordsName() { GetEmbeddedCondition().SetEditorTitleTextID(15001383); }

IMPLEMENT_DYNCREATE(CZEVOKPSTFileSize, CVOKException)
CZEVOKPSTFileSize::CZEVOKPSTFileSize() { GetEmbeddedCondition().SetEditorTitleTextID(15001379); }

IMPLEMENT_DYNCREATE(CZEVOKPSTFileDateCreated, CVOKException)
CZEVOKPSTFileDateCreated::CZEVOKPSTFileDateCreated() {
  GetEmbeddedCondition().SetEditorTitleTextID(15001340);
  GetEmbeddedCondition().GetDateTexts().optionLabels[0] = 15001339;
}
