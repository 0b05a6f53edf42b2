// The file actions: reading, deleting and searching files, reading delimited
// files, the cache-file actions of info blocks and the update of the running
// program's file. Each constructor declares the action's data items (in their
// stored order), members and input, and each action takes over the errors of
// the file-system object that did the work, so a failure is never reported as
// success.
#include "config/files/file_actions.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "core/binary/binary.h"
#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "platform/win32/errors.h"
#include "platform/win32/process.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"

// --- Deleting and reading files -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileDelete, CVOKAction)

CZAVOKFileDelete::CZAVOKFileDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

// The errors of a failed delete are copied onto the action, because the file-system object that
// holds them ends with this call. The cache delete action reaches this method too, passing a file
// block it has built from the cache path.
BOOL CZAVOKFileDelete::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return ErrorFail();
  CVOKFileSystem files;
  if (!files.FileDelete(file)) return ErrorFailFrom(&files);
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileRead, CVOKAction)

CZAVOKFileRead::CZAVOKFileRead(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_fileMissing, CVOKString(u"ResultNotFound"), kItemNotSaved);
  // The input class is named by its class ID here and not by its record. The cache read action
  // derives from this class, so this runs first for it and its own constructor then declares
  // another input.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKFile::kClassID));
}

BOOL CZAVOKFileRead::Execute(CVOKObject* object) {
  // The flag is cleared before anything can return, so an action used twice does not carry a "not
  // found" from its first read into the second.
  m_fileMissing.SetValue(FALSE);
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return ErrorFail();
  // Bytes already held count as a finished read and the disk is not touched. A caller that wants
  // the file read afresh must empty "Data" first. A file of zero bytes leaves "Data" empty, so the
  // next call reads it again.
  if (!file->GetData().IsEmpty()) return TRUE;

  CVOKFileSystem files;
  CVOKBinary bytes;
  if (!files.FileReadBytes(file, bytes)) {
    // Existence is checked only after a failed read. If the check itself fails, the flag stays
    // FALSE and the failure counts as a real read error. A missing file still returns FALSE;
    // callers such as the cache read tell the two apart by GetFileMissing.
    CZCVOKFileExists exists;
    BOOL found = FALSE;
    if (exists.Evaluate(file, found)) m_fileMissing.SetValue(found ? FALSE : TRUE);
    return ErrorFailFrom(&files);
  }
  if (!TakeFileBytes(*file, bytes)) return ErrorFail();
  return TRUE;
}

BOOL CZAVOKFileRead::TakeFileBytes(CZIBVOKFile& file, CVOKBinary& bytes) {
  static constexpr BYTE kScrambledMarker[] = {0x00, 0x00, 0xEE, 0xBB, 0xEE};
  const CVOKBinary& key = file.GetScrambleKey();
  // The size test must stand before the comparison, which reads five bytes. A file of 12 bytes
  // with the marker leaves 7 bytes to unscramble; one of exactly 5 leaves none. Without a key the
  // bytes are kept as they are, marker included.
  if (bytes.GetSize() > 4 && std::equal(std::begin(kScrambledMarker), std::end(kScrambledMarker), bytes.GetData()) &&
      !key.IsEmpty()) {
    CVOKBinary content;
    content.SetData(bytes.GetData() + std::size(kScrambledMarker), bytes.GetSize() - std::size(kScrambledMarker));
    content.XorWithKey(key, TRUE);
    // The result goes back into the caller's buffer, so after the call that buffer holds the
    // unscrambled content and no longer the file's raw bytes.
    bytes = content;
  }
  return file.GetData().SetFrom(&bytes);
}

// --- Cache files of info blocks -------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockCacheRead, CZAVOKFileRead)

CZAVOKInfoBlockCacheRead::CZAVOKInfoBlockCacheRead(DWORD classId) : CZAVOKFileRead(classId) {
  // This replaces the file-block input declared by the base constructor. Execute takes an info
  // block, builds the file block for its cache path itself and hands that to the base class's
  // Execute.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

IMPLEMENT_DYNCREATE(CZAVOKInfoBlockCacheDelete, CZAVOKFileDelete)

CZAVOKInfoBlockCacheDelete::CZAVOKInfoBlockCacheDelete(DWORD classId) : CZAVOKFileDelete(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock));
}

// --- Searching files ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileSearch, CVOKAction)

CZAVOKFileSearch::CZAVOKFileSearch(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileSearchParms),
                                                  RUNTIME_CLASS(CZIBVOKFilesAssociated));
}

DWORD CZAVOKFileSearch::GetTextResourceID(DWORD textKind) const {
  if (textKind == kSearchTextKind) return kSearchTextID;
  return CVOKAction::GetTextResourceID(textKind);
}

IMPLEMENT_DYNCREATE(CZAVOKFileFolderSearchFiles, CZAVOKFileSearch)

CZAVOKFileFolderSearchFiles::CZAVOKFileFolderSearchFiles(DWORD classId) : CZAVOKFileSearch(classId) {
  // The base constructor has declared search parameters as the source; this action's Execute casts
  // the source to a folder, so the declaration must change with it.
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder),
                                                  RUNTIME_CLASS(CZIBVOKFilesAssociated));
}

BOOL CZAVOKFileSearch::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* parameters = DYNAMIC_DOWNCAST(CZIBVOKFileSearchParms, pair->GetSource());
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKFilesAssociated, pair->GetDestination());
  if (parameters == nullptr || list == nullptr) return ErrorFail();
  if (!m_fileSystem.FilesSearch(parameters, list)) return ErrorFailFrom(&m_fileSystem);
  return TRUE;
}

BOOL CZAVOKFileFolderSearchFiles::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, pair->GetSource());
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKFilesAssociated, pair->GetDestination());
  if (folder == nullptr || list == nullptr) return ErrorFail();
  // A list that holds records counts as already searched. To search again, the caller must empty
  // it first.
  if (list->GetCount() > 0) return TRUE;
  CVOKString path;
  if (!folder->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(folder);
  // The backslash must be there before the pattern is joined on: "C:\Data" with "*.*" becomes
  // "C:\Data\*.*".
  path.AddTrailingBackslash();
  INT index = 0;
  CVOKFileSystem& files = GetFileSystem();
  const BOOL found =
      files.FolderSearchFiles(path.GetCString() + m_pattern.GetCString(), path.GetCString(), list, index);
  // The list is cut to the index before the result is looked at, so its size follows the index
  // after a failed search as well.
  list->SetSize(index);
  return found ? TRUE : ErrorFailFrom(&files);
}

// --- Delimited files ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKDelimitedFileRead, CVOKAction)

CZAVOKDelimitedFileRead::CZAVOKDelimitedFileRead(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKDelimitedFile));
}

BOOL CZAVOKDelimitedFileRead::Execute(CVOKObject* object) {
  auto* table = DYNAMIC_DOWNCAST(CZIBVOKDelimitedFile, object);
  if (table == nullptr) return ErrorFail();
  if (table->GetRows().GetCount() > 0) return TRUE;
  table->GetRows().Clear();
  CVOKArrayString fileLines;
  // The pointer selects the caller's lines or those read from the file. The local array is
  // declared outside the branch so that it outlives the loop below.
  const CVOKArrayString* lines = &m_lines;
  if (m_lines.GetCount() == 0) {
    CVOKFileSystem files;
    if (!files.FileReadLines(table, fileLines)) return ErrorFailFrom(&files);
    lines = &fileLines;
  }
  if (lines->GetCount() == 0) return TRUE;
  CVOKArrayString& columns = table->GetColumns();
  // The first line always gives the columns; the checks for empty and comment lines apply only
  // from the second line on.
  if (!table->SplitLine(lines->GetAt(0), columns)) return ErrorFail();
  const CVOKString& comment = table->GetCommentCharacters();
  CVOKArrayString fields;
  for (INT i = 1; i < lines->GetCount(); ++i) {
    const CVOKString line = lines->GetAt(i);
    if (line.IsEmpty()) continue;
    if (!comment.IsEmpty() && line.StartsWith(comment, TRUE)) continue;
    table->SplitLine(line, fields);
    // With three columns, a line of two or four fields is dropped without an error, and reading
    // goes on.
    if (fields.GetCount() != columns.GetCount()) continue;
    if (!table->GetRows().Add(&fields)) return ErrorFailFrom(table);
  }
  return TRUE;
}

// --- Program updates ------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKAppCurrentFileUpdate, CVOKAction)

CZAVOKAppCurrentFileUpdate::CZAVOKAppCurrentFileUpdate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

namespace {

// Shifting the value out low byte first fixes the order whatever the machine: 0x1234 becomes 34 12
// 00 00.
void AppendUpdateNumber(CVOKBinary& record, DWORD value) {
  const BYTE bytes[4] = {static_cast<BYTE>(value), static_cast<BYTE>(value >> 8), static_cast<BYTE>(value >> 16),
                         static_cast<BYTE>(value >> 24)};
  record.Append(bytes, 4);
}

// UTF-16 little-endian with its terminating zero character.
void AppendUpdateText(CVOKBinary& record, const CString& text) {
  const std::u16string_view view = text.view();
  // The loop runs one step past the text to add the zero: "AB" gives 41 00 42 00 00 00, and an
  // empty text gives 00 00.
  for (size_t i = 0; i <= view.size(); ++i) {
    const char16_t c = i < view.size() ? view[i] : u'\0';
    const BYTE bytes[2] = {static_cast<BYTE>(c & 0xFF), static_cast<BYTE>(c >> 8)};
    record.Append(bytes, 2);
  }
}

}  // namespace

// The fields carry no lengths or tags, so their order is the format. Source "a" and destination
// "b" with restart give 4 + 4 + 4 + 4 + 8 = 24 bytes; without restart the last part is 2 bytes, 18
// in all.
void CZAVOKAppCurrentFileUpdate::BuildRecord(DWORD processId, DWORD window, const CString& source,
                                             const CString& destination, CVOKBinary& record) const {
  record.Clear();
  AppendUpdateNumber(record, processId);
  AppendUpdateNumber(record, window);
  AppendUpdateText(record, source);
  AppendUpdateText(record, destination);
  // The quotes keep a path with spaces together as one argument of the command.
  AppendUpdateText(record, m_restart.GetValue() ? CString(u"\"") + destination + u"\"" : CString());
}

BOOL CZAVOKAppCurrentFileUpdate::Execute(CVOKObject* object) {
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  auto* source = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource()) : nullptr;
  auto* destination = pair != nullptr ? DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetDestination()) : nullptr;
  IVOKApplication* app = GetApplication();
  if (source == nullptr || destination == nullptr || app == nullptr) return ErrorFail();

  const DWORD processId = GetCurrentProcessId();
  if (processId == 0) return ErrorAddLastError(0);
  DWORD window = 0;
  if (m_immediate.GetValue()) {
    const HWND mainWindow = app->GetMainWindow();
    // Asking for the window leaves no last error of its own: the reason is
    // recorded as the handle it lacks.
    if (mainWindow == nullptr) return ErrorAddSystem(ERROR_INVALID_HANDLE, 0);
    // The record has four bytes for the handle. Windows keeps window handles within 32 significant
    // bits, so the cast loses nothing on 64-bit systems.
    window = static_cast<DWORD>(reinterpret_cast<std::uintptr_t>(mainWindow));
  }
  CVOKString sourcePath;
  CVOKString destinationPath;
  if (!source->ReadNamedValue(CString(u"FullPath"), &sourcePath)) return ErrorFailFrom(source);
  if (!destination->ReadNamedValue(CString(u"FullPath"), &destinationPath)) return ErrorFailFrom(destination);
  CVOKBinary record;
  BuildRecord(processId, window, sourcePath.GetCString(), destinationPath.GetCString(), record);

  const CString appPath = app->GetAppPath();
  if (appPath.IsEmpty()) return ErrorFail();
  CZIBVOKFile program;
  program.SetFullPath(VOKWithTrailingBackslash(appPath) + kProgramName);
  CZIBVOKFile data;
  data.SetFullPath(VOKWithTrailingBackslash(appPath) + kRecordName);

  BOOL exists = FALSE;
  // The check comes before the write, so a missing program leaves no record behind. A check that
  // fails is kept apart from one that answers "no": the first returns with the errors already on
  // this action, the second adds its own.
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKFileExists), &program, &exists)) return FALSE;
  if (!exists) return ErrorFailNullObject();

  CVOKFileSystem files;
  // The record must be on disk before the start, because the process ID, window and paths reach
  // the program through this file and not as arguments.
  if (!files.FileWriteBytes(&data, record, FALSE)) return ErrorFailFrom(&files);
  // The program's path is its one argument; it runs on alone.
  if (!files.FileRun(&program, CString(), NORMAL_PRIORITY_CLASS, TRUE, nullptr)) {
    // A start can fail without an entry in the file system's errors; the system's last error then
    // gives the reason.
    if (files.GetErrorCount() > 0) return ErrorFailFrom(&files);
    return ErrorAddLastError(0);
  }
  // TRUE means that the update program was started, not that the file has been replaced.
  return TRUE;
}
