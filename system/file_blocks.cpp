/*
 * Defines the blocks for files and folders, which publish their members as named data items, and
 * the steps that open a file. A constructor registers members by address, base class first, so
 * that values can be read by name. OpenRead and OpenWrite only build flags; OpenFullPath then
 * reads the path by name and OpenWithRetry opens it, waiting while another process holds the file.
 * The open file lives in the block's interface member, which FileOpen, the retry loop and the
 * destructor share.
 */
#include "system/file_blocks.h"

#include <algorithm>
#include <string>

#include "core/containers/map.h"
#include "core/seams.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "infoblock/lookup.h"
#include "system/file_actions.h"
#include "system/file_system.h"
#include "system/file_tree_actions.h"

// --- File objects -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileObject, CVOKInfoBlock)

CZIBVOKFileObject::CZIBVOKFileObject(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_fullPath, CVOKString(u"FullPath"), kItemSaved);
  // Makes the path the block's identity: Compare asks for the unique key before it looks at the
  // path itself.
  SetUniqueKeyDataItem(&m_fullPath, kItemNotSaved);
  AddDataItem(&m_hyperlink, CVOKString(u"Hyperlink"), kItemNotSaved);
  AddDataItem(&m_uncOnly, CVOKString(u"UNCOnly"), kItemNotSaved);
}

// The return value tells whether the two could be compared, and outcome carries the answer: 1 for
// the same object, 0 for different ones. On failure outcome is left untouched, so test the return
// value first.
BOOL CZIBVOKFileObject::Compare(const CVOKObject* other, int& outcome) const {
  auto* self = const_cast<CZIBVOKFileObject*>(this);
  if (other == nullptr || !other->IsKindOf(RUNTIME_CLASS(CZIBVOKFileObject))) return self->ErrorFail();
  const auto* file = static_cast<const CZIBVOKFileObject*>(other);
  const CVOKObject* key = GetUniqueKey();
  const CVOKObject* otherKey = file->GetUniqueKey();
  if (key != nullptr && otherKey != nullptr && !key->IsEmpty() && !otherKey->IsEmpty()) {
    outcome = AreObjectsEqual(key, otherKey) ? 1 : 0;
    return TRUE;
  }
  // Reached when either side has no key or an empty one. Two blocks without paths are an error
  // here, not equal.
  if (m_fullPath.IsEmpty() || file->m_fullPath.IsEmpty()) return self->ErrorFail();
  outcome = IsEqualTextNoCase(m_fullPath.GetCString(), file->m_fullPath.GetCString()) ? 1 : 0;
  return TRUE;
}

// --- Folders ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileFolder, CZIBVOKFileObject)

CZIBVOKFileFolder::CZIBVOKFileFolder(DWORD classId) : CZIBVOKFileObject(classId) {}

// Only tests that a path is set; whether the folder exists on disk is not checked.
BOOL CZIBVOKFileFolder::IsConfigured() const { return m_fullPath.IsEmpty() ? FALSE : TRUE; }

// --- Files --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFile, CZIBVOKFileObject)

CZIBVOKFile::CZIBVOKFile(DWORD classId) : CZIBVOKFileObject(classId) {
  AddDataItem(&m_scrambleKey, CVOKString(kScrambleKeyName), kItemNotSaved);
  AddDataItem(&m_save, CVOKString(u"Save"), kItemNotSaved);
  AddDataItem(&m_data, CVOKString(u"Data"), kItemNotSaved);
  // The read actions are found by their persisted names, so that a file
  // block works (without reading) before the actions are built.
  SetDataItemClass(&m_data, ClassRegistryFindClass(CString(u"ActionFileRead")));
  AddDataItem(&m_fileVersion, CVOKString(u"FileVersion"), kItemNotSaved);
  SetDataItemClass(&m_fileVersion, ClassRegistryFindClass(CString(u"ActionFileReadVersion")));
  AddDataItem(&m_extensionDefault, CVOKString(u"ExtensionDefault"), kItemNotSaved);
  AddDataItem(&m_size, CVOKString(u"Size"), kItemNotSaved);
  AddDataItem(&m_creationTime, CVOKString(u"CreationTime"), kItemNotSaved);
  AddDataItem(&m_lastModified, CVOKString(u"LastModified"), kItemNotSaved);
  AddDataItem(&m_tempFileDeleteWhenDestroyed, CVOKString(u"TempFileDeleteWhenDestroyed"), kItemNotSaved);
  SetOrAddDataItem(&m_interface, CVOKString(u"Interface"), kItemNotSaved);
}

// Only a block flagged as temporary deletes its file. The interface is cleared first, because
// Windows normally refuses to delete a file that is still held open. Derived parts are already
// destroyed at this point, so virtual calls made on the block during the deletion stop at this
// class.
CZIBVOKFile::~CZIBVOKFile() {
  if (m_tempFileDeleteWhenDestroyed.GetValue() && !m_fullPath.IsEmpty()) {
    m_interface.Clear();
    CVOKFileSystem fileSystem;
    fileSystem.FileDelete(this);
    m_fullPath.Clear();
  }
}

// A file that is already open stays as it is, and the requested mode is then ignored. Otherwise
// the mode must be stored before the action runs, since the action opens the interface in the mode
// it finds there. The action is local, so its errors are moved to this block before it goes out of
// scope.
BOOL CZIBVOKFile::FileOpen(DWORD mode) {
  if (m_interface.GetFile().IsOpen()) return TRUE;
  m_interface.SetOpenMode(mode);
  CZAVOKFileOpen open;
  if (!open.Execute(this)) return ErrorFailFrom(&open);
  return TRUE;
}

// Cuts at the last separator of either kind and always ends the result with a backslash.
// "C:\Data\a.txt" has its last separator at 7, so Left(7) gives "C:\Data" and the result is
// "C:\Data\"; "C:/x/b.txt" gives "C:/x\". A bare name such as "a.txt" gives an empty string.
CString CZIBVOKFile::FolderOfPath(const CString& path) {
  const int separator = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  if (separator < 0) return CString();
  return path.Left(separator) + u"\\";
}

// Drops whatever file the interface held, then works on a copy of the path, which may gain the
// long-path prefix. Only sharing and lock violations are retried; any other error ends the loop at
// once.
BOOL CZIBVOKFile::OpenWithRetry(const CString& path, UINT flags) {
  m_interface.Clear();
  CString openPath = path;
  ApplyLongPathRule(openPath);
  DWORD waited = 0;
  for (;;) {
    if (m_interface.GetFile().Open(openPath, flags)) return TRUE;
    const DWORD error = GetLastError();
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      // Counts the coming wait before testing the limit. If the limit were ten steps, nine
      // refusals would each be followed by a sleep and the tenth would be reported.
      waited += kRetryStepMs;
      if (waited < kRetryLimitMs) {
        Sleep(kRetryStepMs);
        continue;
      }
    }
    return ErrorAddSystem(error, 0);
  }
}

BOOL CZIBVOKFile::OpenFullPath(DWORD context, UINT flags, DWORD openMode) {
  CVOKErrorScope scope(this, CVOKArrayDWORD(context));
  CVOKString path;
  // Read by name and not from m_fullPath, because the stored text can be a reference to another
  // block's path, like the one CZIBVOKResourceFileDataDelimited sets.
  if (!ReadNamedValue(CString(u"FullPath"), &path)) return ErrorPropagate();
  if (path.IsEmpty()) return ErrorFail();
  if (!OpenWithRetry(path.GetCString(), flags)) return ErrorPropagate();
  // Recorded only once the file is open, and after OpenWithRetry has cleared the interface.
  m_interface.SetOpenMode(openMode);
  return TRUE;
}

BOOL CZIBVOKFile::OpenWrite(BOOL binary, BOOL doNotTruncate, BOOL exclusive) {
  UINT flags = CFile::modeCreate | CFile::modeWrite;
  // modeCreate alone empties an existing file. With this flag the content stays, but the position
  // still starts at 0, so a caller that appends must seek to the end first.
  if (doNotTruncate) flags |= CFile::modeNoTruncate;
  if (binary) flags |= CFile::typeBinary;
  if (exclusive) flags |= CFile::shareExclusive;
  return OpenFullPath(kContextWrite, flags, CVOKFile::kOpenModeWrite);
}

// Without modeCreate a missing file is an error, and it is reported without waiting because it is
// no sharing violation.
BOOL CZIBVOKFile::OpenRead(BOOL binary, BOOL exclusive) {
  UINT flags = CFile::modeRead;
  if (binary) flags |= CFile::typeBinary;
  if (exclusive) flags |= CFile::shareExclusive;
  return OpenFullPath(kContextRead, flags, CVOKFile::kOpenModeRead);
}

// --- Text and delimited files ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileText, CZIBVOKFile)

CZIBVOKFileText::CZIBVOKFileText(DWORD classId) : CZIBVOKFile(classId) {
  AddDataItem(&m_text, CVOKString(u"Text"), kItemSaved);
  AddDataItem(&m_encoding, CVOKString(u"Encoding"), kItemSaved);
  m_extensionDefault = CString(u"txt");
}

IMPLEMENT_DYNCREATE(CZIBVOKFileDelimited, CZIBVOKFileText)

CZIBVOKFileDelimited::CZIBVOKFileDelimited() : CZIBVOKFileText(kClassID) { m_encoding.SetValue(kEncodingUTF8); }

IMPLEMENT_DYNCREATE(CZIBVOKDelimitedFile, CZIBVOKFile)

CZIBVOKDelimitedFile::CZIBVOKDelimitedFile(DWORD classId) : CZIBVOKFile(classId) {
  // The parsed columns and rows are not saved with the block; the settings that govern the parsing
  // are.
  AddDataItem(&m_columns, CVOKString(u"Columns"), kItemNotSaved);
  AddDataItem(&m_rows, CVOKString(u"Rows"), kItemNotSaved);
  AddDataItem(&m_delimitCharacters, CVOKString(u"DelimitCharacters"), kItemSaved);
  AddDataItem(&m_commentCharacters, CVOKString(u"CommentCharacters"), kItemSaved);
  AddDataItem(&m_checkForQuotes, CVOKString(u"CheckForQuotes"), kItemSaved);
}

// --- Report files -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKResourceFileData, CZIBVOKFile)

CZIBVOKResourceFileData::CZIBVOKResourceFileData(DWORD classId) : CZIBVOKFile(classId) {
  AddDataItem(&m_resourceFilename, CVOKString(u"ResourceFilename"), kItemNotSaved);
  AddDataItem(&m_resourceFileData, CVOKString(u"ResourceFileData"), kItemNotSaved);
  AddDataItem(&m_resourceTextFormatted, CVOKString(u"ResourceTextFormatted"), kItemNotSaved);
  AddSubBlock(&m_reportColumns, 1);
}

CZIBVOKResourceFileData::~CZIBVOKResourceFileData() {
  // The columns are a member: take them out of the table before they go.
  RemoveSubBlock(&m_reportColumns);
}

// Adds to the map without clearing it, and a later line with the same key replaces the earlier
// value. The first equals sign divides key from value: "ReplaceTextName=Value=1" leaves
// "Name=Value=1", with the sign at 4, so the key is "Name" and the value is the remaining 7
// characters, "Value=1". Lines without the prefix or the sign are skipped, and no spaces are
// trimmed.
BOOL CZIBVOKResourceFileData::GetReplaceTexts(CVOKMapStringToString& replaceTexts) const {
  const CVOKString prefix(u"ReplaceText");
  for (INT i = 0; i < m_resourceFileData.GetCount(); ++i) {
    const CVOKString line = m_resourceFileData.GetAt(i);
    if (!line.StartsWith(prefix, TRUE)) continue;
    const CVOKString rest = line.Mid(prefix.GetLength(), line.GetLength() - prefix.GetLength());
    const int equals = rest.GetCString().Find(u'=');
    if (equals < 0) continue;
    replaceTexts.SetAt(rest.Left(equals).GetCString(),
                       rest.Mid(equals + 1, rest.GetLength() - equals - 1).GetCString());
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKResourceFileDataDisplayEvents, CZIBVOKResourceFileData)

CZIBVOKResourceFileDataDisplayEvents::CZIBVOKResourceFileDataDisplayEvents(DWORD classId)
    : CZIBVOKResourceFileData(classId) {}

IMPLEMENT_DYNCREATE(CZIBVOKResourceFileDataDelimited, CZIBVOKResourceFileData)

static std::u16string ClassIdText(DWORD classId) {
  // Decimal digits are plain ASCII, so widening them one by one gives valid UTF-16.
  const std::string digits = std::to_string(classId);
  return std::u16string(digits.begin(), digits.end());
}

CZIBVOKResourceFileDataDelimited::CZIBVOKResourceFileDataDelimited(DWORD classId) : CZIBVOKResourceFileData(classId) {
  AddSubBlock(&m_delimitedFile, 0);
  // Built from the class ID passed in, so a derived class refers to its own ID. An ID of 42 would
  // give "<%Parent!Class=42.FullPath%>".
  m_delimitedFile.SetFullPath(CString(u"<%Parent!Class=" + ClassIdText(classId) + u".FullPath%>"));
  const CVOKLookup readLookup(RUNTIME_CLASS(CZIBVOKDelimitedFile));
  SetMemberSubBlockLookup(&m_delimitedFile, RUNTIME_CLASS(CZAVOKDelimitedFileRead), &readLookup);
}

CZIBVOKResourceFileDataDelimited::~CZIBVOKResourceFileDataDelimited() {
  // The delimited file is a member: take it out of the table before it goes.
  RemoveSubBlock(&m_delimitedFile);
}

// --- Search parameters --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileSearchParms, CVOKInfoBlock)

CZIBVOKFileSearchParms::CZIBVOKFileSearchParms(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_searchFilename, CVOKString(u"SearchFilename"), kItemSaved);
  AddDataItem(&m_searchExtension, CVOKString(u"SearchExtension"), kItemSaved);
  AddDataItem(&m_fileFolderRoots, CVOKString(u"FileFolderRoots"), kItemSaved);
  AddDataItem(&m_includeSubfolders, CVOKString(u"IncludeSubfolders"), kItemSaved);
}
