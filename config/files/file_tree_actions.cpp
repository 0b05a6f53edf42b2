// Actions that open, create, copy, write, transfer and delete files and
// folders, and start programs for files; the request block of a transfer. Each
// runs its work on a file-system object and takes over its errors. A written
// text file starts with its mark: the UTF-8 byte-order mark, or for scrambled
// text the signature 00 00 EE BB EE (text_scramble.cpp), which the readers of
// file_text.cpp recognise.
#include "config/files/file_tree_actions.h"

#include <cstdio>

#include "infoblock/rules/input.h"
#include "infoblock/block/names.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/process.h"
#include "platform/win32/random.h"
#include "config/filesystem/file_existence.h"

namespace {

// Which mark a file gets depends on the route. CZAVOKFileOpen writes the UTF-8 bytes straight into
// a text file it has just created, while CZAVOKFileWrite puts the scrambled marker in front of the
// scrambled data before the bytes reach the file system.
const BYTE kMarkUTF8[] = {0xEF, 0xBB, 0xBF};
const BYTE kScrambledMarker[] = {0x00, 0x00, 0xEE, 0xBB, 0xEE};

}  // namespace

// --- Opening and temporary files ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileOpen, CVOKAction)

CZAVOKFileOpen::CZAVOKFileOpen(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

// Opens the file behind the block in the mode its interface already carries, so a caller sets the
// open mode first. The path is read as a named value, which gives it resolved rather than as
// stored. An unknown mode fails before anything on disk is touched.
BOOL CZAVOKFileOpen::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return ErrorFail();
  CVOKFile& interface = file->GetInterface();
  // An interface that is already open counts as success: its mode and its position stay as they
  // are, even if the caller had another mode in mind.
  if (interface.GetFile().IsOpen()) return TRUE;
  CVOKString path;
  if (!file->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(file);
  CZCVOKFileExists exists;
  BOOL existed = FALSE;
  // Existence must be asked before the open, because the create flags would bring the file into
  // being and the answer would then be yes every time. The steps after the open depend on the
  // earlier state.
  if (!exists.Evaluate(file, existed)) return ErrorFailFrom(&exists);
  const DWORD mode = interface.GetOpenMode();
  // Reading adds no further flag, since CFile::modeRead is zero. Both writing modes create a
  // missing file and hold it exclusively. They differ only in modeNoTruncate, which makes the
  // write mode keep existing content where the create mode empties it.
  UINT flags = CFile::typeBinary;
  switch (mode) {
    case CVOKFile::kOpenModeRead: break;
    case CVOKFile::kOpenModeWrite:
      flags |= CFile::modeCreate | CFile::modeNoTruncate | CFile::shareExclusive | CFile::modeWrite;
      break;
    case CVOKFile::kOpenModeCreate: flags |= CFile::modeCreate | CFile::shareExclusive | CFile::modeWrite; break;
    default: return ErrorFail();
  }
  if (!file->OpenWithRetry(path.GetCString(), flags)) return ErrorFailFrom(file);
  // The mode was taken from the interface before the open and is stored again after it, so the
  // interface ends up with the mode its flags were built from.
  interface.SetOpenMode(mode);
  if (!interface.GetFile().IsOpen()) return ErrorFailNullObject();
  CFile& open = interface.GetFile();
  auto* text = DYNAMIC_DOWNCAST(CZIBVOKFileText, file);
  // Only a file that did not exist gets the mark; content that was already there must not get a
  // second one in its middle. UTF-8 is the one encoding with a mark here, so a new text file in
  // another encoding fails.
  if (!existed && text != nullptr) {
    if (text->GetEncoding() != CZIBVOKFileText::kEncodingUTF8) return ErrorFail();
    if (!open.Write(kMarkUTF8, sizeof kMarkUTF8)) return ErrorAddSystem(GetLastError(), 0);
  } else if (existed && mode == CVOKFile::kOpenModeWrite) {
    // A file opened without truncation starts at position 0, so without this step the first write
    // would overwrite the old content instead of appending to it.
    if (!open.SeekToEnd()) return ErrorAddSystem(GetLastError(), 0);
  }
  return TRUE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileCreateTemp, CVOKAction)

CZAVOKFileCreateTemp::CZAVOKFileCreateTemp(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

// Reserves a fresh name in the temporary folder by creating the file, then opens it through
// CZAVOKFileOpen. A block whose file is open is refused, as its path is about to be replaced.
BOOL CZAVOKFileCreateTemp::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr || file->GetInterface().GetFile().IsOpen()) return ErrorFail();
  // The old path goes before the delete flag is set, so the flag cannot apply to a file the block
  // named earlier. If no name can be reserved, the block is left with an empty path.
  file->SetFullPath(CString());
  file->SetTempFileDeleteWhenDestroyed(TRUE);
  // CZAVOKFileOpen takes its flags from this mode, so it has to be set before the open at the end
  // of the loop.
  file->GetInterface().SetOpenMode(CVOKFile::kOpenModeCreate);
  CVOKFileSystem files;
  CString folder;
  if (!files.GetTempFolder(folder)) return ErrorFailFrom(&files);
  if (folder.IsEmpty()) return ErrorFail();
  // CREATE_NEW creates exclusively and never follows a link planted under
  // the name; a taken name draws again, a bounded number of times.
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    char digits[16];
    // The number is padded to eight digits, so 1234 gives "VOKS00001234.tmp". The name is joined
    // directly to the folder, which therefore has to end with a separator.
    std::snprintf(digits, sizeof digits, "%08u", static_cast<unsigned>(platform::StrongRandom(99999999)));
    const CString path = folder + CString(u"VOKS") + CString::FromUtf8(digits) + CString(u".tmp");
    const HANDLE created = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    if (created == INVALID_HANDLE_VALUE) {
      // Only a taken name is worth another draw. Any other error, such as a missing folder or
      // denied access, would meet the next name as well and ends the action at once.
      if (GetLastError() == ERROR_FILE_EXISTS) continue;
      return ErrorAddSystem(GetLastError(), 0);
    }
    // This handle was created with share mode 0, so it has to be closed before the open below,
    // which would otherwise run into a sharing violation. The path is set only now, when the file
    // is known to be this block's own.
    CloseHandle(created);
    file->SetFullPath(path);
    CZAVOKFileOpen open;
    if (!open.Execute(file)) return ErrorFailFrom(&open);
    return TRUE;
  }
  return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
}

// --- Running a command line for a file ----------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileRunCommandLine, CVOKAction)

CZAVOKFileRunCommandLine::CZAVOKFileRunCommandLine(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_commandLine, CVOKString(u"CommandLine"), kItemSaved);
  AddDataItem(&m_fileReplacement, CVOKString(u"FileReplacementInCommandLine"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile));
}

// The command line and the token belong to the action and the path to the file block;
// CommandLineWithValue joins the three into the line that runs. An empty path, token or command
// line fails before any program is started.
BOOL CZAVOKFileRunCommandLine::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr || file->GetFullPath().IsEmpty()) return ErrorFail();
  CVOKString token;
  if (!ReadNamedValue(CString(u"FileReplacementInCommandLine"), &token)) return ErrorPropagate();
  if (token.IsEmpty()) return ErrorFailEmpty();
  if (m_commandLine.IsEmpty()) return ErrorFailNullObject();
  const CString line =
      CommandLineWithValue(m_commandLine.GetCString(), token.GetCString(), file->GetFullPath().GetCString(), FALSE);
  if (!m_fileSystem.RunCommandLine(line, nullptr)) return ErrorFailFrom(&m_fileSystem);
  return TRUE;
}

// --- Copying and writing one file ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileCopy, CVOKAction)

CZAVOKFileCopy::CZAVOKFileCopy(DWORD classId) : CVOKAction(classId) {
  // The result code tells the caller what a successful run did. The other four items are working
  // values that MakeSequenceName fills for each name it builds, so none of the five is saved.
  AddDataItem(&m_resultCode, CVOKString(u"ResultCode"), kItemNotSaved);
  AddDataItem(&m_sequenceName, CVOKString(u"DestinationName"), kItemNotSaved);
  AddDataItem(&m_sequenceExtension, CVOKString(u"DestinationExtension"), kItemNotSaved);
  AddDataItem(&m_sequenceNumber, CVOKString(u"DuplicateSequenceNumber"), kItemNotSaved);
  AddDataItem(&m_sequencePreface, CVOKString(u"PrefaceSequenceText"), kItemNotSaved);
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKFile::kClassID),
                                                  CVOKPtrRuntimeClass(CZIBVOKFile::kClassID));
}

// Copies the source of the pair to its destination. TRUE does not mean that a file was copied:
// with duplicate options the action may succeed without copying, and then only "ResultCode" tells
// the difference.
BOOL CZAVOKFileCopy::Execute(CVOKObject* object) {
  // Reset first, because the check after HandleExistingDestination reads it and an action that is
  // run again would still hold the outcome of its last run.
  m_resultCode.SetValue(0);
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, object);
  if (pair == nullptr) return ErrorFail();
  auto* source = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetSource());
  auto* destination = DYNAMIC_DOWNCAST(CZIBVOKFile, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return ErrorFail();
  // Both interfaces are cleared before the disk is touched; a file opened for writing is held
  // exclusively and would stand in the way of the copy.
  source->GetInterface().Clear();
  destination->GetInterface().Clear();
  // The folder is made before the duplicate check, so it can exist afterwards even when nothing
  // was copied.
  if (!m_fileSystem.FolderCreateForFile(destination)) return ErrorFailFrom(&m_fileSystem);
  // Without options an existing destination is not looked at here. With them, the call may settle
  // the matter through the result code, or give the destination a new path that the steps below
  // then use.
  if (m_duplicateOptions != nullptr) {
    if (!HandleExistingDestination(pair, m_duplicateOptions, source, destination)) return ErrorPropagate();
    if (m_resultCode.GetValue() != kResultCopied) return TRUE;
  }
  if (source->GetContentOnDisk()) {
    if (!m_fileSystem.FileCopy(source, destination, FALSE)) return ErrorFailFrom(&m_fileSystem);
    return TRUE;
  }
  // Content held in memory has no file to copy, so its bytes and times are carried over one by
  // one. The times are read before the write, so that a failure here leaves no half-finished
  // destination.
  CVOKTime lastModified;
  CVOKTime created;
  if (!source->ReadNamedValue(CString(u"LastModified"), &lastModified) ||
      !source->ReadNamedValue(CString(u"CreationTime"), &created)) {
    return ErrorFailFrom(source);
  }
  destination->GetData().SetFrom(&source->GetData());
  // The times are set after the bytes, since writing a file gives it a new modification time. The
  // short-circuit also keeps them from being set when the write failed.
  if (!m_fileSystem.FileWriteBytes(destination, destination->GetData(), FALSE) ||
      !m_fileSystem.FileSetTimes(destination, lastModified, created)) {
    return ErrorFailFrom(&m_fileSystem);
  }
  return TRUE;
}

// --- Existing destinations ---------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileOptionsDuplicate, CVOKInfoBlock)

CZIBVOKFileOptionsDuplicate::CZIBVOKFileOptionsDuplicate(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_prefaceSequence, CVOKString(u"PrefaceSequence"), kItemSaved);
  AddDataItem(&m_prefaceSequenceText, CVOKString(u"PrefaceSequenceText"), kItemSaved);
  AddDataItem(&m_duplicateSequenceNumber, CVOKString(u"DuplicateSequenceNumber"), kItemSaved);
}

namespace {

// Whether the file of the block exists; FALSE with the condition's errors
// taken over by `into` when that cannot be told.
BOOL FileExistsFor(CVOKInfoBlock& into, CZIBVOKFile* file, BOOL& exists) {
  CZCVOKFileExists condition;
  if (!condition.Evaluate(file, exists)) return into.ErrorFailFrom(&condition);
  return TRUE;
}

// Whether two files hold the same content; FALSE with the condition's errors
// taken over by `into` when that cannot be told.
BOOL ExactDuplicatesFor(CVOKInfoBlock& into, CZIBVOKFile* source, CZIBVOKFile* other, BOOL& same) {
  // The pair only borrows the two files for the comparison. They are taken out again before the
  // result is examined, so on success and failure alike the pair is destroyed without holding the
  // caller's objects.
  CZIBVOKSourceAndDestination pair;
  pair.SetSource(source);
  pair.SetDestination(other);
  CZCVOKFilesAreExactDuplicates condition;
  const BOOL evaluated = condition.Evaluate(&pair, same);
  pair.SetSource(nullptr);
  pair.SetDestination(nullptr);
  if (!evaluated) return into.ErrorFailFrom(&condition);
  return TRUE;
}

}  // namespace

// Decides what happens when the destination exists. TRUE with the result code untouched lets the
// copy go on, TRUE with another code ends it without copying, and FALSE is an error. A destination
// that does not exist needs no decision.
BOOL CZAVOKFileCopy::HandleExistingDestination(CVOKObject* input, CZIBVOKFileOptionsDuplicate* options,
                                               CZIBVOKFile* source, CZIBVOKFile* destination) {
  if (options == nullptr || source == nullptr || destination == nullptr) return ErrorFail();
  BOOL exists = FALSE;
  if (!FileExistsFor(*this, destination, exists)) return FALSE;
  if (!exists) return TRUE;
  // The newer-only type compares times and never looks at content. Equal times count as not newer,
  // so the copy goes on only when the source is strictly later. An invalid time fails, because no
  // order could be told from it.
  if (options->GetType() == CZIBVOKFileOptionsDuplicate::kTypeNewerOnly) {
    CVOKTime sourceTime;
    CVOKTime destinationTime;
    if (!source->ReadNamedValue(CString(u"LastModified"), &sourceTime)) return ErrorFailFrom(source);
    if (!destination->ReadNamedValue(CString(u"LastModified"), &destinationTime)) return ErrorFailFrom(destination);
    if (!sourceTime.IsValid() || !destinationTime.IsValid()) return ErrorFailNullObject();
    if (destinationTime.GetDate() >= sourceTime.GetDate()) m_resultCode.SetValue(kResultNotNewer);
    return TRUE;
  }
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  if (pair == nullptr) return ErrorFail();
  CZCVOKFilesAreExactDuplicates duplicates;
  BOOL same = FALSE;
  // For the other types equal content settles the matter first: nothing is copied and no sequence
  // number is used up.
  if (!duplicates.Evaluate(pair, same)) return ErrorFailFrom(&duplicates);
  if (same) {
    m_resultCode.SetValue(kResultDuplicate);
    return TRUE;
  }
  // From here the contents differ, and only the sequence-name type has an answer to that; any
  // other type fails instead of replacing the existing file.
  if (options->GetType() != CZIBVOKFileOptionsDuplicate::kTypeSequenceName) return ErrorFailNullObject();
  // The candidate sub-block is working space for the search and is removed whether or not a name
  // was found. The destination keeps the new path as its own text, so it does not need the
  // candidate any more.
  const BOOL found = MakeSequenceName(options, source, destination, CString());
  RemoveSubBlockByName(CString(kSequenceFileName));
  return found;
}

// Tries numbered names in the destination's folder until one is free or holds the source's content
// already. A free name becomes the destination's path and the copy goes on; a matching file sets
// the duplicate code and leaves the destination as it was.
BOOL CZAVOKFileCopy::MakeSequenceName(CZIBVOKFileOptionsDuplicate* options, CZIBVOKFile* source,
                                      CZIBVOKFile* destination, const CString& previous) {
  if (options == nullptr || source == nullptr || destination == nullptr) return ErrorFail();
  CVOKString folder;
  CVOKString fullName;
  if (!destination->ReadNamedValue(CString(u"Path"), &folder) ||
      !destination->ReadNamedValue(CString(u"FullName"), &fullName)) {
    return ErrorFailFrom(destination);
  }
  const CString whole = fullName.GetCString();
  // The cut is at the last dot, and the extension keeps that dot: "report.tar.gz" gives
  // "report.tar" and ".gz", "README" gives "README" and an empty extension.
  const int dot = whole.ReverseFind(u'.');
  m_sequenceName = dot >= 0 ? whole.Left(dot) : whole;
  m_sequenceExtension = dot >= 0 ? whole.Mid(dot) : CString();
  m_sequencePreface = options->GetPrefaceSequenceText();

  CString last = previous;
  for (int attempt = 0; attempt < kSequenceAttempts; ++attempt) {
    // One candidate serves all attempts. It is made with the destination's own class, so it
    // answers named values as the destination would. A sub-block of this name that is not a file
    // fails instead of being replaced.
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKFile, FindSubBlock(CString(kSequenceFileName)));
    if (candidate == nullptr) {
      if (FindSubBlock(CString(kSequenceFileName)) != nullptr) return ErrorFail();
      candidate = DYNAMIC_DOWNCAST(CZIBVOKFile,
                                   CreateSubBlock(destination->GetRuntimeClass(), 0, CString(kSequenceFileName), -1));
      if (candidate == nullptr) return ErrorFail();
    }
    // Path and bytes of the previous attempt are dropped, so that its content is not compared in
    // place of the new candidate's.
    candidate->SetFullPath(CString());
    candidate->GetData().Clear();
    // The number is counted up in the options, not in the action, so later copies with the same
    // options go on from there. With 4 stored, the first name uses 5; if that is taken by other
    // content, 6 follows, and the next copy begins at 7.
    options->SetDuplicateSequenceNumber(options->GetDuplicateSequenceNumber() + 1);
    m_sequenceNumber.SetValue(options->GetDuplicateSequenceNumber());
    CVOKString name;
    if (!LoadTextResource(options->GetSequenceTextID(), name, TRUE)) return ErrorPropagate();
    // The template gives a name, never a path: a name that would leave the
    // destination's folder is refused.
    const CString nameText = name.GetCString();
    if (nameText.Find(u'\\') >= 0 || nameText.Find(u'/') >= 0 || nameText == CString(u".") ||
        nameText == CString(u"..")) {
      return ErrorFailEmpty();
    }
    const CString path = folder.GetCString() + nameText;
    // A path equal to the last one means that the text does not vary with the number, so further
    // attempts would give the same name again. Case is ignored because Windows file names do not
    // normally differ by case alone.
    if (path == last || path.CompareNoCase(last) == 0) return ErrorFailNullObject();
    candidate->SetFullPath(path);
    BOOL taken = FALSE;
    if (!FileExistsFor(*this, candidate, taken)) return FALSE;
    if (!taken) {
      // The result code stays untouched here, which tells Execute to copy to the new path. The
      // link is rebuilt from the link folder and the new name, as it would otherwise still name
      // the old file; without a link folder it is left alone.
      destination->SetFullPath(path);
      CVOKString linkFolder;
      if (!destination->ReadNamedValue(CString(u"HyperlinkPath"), &linkFolder)) return ErrorFailFrom(destination);
      if (!linkFolder.IsEmpty()) {
        const CVOKString link(VOKWithTrailingBackslash(linkFolder.GetCString()) + nameText);
        destination->SetDataItemValue(CString(u"Hyperlink"), &link);
      }
      return TRUE;
    }
    BOOL same = FALSE;
    if (!ExactDuplicatesFor(*this, source, candidate, same)) return FALSE;
    // A taken name with the same content is an earlier copy of this source. Stopping here keeps
    // repeated runs from adding one numbered copy after another.
    if (same) {
      m_resultCode.SetValue(kResultDuplicate);
      return TRUE;
    }
    last = path;
  }
  return ErrorAddSystem(ERROR_FILE_EXISTS, 0);
}

IMPLEMENT_DYNCREATE(CZAVOKFileWrite, CVOKAction)

CZAVOKFileWrite::CZAVOKFileWrite(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKFile::kClassID));
}

// Writes the block's "Data" to its path. The value is read by name, so a derived block can first
// build it, as a text file does from its text. Empty data fails, so this action does not produce
// an empty file.
BOOL CZAVOKFileWrite::Execute(CVOKObject* object) {
  auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, object);
  if (file == nullptr) return ErrorFail();
  CVOKBinary data;
  if (!file->ReadNamedValue(CString(u"Data"), &data)) return ErrorFailFrom(file);
  if (data.IsEmpty()) return ErrorFail();
  // The work is done on the local copy, so the block keeps its plain bytes. The marker is added
  // after the XOR, because readers must find it unscrambled: 10 scrambled bytes make 15 bytes to
  // write.
  if (!file->GetScrambleKey().IsEmpty()) {
    data.XorWithKey(file->GetScrambleKey(), TRUE);
    CVOKBinary marked;
    marked.SetData(kScrambledMarker, sizeof kScrambledMarker);
    marked.Append(data.GetData(), data.GetSize());
    data = marked;
  }
  CVOKFileSystem files;
  if (!files.FileWriteBytes(file, data, m_append.GetValue())) return ErrorFailFrom(&files);
  return TRUE;
}

// --- Transfers and folder removal ---------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFilesTransfer, CVOKInfoBlock)

CZIBVOKFilesTransfer::CZIBVOKFilesTransfer(DWORD classId) : CVOKInfoBlock(classId) {
  // CZAVOKFilesTransfer::Execute asks for these items by the same texts, so a name changed here
  // has to be changed there too.
  AddDataItem(&m_alwaysOverwrite, CVOKString(u"AlwaysOverwrite"), kItemSaved);
  AddDataItem(&m_transferType, CVOKString(u"TransferType"), kItemSaved);
  AddDataItem(&m_pathSource, CVOKString(u"PathSource"), kItemSaved);
  AddDataItem(&m_pathDestination, CVOKString(u"PathDestination"), kItemSaved);
  AddDataItem(&m_transferFiles, CVOKString(u"TransferFiles"), kItemSaved);
}

IMPLEMENT_DYNCREATE(CZAVOKFilesTransfer, CVOKAction)

CZAVOKFilesTransfer::CZAVOKFilesTransfer(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKFilesTransfer::kClassID));
}

// Reads the whole request before it starts, so a value that cannot be read fails before any file
// is moved or copied.
BOOL CZAVOKFilesTransfer::Execute(CVOKObject* object) {
  auto* request = DYNAMIC_DOWNCAST(CZIBVOKFilesTransfer, object);
  if (request == nullptr) return ErrorFail();
  CVOKString source;
  CVOKString destination;
  CVOKArrayString items;
  mBOOL always;
  mBOOL type;
  if (!request->ReadNamedValue(CString(u"PathSource"), &source) ||
      !request->ReadNamedValue(CString(u"PathDestination"), &destination) ||
      !request->ReadNamedValue(CString(u"TransferFiles"), &items) ||
      !request->ReadNamedValue(CString(u"AlwaysOverwrite"), &always) ||
      !request->ReadNamedValue(CString(u"TransferType"), &type)) {
    return ErrorFailFrom(request);
  }
  BOOL done = FALSE;
  // Type 0 copies the listed files and type 1 moves them; any other value fails without touching
  // the disk.
  switch (type.GetValue()) {
    case 0:
      done =
          m_fileSystem.FilesTransferListCopy(items, source.GetCString(), destination.GetCString(), always.GetValue());
      break;
    case 1:
      done =
          m_fileSystem.FilesTransferListMove(items, source.GetCString(), destination.GetCString(), always.GetValue());
      break;
    default: return ErrorFail();
  }
  return done ? TRUE : ErrorFailFrom(&m_fileSystem);
}

IMPLEMENT_DYNCREATE(CZAVOKFileFolderDelete, CVOKAction)

CZAVOKFileFolderDelete::CZAVOKFileFolderDelete(DWORD classId) : CVOKAction(classId) {
  AddDataItem(&m_deleteFilesAndSubfolders, CVOKString(u"DeleteFilesAndSubfolders"), kItemSaved);
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder));
}

// The aim is that the folder is gone afterwards, so a folder that is missing from the start counts
// as success.
BOOL CZAVOKFileFolderDelete::Execute(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, object);
  if (folder == nullptr) return ErrorFail();
  CZCVOKFileFolderExists exists;
  BOOL found = FALSE;
  if (!exists.Evaluate(folder, found)) return ErrorFailFrom(&exists);
  if (!found) return TRUE;
  CVOKString path;
  if (!folder->ReadNamedValue(CString(u"FullPath"), &path)) return ErrorFailFrom(folder);
  // This has to come before the backslash is added: a lone "\" would name the root of the current
  // drive.
  if (path.IsEmpty()) return ErrorFail();
  path.AddTrailingBackslash();
  // Without this option the folder has to be empty already, as RemoveDirectoryW refuses one that
  // still has entries, and that error is returned to the caller.
  if (m_deleteFilesAndSubfolders.GetValue()) {
    CVOKFileSystem files;
    if (!files.FolderEmpty(folder)) return ErrorFailFrom(&files);
  }
  // ApplyLongPathRule changes its argument in place, so it is given a separate copy.
  CString target = path.GetCString();
  ApplyLongPathRule(target);
  if (RemoveDirectoryW(target)) return TRUE;
  const DWORD error = GetLastError();
  // The folder may vanish between the existence check and the removal, for instance through
  // another process. The aim is then reached, so these two errors count as success.
  if (error == ERROR_PATH_NOT_FOUND || error == ERROR_FILE_NOT_FOUND) return TRUE;
  return ErrorFailCode(error, VOK_CODETYPE_WIN32);
}

IMPLEMENT_DYNCREATE(CZAVOKFileFolderCreate, CVOKAction)

CZAVOKFileFolderCreate::CZAVOKFileFolderCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder));
}

BOOL CZAVOKFileFolderCreate::Execute(CVOKObject* object) {
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKFileFolder, object);
  if (folder == nullptr) return ErrorFail();
  CVOKFileSystem files;
  if (!files.FolderCreate(folder)) return ErrorFailFrom(&files);
  return TRUE;
}

// --- Deleting files by name -----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFiles, CVOKInfoBlock)

// The files are declared (flag 1): they are written with the list and made
// again when it is read or copied.
CZIBVOKFiles::CZIBVOKFiles(DWORD classId) : CVOKInfoBlock(classId) { SetSubBlockClass(RUNTIME_CLASS(CZIBVOKFile), 1); }

IMPLEMENT_DYNCREATE(CZIBVOKFilesTransferArray, CVOKInfoBlock)

CZIBVOKFilesTransferArray::CZIBVOKFilesTransferArray(DWORD classId) : CVOKInfoBlock(classId) {
  // Flag 1 declares the requests, as in CZIBVOKFiles, so they are written and copied with the
  // array.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKFilesTransfer), 1);
}

IMPLEMENT_DYNCREATE(CZIBVOKFilesDelete, CVOKInfoBlock)

CZIBVOKFilesDelete::CZIBVOKFilesDelete(DWORD classId) : CVOKInfoBlock(classId) {
  AddSubBlock(&m_folder, 0);
  AddSubBlock(&m_files, 0);
}

CZIBVOKFilesDelete::~CZIBVOKFilesDelete() {
  // The sub-blocks are members: take them out of the table before they go.
  RemoveSubBlock(&m_files);
  RemoveSubBlock(&m_folder);
}

IMPLEMENT_DYNCREATE(CZAVOKFilesDelete, CVOKAction)

CZAVOKFilesDelete::CZAVOKFilesDelete(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFilesDelete));
}

// Deletes by name in the request's folder; the folder part of each listed file is ignored. A
// listed "C:\A\x.log" with the folder "D:\B" deletes "x.log" in "D:\B". The first failure ends the
// run, and files deleted before it stay deleted.
BOOL CZAVOKFilesDelete::Execute(CVOKObject* object) {
  auto* request = DYNAMIC_DOWNCAST(CZIBVOKFilesDelete, object);
  if (request == nullptr) return ErrorFail();
  CZIBVOKFiles& files = request->GetFiles();
  for (INT i = 0; i < files.GetSubBlockCount(); ++i) {
    auto* file = DYNAMIC_DOWNCAST(CZIBVOKFile, files.GetSubBlockAt(i));
    if (file == nullptr) return ErrorFail();
    CVOKPtrAutoDeleteObject name;
    if (!file->GetComputedValue(CString(u"FullName"), name)) return ErrorFailFrom(file);
    // The text belongs to the holder above, so it is valid only until the end of this pass through
    // the loop.
    const auto* text = DYNAMIC_DOWNCAST(CVOKString, name.GetObject());
    CVOKFileSystem fileSystem;
    if (!fileSystem.FilesDelete(&request->GetFolder(), text != nullptr ? text->GetCString() : CString())) {
      return ErrorFailFrom(&fileSystem);
    }
  }
  return TRUE;
}
