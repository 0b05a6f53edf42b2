// File and folder info blocks: every file or folder the system touches is an
// info block whose "FullPath" is also its unique key. A file block adds its
// content, version, size, times, its open file and whether it is a temporary
// file to delete; text files add their text and encoding, delimited files their
// table. Values that follow from the path are answered from the path as it is
// (already expanded or literal) and never expanded again, so a file name taken
// from outside cannot inject placeholders.
#include "config/files/file_blocks.h"

#include <algorithm>
#include <atomic>
#include <string>

#include "core/containers/map.h"
#include "core/containers/ptr.h"
#include "core/strings/no_case.h"
#include "core/strings/resource.h"
#include "core/strings/unicode_or_ascii.h"
#include "infoblock/block/names.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/storage/config_road.h"
#include "config/files/file_actions.h"
#include "config/files/file_tree_actions.h"
#include "config/filesystem/file_system.h"
#include "config/seams.h"
#include "infoblock/block/block_values.h"

// --- File objects -------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileObject, CVOKInfoBlock)

CZIBVOKFileObject::CZIBVOKFileObject(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_fullPath, CVOKString(u"FullPath"), kItemSaved);
  // The key is the same object as the path item, not a copy, so a changed path changes the key
  // too. UsePathObject has to keep the two together when it swaps the object.
  SetUniqueKeyDataItem(&m_fullPath, kItemNotSaved);
  AddDataItem(&m_hyperlink, CVOKString(u"Hyperlink"), kItemNotSaved);
  AddDataItem(&m_uncOnly, CVOKString(u"UNCOnly"), kItemNotSaved);
}

// The outcome is 1 for equal and 0 for different, not an order. The return value only says whether
// a comparison was possible.
BOOL CZIBVOKFileObject::Compare(const CVOKObject* other, int& outcome) const {
  auto* self = const_cast<CZIBVOKFileObject*>(this);
  if (other == nullptr || !other->IsKindOf(RUNTIME_CLASS(CZIBVOKFileObject))) return self->ErrorFail();
  const auto* file = static_cast<const CZIBVOKFileObject*>(other);
  const CVOKObject* key = GetUniqueKey();
  const CVOKObject* otherKey = file->GetUniqueKey();
  // The unique keys decide when both are filled, so a block whose key is not its path is compared
  // by that key. Otherwise the paths are compared ignoring case, and an empty path on either side
  // is an error, not a difference.
  if (key != nullptr && otherKey != nullptr && !key->IsEmpty() && !otherKey->IsEmpty()) {
    outcome = AreObjectsEqual(key, otherKey) ? 1 : 0;
    return TRUE;
  }
  if (GetFullPath().IsEmpty() || file->GetFullPath().IsEmpty()) return self->ErrorFail();
  outcome = IsEqualTextNoCase(GetFullPath().GetCString(), file->GetFullPath().GetCString()) ? 1 : 0;
  return TRUE;
}

namespace {

// The count of "\" in the text from the index on.
int CountBackslashes(const CString& text, int from) {
  int count = 0;
  for (int i = from; i < text.GetLength(); ++i) {
    if (text[i] == u'\\') ++count;
  }
  return count;
}

// Answers of values that follow from the path: the path is expanded already
// (or literal), so the answer is never expanded again.
BOOL AnswerText(CVOKPtrAutoDeleteObject& holder, const CString& text) {
  const CVOKStringLiteral value{text};
  holder.SetFrom(&value);
  return TRUE;
}

BOOL AnswerFlag(CVOKPtrAutoDeleteObject& holder, BOOL flag) {
  const mBOOL value{flag};
  holder.SetFrom(&value);
  return TRUE;
}

}  // namespace

void CZIBVOKFileObject::UsePathObject(CVOKString* path) {
  if (path == m_path) return;
  const CZZVOKInfoBlockDataItemInfo* key = FindDataItem(CString(u"UniqueKey"));
  // Whether the key is the path must be found out before m_path changes, because the test compares
  // with the old object. A block with a different key keeps it.
  const bool keyIsPath = key != nullptr && key->GetValueObject() == m_path;
  m_path = path;
  ReplaceDataItem(path, CVOKString(u"FullPath"), kItemSaved);
  if (keyIsPath) SetUniqueKeyDataItem(path, kItemNotSaved);
}

void CZIBVOKFileObject::SetFullPath(const CString& path) {
  m_fullPath = path;
  m_literalFullPath = path;
  // Both members receive the text, but the literal one becomes the data item, which is what makes
  // ReadComputedPath return it without expansion.
  UsePathObject(&m_literalFullPath);
}

void CZIBVOKFileObject::SetFullPathConfigured(const CString& path) {
  m_fullPath = path;
  // The path may hold placeholders here, which are expanded at each read. The literal member keeps
  // its old text but is no longer the one in use.
  UsePathObject(&m_fullPath);
}

BOOL CZIBVOKFileObject::SetDataItemValue(const CString& name, const CVOKObject* value) {
  if (!VOKIsSameName(name, u"FullPath")) return CVOKInfoBlock::SetDataItemValue(name, value);
  // The type of the value decides how the path is treated later: a literal stays literal, and
  // other values go to the expandable member.
  if (value != nullptr && value->IsKindOf(RUNTIME_CLASS(CVOKStringLiteral))) {
    SetFullPath(static_cast<const CVOKString*>(value)->GetCString());
    return TRUE;
  }
  // The switch has to come before the base call, so that the value is written to the expandable
  // member and not to the literal one that may still be registered.
  UsePathObject(&m_fullPath);
  return CVOKInfoBlock::SetDataItemValue(name, value);
}

// Gives the path in its final form for the values derived from it. On failure before the last
// step, path may be untouched, so callers must check the result.
BOOL CZIBVOKFileObject::ReadComputedPath(CString& path) {
  const CVOKString& stored = GetFullPath();
  if (IsFullPathLiteral()) {
    path = stored.GetCString();
    return TRUE;
  }
  // A resource path with "^" stands for a file name with dots: "<%Resource=help^html%>" is reduced
  // to "help^html" and looked up as "help.html". Without "^" the text goes on to the ordinary
  // expansion below.
  if (stored.StartsWith(CVOKString(u"<%Resource="), TRUE) && stored.GetCString().Find(u'^') >= 0) {
    CVOKString key = stored;
    key.RemovePrefix(CVOKString(u"<%Resource="));
    key.RemoveSuffix(CVOKString(u"%>"));
    CString text = key.GetCString();
    text.Replace(u'^', u'.');
    if (GetAppResources() == nullptr) return ErrorFail();
    const auto finder = SystemHooks().resourceFilePath;
    path = finder != nullptr ? finder(text) : CString();
    // A finder that is not set and a finder that finds nothing both leave the path empty and end
    // in the same error.
    if (path.IsEmpty()) return ErrorFailEmpty();
    return TRUE;
  }
  // The stored path, its placeholders expanded against the block (a read
  // through the named values would ask this computed value again).
  if (!VOKIsExpandableText(&stored)) {
    path = stored.GetCString();
    return TRUE;
  }
  IVOKApplication* app = GetAppResources();
  CVOKString expanded;
  if (app == nullptr || !app->ExpandPlaceholders(stored, this, expanded, FALSE)) return ErrorFail();
  path = expanded.GetCString();
  return TRUE;
}

BOOL CZIBVOKFileObject::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"Hyperlink")) {
    CVOKString link = m_hyperlink;
    if (link.StartsWith(CVOKString(u"file://"), TRUE)) link.Replace(CVOKString(u" "), FALSE, CVOKString(u"%20"), FALSE);
    return AnswerText(holder, link.GetCString());
  }
  const BOOL fullPath = VOKIsSameName(name, u"FullPath");
  const BOOL isUnc = VOKIsSameName(name, u"IsUNC");
  const BOOL isRoot = VOKIsSameName(name, u"IsRoot");
  const BOOL parent = VOKIsSameName(name, u"FolderPathParent");
  if (!fullPath && !isUnc && !isRoot && !parent) return CVOKInfoBlock::GetComputedValue(name, holder);
  CString path;
  if (!ReadComputedPath(path)) return FALSE;
  if (fullPath) return AnswerText(holder, path);
  // The length is tested first, so the two characters are read only when they exist.
  if (isUnc) return AnswerFlag(holder, path.GetLength() >= 2 && path[0] == u'\\' && path[1] == u'\\');
  // Counting starts at index 2 to skip the leading pair of a UNC path. "\\srv\share\" is trimmed
  // to "\\srv\share" with one backslash left to count, so it is a root; "\\srv\share\docs" has two
  // and is not.
  if (isRoot) return AnswerFlag(holder, CountBackslashes(VOKWithoutTrailingBackslash(path), 2) < 2);
  if (path.IsEmpty()) return AnswerText(holder, CString());
  const CString trimmed = VOKWithoutTrailingBackslash(path);
  // This is the same limit as for "IsRoot", so a root has no parent. "\\srv\share\docs" passes it
  // with two and answers "\\srv\share\", with the final backslash put back.
  if (CountBackslashes(trimmed, 2) <= 1) return AnswerText(holder, CString());
  return AnswerText(holder, trimmed.Left(trimmed.ReverseFind(u'\\')) + u"\\");
}

// --- Folders ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileFolder, CZIBVOKFileObject)

CZIBVOKFileFolder::CZIBVOKFileFolder(DWORD classId) : CZIBVOKFileObject(classId) {}

BOOL CZIBVOKFileFolder::IsConfigured() const { return GetFullPath().IsEmpty() ? FALSE : TRUE; }

// Reading "FullPath" or "Path" can change the block: if the final backslash is missing, it is also
// added to the stored path. The other names only read.
BOOL CZIBVOKFileFolder::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  const BOOL withBackslash = VOKIsSameName(name, u"FullPath") || VOKIsSameName(name, u"Path");
  const BOOL named = VOKIsSameName(name, u"Name");
  const BOOL display = VOKIsSameName(name, u"DisplayName");
  if (!withBackslash && !named && !display) return CZIBVOKFileObject::GetComputedValue(name, holder);
  CString path;
  if (!ReadComputedPath(path)) return FALSE;
  if (withBackslash) {
    if (path.IsEmpty() || path[path.GetLength() - 1] != u'\\') {
      path += u"\\";
      // An empty stored path is left empty, because IsConfigured uses exactly that to tell an
      // unset folder.
      if (!GetFullPath().IsEmpty()) {
        // The backslash is added to the stored text, not to the expanded path, so placeholders
        // remain in the block and can still be expanded later.
        const CString withBackslash = GetFullPath().GetCString() + u"\\";
        if (IsFullPathLiteral()) {
          // A literal path goes through SetFullPath so that both path members stay equal; a
          // configured one changes only the expandable member.
          SetFullPath(withBackslash);
        } else {
          m_fullPath = withBackslash;
        }
      }
    }
    return AnswerText(holder, path);
  }
  const CString trimmed = VOKWithoutTrailingBackslash(path);
  const int last = trimmed.ReverseFind(u'\\');
  // "C:\Data\Help\" is trimmed and gives "Help". A path without a separator after its first
  // character, such as "C:", is its own name.
  if (named) return AnswerText(holder, last > 0 ? trimmed.Mid(last + 1) : trimmed);
  if (last > 0) {
    const CVOKStringResource text(kTextFolderDisplayName);
    holder.SetFrom(&text);
    return TRUE;
  }
  return AnswerText(holder, trimmed);
}

BOOL CZIBVOKFileFolder::IsShareRootPath() {
  CString path;
  if (!ReadComputedPath(path)) return FALSE;
  return CountBackslashes(path, 0) == 3 ? TRUE : FALSE;
}

// --- Files --------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFile, CZIBVOKFileObject)

CZIBVOKFile::CZIBVOKFile(DWORD classId) : CZIBVOKFileObject(classId) {
  // None of these items is saved. Size and times are filled on demand by GetComputedValue, and
  // content and version are tied to read actions through their item classes.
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

DWORD CZIBVOKFile::GetFileHandle() const { return m_interface.GetOpenMode(); }

// While this runs, the parts of a derived class are already destroyed and virtual calls reach the
// versions of CZIBVOKFile, so the deletion must not depend on a derived class.
CZIBVOKFile::~CZIBVOKFile() {
  if (m_tempFileDeleteWhenDestroyed.GetValue() && !GetFullPath().IsEmpty()) {
    // The open file is let go first, since Windows normally refuses to delete a file that is still
    // open. The result of the deletion is not checked, as a destructor has no caller to report to.
    m_interface.Clear();
    CVOKFileSystem fileSystem;
    fileSystem.FileDelete(this);
    m_fullPath.Clear();
  }
}

BOOL CZIBVOKFile::FileOpen(DWORD mode) {
  // A file that is already open is accepted in whatever mode it was opened, and the requested mode
  // is then ignored.
  if (m_interface.GetFile().IsOpen()) return TRUE;
  // The mode is stored before the action runs, because the action receives nothing but this block.
  m_interface.SetOpenMode(mode);
  CZAVOKFileOpen open;
  if (!open.Execute(this)) return ErrorFailFrom(&open);
  return TRUE;
}

CString CZIBVOKFile::NameOfPath(const CString& path) {
  // Both kinds of separator count, and the later one wins: in "C:\a/b.txt" they are at 2 and 4, so
  // the name starts at 5. Without a separator both searches give -1 and the whole text is the
  // name.
  return path.Mid(std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/')) + 1);
}

BOOL CZIBVOKFile::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"DisplayName")) {
    const CVOKStringResource text(kTextFileDisplayName);
    holder.SetFrom(&text);
    return TRUE;
  }
  if (VOKIsSameName(name, u"HyperlinkPath")) {
    CVOKPtrAutoDeleteObject link;
    // The base class is called directly to get the link, so its spaces are already escaped when
    // the folder part is cut off.
    if (!CZIBVOKFileObject::GetComputedValue(CString(u"Hyperlink"), link)) return FALSE;
    const auto* text = DYNAMIC_DOWNCAST(CVOKString, link.GetObject());
    return AnswerText(holder, FolderOfPath(text != nullptr ? text->GetCString() : CString()));
  }
  const BOOL lastModified = VOKIsSameName(name, u"LastModified");
  const BOOL creation = VOKIsSameName(name, u"CreationTime");
  if (lastModified || creation) {
    CVOKTime& time = lastModified ? m_lastModified : m_creationTime;
    // A time is read from disk only while the member is not valid. After that the remembered time
    // is answered, even if the file changes meanwhile.
    if (!time.IsValid()) {
      CVOKFileSystem fileSystem;
      CVOKTime read;
      const BOOL ok =
          lastModified ? fileSystem.FileGetLastModified(this, read) : fileSystem.FileGetCreationTime(this, read);
      if (!ok) return ErrorFailFrom(&fileSystem);
      // Assigned only after a successful read, so a failed one leaves the member unset and the
      // next request tries again.
      time = read;
    }
    holder.SetFrom(&time);
    return TRUE;
  }
  if (VOKIsSameName(name, u"Size")) {
    // Zero doubles as "not read yet". The size of an empty file is therefore asked from the file
    // system each time, while another size is remembered.
    if (m_size.GetValue() == 0) {
      CVOKFileSystem fileSystem;
      mSIZE read;
      if (!fileSystem.FileGetSize(this, read)) {
        // A missing file reads without an error of its own.
        if (fileSystem.GetErrorCount() == 0) return ErrorAddSystem(GetLastError(), 0);
        return ErrorFailFrom(&fileSystem);
      }
      m_size = read;
    }
    holder.SetFrom(&m_size);
    return TRUE;
  }
  const BOOL fullName = VOKIsSameName(name, u"FullName");
  const BOOL plainName = VOKIsSameName(name, u"Name");
  const BOOL extension = VOKIsSameName(name, u"Extension");
  const BOOL folder = VOKIsSameName(name, u"Path");
  if (!fullName && !plainName && !extension && !folder) return CZIBVOKFileObject::GetComputedValue(name, holder);
  CString path;
  if (!ReadComputedPath(path)) return FALSE;
  if (folder) return AnswerText(holder, FolderOfPath(path));
  const CString last = NameOfPath(path);
  if (fullName) return AnswerText(holder, last);
  // The dot is searched in the last part only, so a dot in a folder name does no harm.
  // "C:\v1.0\report.v2.txt" gives the name "report.v2" and the extension "txt"; without a dot the
  // extension is empty.
  const int dot = last.ReverseFind(u'.');
  if (plainName) return AnswerText(holder, dot >= 0 ? last.Left(dot) : last);
  return AnswerText(holder, dot >= 0 ? last.Mid(dot + 1) : CString());
}

CString CZIBVOKFile::FolderOfPath(const CString& path) {
  const int separator = std::max(path.ReverseFind(u'\\'), path.ReverseFind(u'/'));
  if (separator < 0) return CString();
  // The result ends in a backslash whichever separator was found: "C:/a/b.txt" becomes "C:/a\". A
  // path without a separator has no folder and gives an empty text.
  return path.Left(separator) + u"\\";
}

BOOL CZIBVOKFile::OpenWithRetry(const CString& path, UINT flags) {
  // The block holds one open file, so an earlier one is let go before the new attempt, and it
  // stays gone if that attempt fails.
  m_interface.Clear();
  // Windows reads a path up to the first null character. A text with one inside would open the
  // shorter path before it, so it is refused as an invalid name.
  if (path.view().find(u'\0') != std::u16string_view::npos) return ErrorAddSystem(ERROR_INVALID_NAME, 0);
  // The long-path rule changes a copy, so the path in the block stays as it was given.
  CString openPath = path;
  ApplyLongPathRule(openPath);
  DWORD waited = 0;
  for (;;) {
    if (m_interface.GetFile().Open(openPath, flags)) return TRUE;
    // The error code is taken at once, before another system call can replace it.
    const DWORD error = GetLastError();
    // Only these two errors can pass by themselves when another process lets go of the file; other
    // errors end the attempt immediately.
    if (error == ERROR_SHARING_VIOLATION || error == ERROR_LOCK_VIOLATION) {
      waited += kRetryStepMs;
      // The limit is checked before sleeping. With a step of 100 and a limit of 300, for example,
      // the file is tried three times with two waits between them. The calling thread is blocked
      // during the waits.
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
  // The path is read as a named value and not from the member, so that placeholders are expanded
  // before the file is opened.
  if (!ReadNamedValue(CString(u"FullPath"), &path)) return ErrorPropagate();
  if (path.IsEmpty()) return ErrorFail();
  if (!OpenWithRetry(path.GetCString(), flags)) return ErrorPropagate();
  // The mode is recorded only after the file is open, so a failed attempt does not leave the new
  // mode behind.
  m_interface.SetOpenMode(openMode);
  return TRUE;
}

BOOL CZIBVOKFile::OpenWrite(BOOL binary, BOOL doNotTruncate, BOOL exclusive) {
  // modeCreate makes a missing file and empties an existing one. modeNoTruncate keeps the old
  // content, so leaving doNotTruncate FALSE discards what the file held.
  UINT flags = CFile::modeCreate | CFile::modeWrite;
  if (doNotTruncate) flags |= CFile::modeNoTruncate;
  if (binary) flags |= CFile::typeBinary;
  if (exclusive) flags |= CFile::shareExclusive;
  return OpenFullPath(kContextWrite, flags, CVOKFile::kOpenModeWrite);
}

BOOL CZIBVOKFile::OpenRead(BOOL binary, BOOL exclusive) {
  // Without modeCreate a missing file is an error here and is not created.
  UINT flags = CFile::modeRead;
  if (binary) flags |= CFile::typeBinary;
  if (exclusive) flags |= CFile::shareExclusive;
  return OpenFullPath(kContextRead, flags, CVOKFile::kOpenModeRead);
}

// --- Text and delimited files ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileText, CZIBVOKFile)

CZIBVOKFileText::CZIBVOKFileText(DWORD classId) : CZIBVOKFile(classId) {
  // Text and encoding are saved with the block, unlike the raw content of the base class, which is
  // derived from the text or read from the file.
  AddDataItem(&m_text, CVOKString(u"Text"), kItemSaved);
  AddDataItem(&m_encoding, CVOKString(u"Encoding"), kItemSaved);
  m_extensionDefault = CString(u"txt");
}

BOOL CZIBVOKFileText::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"Data")) {
    // The bytes are built only while there are none. Data that is already present is answered as
    // it is, even if the text was changed afterwards.
    if (m_data.IsEmpty()) {
      const CString& text = m_text.GetCString();
      m_data.SetSize(0);
      for (int i = 0; i < text.GetLength(); ++i) {
        // Each UTF-16 unit is written with its low byte first, so "A" (0x0041) becomes 41 00. The
        // two zero bytes after the loop are the closing null character.
        m_data.AddByte(static_cast<BYTE>(text[i] & 0xFF));
        m_data.AddByte(static_cast<BYTE>(text[i] >> 8));
      }
      m_data.AddByte(0);
      m_data.AddByte(0);
    }
    holder.SetFrom(&m_data);
    return TRUE;
  }
  if (VOKIsSameName(name, u"Text")) {
    // The opposite direction: an empty text is filled from the data. The member is set only after
    // both conversions succeed, so a failure leaves it empty and a later request tries again.
    if (m_text.IsEmpty()) {
      CVOKObject* data = nullptr;
      if (!VOKGetDataItemObject(*this, CString(u"Data"), data) || data == nullptr) return ErrorPropagate();
      CVOKStringUnicodeOrASCII text;
      if (!text.SetFrom(data)) return ErrorFail();
      CVOKString wide;
      if (!VOKConvertToWideText(*this, &text, &wide)) return ErrorPropagate();
      m_text = wide;
    }
    holder.SetFrom(&m_text);
    return TRUE;
  }
  return CZIBVOKFile::GetComputedValue(name, holder);
}

BOOL CZIBVOKFileText::ExpandText(CVOKInfoBlock* context, BOOL html) {
  if (context == nullptr) return ErrorFail();
  // The expansion goes into a separate string, so the text is unchanged on failure. On success it
  // replaces the text with its placeholders, and a later call with another context starts from the
  // expanded text.
  CVOKString expanded;
  if (!VOKExpandText(m_text, context, expanded, html, *context)) return ErrorFailFrom(context);
  m_text = expanded;
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZIBVOKFileDelimited, CZIBVOKFileText)

CZIBVOKFileDelimited::CZIBVOKFileDelimited() : CZIBVOKFileText(kClassID) { m_encoding.SetValue(kEncodingUTF8); }

IMPLEMENT_DYNCREATE(CZIBVOKDelimitedFile, CZIBVOKFile)

CZIBVOKDelimitedFile::CZIBVOKDelimitedFile(DWORD classId) : CZIBVOKFile(classId) {
  // The table is not saved, only the settings that say how a line is split.
  AddDataItem(&m_columns, CVOKString(u"Columns"), kItemNotSaved);
  AddDataItem(&m_rows, CVOKString(u"Rows"), kItemNotSaved);
  AddDataItem(&m_delimitCharacters, CVOKString(u"DelimitCharacters"), kItemSaved);
  AddDataItem(&m_commentCharacters, CVOKString(u"CommentCharacters"), kItemSaved);
  AddDataItem(&m_checkForQuotes, CVOKString(u"CheckForQuotes"), kItemSaved);
}

BOOL CZIBVOKDelimitedFile::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  constexpr std::u16string_view kRow = u"Row";
  // The name must be longer than "Row", because an empty run of digits would pass the all_of test.
  // "Rows" also gets this far, but its "s" is not a digit and it goes on to the base class.
  if (name.GetLength() > static_cast<int>(kRow.size()) && VOKStartsWithNoCase(name.view(), kRow)) {
    const std::u16string_view digits = name.view().substr(kRow.size());
    if (std::all_of(digits.begin(), digits.end(), [](char16_t c) { return c >= u'0' && c <= u'9'; })) {
      INT index = 0;
      for (const char16_t c : digits) {
        // Stops a long number before it overflows INT. With 5 rows, "Row99999999999" ends the loop
        // at index 9, which is past the rows and is answered as an error. "Row12" is built as 1,
        // then 12, and used directly as the index.
        if (index > m_rows.GetCount()) break;  // past every row already
        index = index * 10 + (c - u'0');
      }
      const CVOKArrayString* row = m_rows.GetObject(index);
      if (row == nullptr) return ErrorFail();
      holder.Clear();
      return holder.Assign(row) ? TRUE : ErrorFail();
    }
  }
  return CZIBVOKFile::GetComputedValue(name, holder);
}

BOOL CZIBVOKDelimitedFile::SplitLine(const CVOKString& line, CVOKArrayString& fields) const {
  // The fields are cleared first, so a line that is not split because no delimiters are set leaves
  // no fields of an earlier line. That case is FALSE, not a single field.
  fields.Clear();
  if (m_delimitCharacters.IsEmpty()) return FALSE;
  return fields.Split(line, FALSE, m_delimitCharacters, m_checkForQuotes.GetValue());
}

// --- Search parameters --------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileSearchParms, CVOKInfoBlock)

CZIBVOKFileSearchParms::CZIBVOKFileSearchParms(DWORD classId) : CVOKInfoBlock(classId) {
  // All four criteria are saved with the block. They are only held here and not checked, so an
  // empty name or list of roots is kept as it is.
  AddDataItem(&m_searchFilename, CVOKString(u"SearchFilename"), kItemSaved);
  AddDataItem(&m_searchExtension, CVOKString(u"SearchExtension"), kItemSaved);
  AddDataItem(&m_fileFolderRoots, CVOKString(u"FileFolderRoots"), kItemSaved);
  AddDataItem(&m_includeSubfolders, CVOKString(u"IncludeSubfolders"), kItemSaved);
}
