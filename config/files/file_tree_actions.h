// Actions that open, create, copy, write, transfer and delete files and
// folders, and start programs for files; the request block of a transfer.
// Each runs its work on a file-system object and takes over its errors.
#pragma once

#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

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

// What a copy does with a destination that exists already: "Type" 1 copies
// only a newer source; "Type" 0 skips an exact duplicate and otherwise looks
// for a free sequence name, built from one of two resource texts ("Preface
// Sequence" chooses) with the counter "DuplicateSequenceNumber", which only
// grows.
class CZIBVOKFileOptionsDuplicate : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileOptionsDuplicate)

 public:
  static constexpr DWORD kClassID = 13000140;
  static constexpr DWORD kTypeSequenceName = 0;
  static constexpr DWORD kTypeNewerOnly = 1;
  // The name templates: the number after the name, and the number in front.
  static constexpr DWORD kTextSequenceAfter = 15000298;
  static constexpr DWORD kTextSequenceBefore = 15000300;

  explicit CZIBVOKFileOptionsDuplicate(DWORD classId = kClassID);

  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  BOOL GetPrefaceSequence() const { return m_prefaceSequence.GetValue(); }
  void SetPrefaceSequence(BOOL preface) { m_prefaceSequence.SetValue(preface); }
  CVOKString& GetPrefaceSequenceText() { return m_prefaceSequenceText; }
  DWORD GetDuplicateSequenceNumber() const { return m_duplicateSequenceNumber.GetValue(); }
  void SetDuplicateSequenceNumber(DWORD number) { m_duplicateSequenceNumber.SetValue(number); }
  // The text ID of the template that "PrefaceSequence" chooses.
  DWORD GetSequenceTextID() const {
    return m_prefaceSequence.GetValue() ? m_textSequenceBefore.GetValue() : m_textSequenceAfter.GetValue();
  }

 private:
  mDWORD m_type{kTypeNewerOnly};
  mBOOL m_prefaceSequence;
  CVOKString m_prefaceSequenceText{u"-"};
  mDWORD m_duplicateSequenceNumber;
  mDWORD m_textSequenceAfter{kTextSequenceAfter};
  mDWORD m_textSequenceBefore{kTextSequenceBefore};
};

// Copies the source file block onto the destination (a source and
// destination pair): creates the destination's folder, then copies the file
// unless the destination is as new or newer; a source whose content is in
// memory is written from its "Data" with its times. With duplicate options
// an existing destination is first handled by them ("ResultCode" 2: the
// destination is as new; 3: an exact duplicate exists; no copy then).
class CZAVOKFileCopy : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileCopy)

 public:
  static constexpr DWORD kClassID = 11000191;
  static constexpr DWORD kResultCopied = 0;
  static constexpr DWORD kResultNotNewer = 2;
  static constexpr DWORD kResultDuplicate = 3;
  // The sub-block that holds a sequence-name candidate while one is sought.
  static constexpr const char16_t* kSequenceFileName = u"SequenceFile";
  // Sequence names tried before the search gives up (ERROR_FILE_EXISTS).
  static constexpr int kSequenceAttempts = 10000;

  explicit CZAVOKFileCopy(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  // Decides about an existing destination by the options: sets "ResultCode"
  // when the copy must not run, or moves the destination to a free sequence
  // name. FALSE with errors when the decision cannot be made.
  virtual BOOL HandleExistingDestination(CVOKObject* input, CZIBVOKFileOptionsDuplicate* options, CZIBVOKFile* source,
                                         CZIBVOKFile* destination);
  // Tries sequence names (the counter raised before each) in the sub-block
  // "SequenceFile" until one is free (it becomes the destination's path and,
  // when the destination has a hyperlink folder, its hyperlink) or holds an
  // exact duplicate of the source ("ResultCode" 3). A template that gives the
  // previous candidate again fails (16000128).
  virtual BOOL MakeSequenceName(CZIBVOKFileOptionsDuplicate* options, CZIBVOKFile* source, CZIBVOKFile* destination,
                                const CString& previous);

  DWORD GetResultCode() const { return m_resultCode.GetValue(); }
  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }
  // The options for an existing destination (not owned); null: the newer-file
  // rule of the file-system copy alone.
  CZIBVOKFileOptionsDuplicate* GetDuplicateOptions() const { return m_duplicateOptions; }
  void SetDuplicateOptions(CZIBVOKFileOptionsDuplicate* options) { m_duplicateOptions = options; }

 private:
  mDWORD m_resultCode;
  CVOKFileSystem m_fileSystem;
  CZIBVOKFileOptionsDuplicate* m_duplicateOptions = nullptr;  // not owned
  // What the name templates read (not saved): the destination's name
  // without its last extension ("DestinationName"), that extension with its
  // dot or empty ("DestinationExtension"), and the options'
  // "DuplicateSequenceNumber" and "PrefaceSequenceText" of the attempt.
  CVOKStringLiteral m_sequenceName;
  CVOKStringLiteral m_sequenceExtension;
  mDWORD m_sequenceNumber;
  CVOKString m_sequencePreface;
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

// A list of transfer requests: its sub-blocks are transfer requests (its
// declared sub-block class).
class CZIBVOKFilesTransferArray : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFilesTransferArray)

 public:
  static constexpr DWORD kClassID = 13000198;
  explicit CZIBVOKFilesTransferArray(DWORD classId = kClassID);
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

// Creates the input folder, with every missing folder above it, through a
// file-system object made for the call; its errors become the action's.
class CZAVOKFileFolderCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFolderCreate)

 public:
  static constexpr DWORD kClassID = 11000236;
  explicit CZAVOKFileFolderCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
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
