// Actions that open, create, copy, write, transfer and delete files and
// folders, and start programs for files; the request block of a transfer.
// Each runs its work on a file-system object and takes over its errors.
#pragma once

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/action.h"
#include "system/file_blocks.h"
#include "system/file_system.h"

// Opens the input file block's interface in its open mode: 0 read, 1 write
// appending at the end, 2 create (emptying the file). A new text file of
// encoding 3 starts with EF BB BF; another encoding fails (16000115).
class CZAVOKFileOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileOpen)

 public:
  static constexpr DWORD kClassID = 11000198;
  explicit CZAVOKFileOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Makes the input file block a new, open temporary file: "VOKS", 8 random
// digits and ".tmp" in the private temporary folder, created exclusively
// (never through a link), deleted when the block goes.
class CZAVOKFileCreateTemp : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileCreateTemp)

 public:
  static constexpr DWORD kClassID = 11000287;
  // Draws of a name before giving up (ERROR_FILE_EXISTS).
  static constexpr int kNameAttempts = 100;
  explicit CZAVOKFileCreateTemp(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Runs "CommandLine" with every "FileReplacementInCommandLine" token
// (ignoring case) replaced by the input file's path. The line is split into
// arguments first and the token replaced inside them, so the path is never
// split, joined to a neighbour or read by a shell.
class CZAVOKFileRunCommandLine : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileRunCommandLine)

 public:
  static constexpr DWORD kClassID = 11000063;
  explicit CZAVOKFileRunCommandLine(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  CVOKString& GetCommandLine() { return m_commandLine; }
  CVOKString& GetFileReplacement() { return m_fileReplacement; }
  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }

 private:
  CVOKString m_commandLine;
  CVOKString m_fileReplacement;
  CVOKFileSystem m_fileSystem;
};

// Copies the source file block onto the destination (a source and
// destination pair): creates the destination's folder, then copies the file
// unless the destination is as new or newer; a source whose content is in
// memory is written from its "Data" with its times.
class CZAVOKFileCopy : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileCopy)

 public:
  static constexpr DWORD kClassID = 11000191;
  explicit CZAVOKFileCopy(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  DWORD GetResultCode() const { return m_resultCode.GetValue(); }
  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }

 private:
  mDWORD m_resultCode;
  CVOKFileSystem m_fileSystem;
};

// Writes the input file block's "Data" as its file (scrambled with its key
// behind the marker 00 00 EE BB EE when it has one). Empty data fails.
class CZAVOKFileWrite : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileWrite)

 public:
  static constexpr DWORD kClassID = 11000163;
  explicit CZAVOKFileWrite(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  void SetAppend(BOOL append) { m_append.SetValue(append); }

 private:
  mBOOL m_append;
  mBOOL m_unused;
};

// The request of a transfer: what to copy or move from one folder to
// another.
class CZIBVOKFilesTransfer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFilesTransfer)

 public:
  static constexpr DWORD kClassID = 13000196;
  explicit CZIBVOKFilesTransfer(DWORD classId = kClassID);

  void SetAlwaysOverwrite(BOOL always) { m_alwaysOverwrite.SetValue(always); }
  void SetTransferType(BOOL type) { m_transferType.SetValue(type); }
  CVOKString& GetPathSource() { return m_pathSource; }
  CVOKString& GetPathDestination() { return m_pathDestination; }
  CVOKArrayString& GetTransferFiles() { return m_transferFiles; }

 private:
  mBOOL m_alwaysOverwrite;
  mBOOL m_transferType;
  CVOKString m_pathSource;
  CVOKString m_pathDestination;
  CVOKArrayString m_transferFiles;
};

// Copies ("TransferType" 0) or moves (1) the items of a transfer request.
class CZAVOKFilesTransfer : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFilesTransfer)

 public:
  static constexpr DWORD kClassID = 11000034;
  explicit CZAVOKFilesTransfer(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

 private:
  CVOKFileSystem m_fileSystem;
};

// Removes the input folder, emptying it first when
// "DeleteFilesAndSubfolders" is set. A folder that does not exist is
// removed already; a share that cannot be reached is an error.
class CZAVOKFileFolderDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFolderDelete)

 public:
  static constexpr DWORD kClassID = 11000274;
  explicit CZAVOKFileFolderDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  void SetDeleteFilesAndSubfolders(BOOL remove) { m_deleteFilesAndSubfolders.SetValue(remove); }

 private:
  mBOOL m_deleteFilesAndSubfolders;
};

// A list of files: its sub-blocks are file blocks (its declared sub-block
// class).
class CZIBVOKFiles : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFiles)

 public:
  static constexpr DWORD kClassID = 13000197;
  explicit CZIBVOKFiles(DWORD classId = kClassID);
};

// A folder and the names (or name patterns) of the files to delete in it:
// two unnamed sub-blocks, the folder, then the file list, each file naming by
// its "FullName" one file or one pattern.
class CZIBVOKFilesDelete : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFilesDelete)

 public:
  static constexpr DWORD kClassID = 13000246;
  explicit CZIBVOKFilesDelete(DWORD classId = kClassID);
  ~CZIBVOKFilesDelete() override;

  CZIBVOKFileFolder& GetFolder() { return m_folder; }
  CZIBVOKFiles& GetFiles() { return m_files; }

 private:
  CZIBVOKFileFolder m_folder;
  CZIBVOKFiles m_files;
};

// Deletes, in the request's folder (not below it), the files that each entry
// of its list names; the first failure ends the run. An empty list succeeds.
class CZAVOKFilesDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFilesDelete)

 public:
  static constexpr DWORD kClassID = 11000181;
  explicit CZAVOKFilesDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
