// The file actions: reading, deleting and searching files, reading delimited
// files, the cache-file actions of info blocks and the update of the running
// program's file (the CSV report's writing actions are in
// system/files/report_csv.h). Each constructor declares the
// action's data items, members and input.
#pragma once

#include "core/containers/ptr.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

// Deletes the file of a file block.
class CZAVOKFileDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileDelete)

 public:
  static constexpr DWORD kClassID = 11000253;
  explicit CZAVOKFileDelete(DWORD classId = kClassID);
  // Deletes the file of the input file block (a missing file counts as
  // deleted); another input fails (16000115), a failed delete with the file
  // system's errors.
  BOOL Execute(CVOKObject* object) override;
};

// Reads the bytes of a file block's file into its "Data": the read action of
// "Data". The file-block class is the one the registry holds for the file
// class ID when the action is built; without one the action declares no
// input class.
class CZAVOKFileRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileRead)

 public:
  static constexpr DWORD kClassID = 11000192;
  explicit CZAVOKFileRead(DWORD classId = kClassID);

  // Fills the file block's "Data" from the disk unless it holds bytes
  // already. A scrambled file (marker 00 00 EE BB EE) of a block with a
  // scramble key is unscrambled. A failed read records whether the file is
  // missing and fails with the file system's errors; an input that is no
  // file block fails (16000115).
  BOOL Execute(CVOKObject* object) override;
  // Fills the file block's "Data" from bytes read from its file by other
  // means, unscrambled as Execute does. FALSE when they cannot be kept.
  static BOOL TakeFileBytes(CZIBVOKFile& file, CVOKBinary& bytes);

  // TRUE when the last read failed because the file does not exist
  // ("ResultNotFound", not saved).
  BOOL GetFileMissing() const { return m_fileMissing.GetValue(); }
  void SetFileMissing(BOOL missing) { m_fileMissing.SetValue(missing); }

 private:
  mBOOL m_fileMissing;
};

// Fills an info block from its cache file.
class CZAVOKInfoBlockCacheRead : public CZAVOKFileRead {
  DECLARE_DYNCREATE(CZAVOKInfoBlockCacheRead)

 public:
  static constexpr DWORD kClassID = 11000251;
  explicit CZAVOKInfoBlockCacheRead(DWORD classId = kClassID);
  // See config/files/config_cache.cpp.
  BOOL Execute(CVOKObject* object) override;
};

// Deletes the cache file of an info block.
class CZAVOKInfoBlockCacheDelete : public CZAVOKFileDelete {
  DECLARE_DYNCREATE(CZAVOKInfoBlockCacheDelete)

 public:
  static constexpr DWORD kClassID = 11000252;
  explicit CZAVOKInfoBlockCacheDelete(DWORD classId = kClassID);
  // See config/files/config_cache.cpp.
  BOOL Execute(CVOKObject* object) override;
};

// Searches files with the given parameters into a list of file records.
class CZAVOKFileSearch : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileSearch)

 public:
  static constexpr DWORD kClassID = 11000290;
  // The text kind whose text the search names by its own ID, and that ID.
  static constexpr DWORD kSearchTextKind = 22;
  static constexpr DWORD kSearchTextID = 16000279;

  explicit CZAVOKFileSearch(DWORD classId = kClassID);

  // Text kind 22 is 16000279; every other kind as for any action.
  DWORD GetTextResourceID(DWORD textKind) const override;
  // Searches the roots of the source parameters into the destination list.
  BOOL Execute(CVOKObject* object) override;

  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }

 private:
  CVOKFileSystem m_fileSystem;
};

// Searches the files of one folder that match a pattern ("*.*" in a new
// action) into a list of file records.
class CZAVOKFileFolderSearchFiles : public CZAVOKFileSearch {
  DECLARE_DYNCREATE(CZAVOKFileFolderSearchFiles)

 public:
  static constexpr DWORD kClassID = 12000121;
  explicit CZAVOKFileFolderSearchFiles(DWORD classId = kClassID);
  // The matching files of the source folder (this folder only) into the
  // destination list, unless the list holds records already.
  BOOL Execute(CVOKObject* object) override;

  CVOKString& GetPattern() { return m_pattern; }

 private:
  CVOKString m_pattern{u"*.*"};
};

// Reads a delimited file into its columns and rows; lines that a caller puts
// into the action are read instead of the file.
class CZAVOKDelimitedFileRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKDelimitedFileRead)

 public:
  static constexpr DWORD kClassID = 11000047;
  explicit CZAVOKDelimitedFileRead(DWORD classId = kClassID);
  // Fills the input's "Columns" from the first line and its "Rows" from the
  // lines after it, unless it holds rows already. Lines that are empty, that
  // start with the comment characters or whose field count differs from the
  // column count are passed over.
  BOOL Execute(CVOKObject* object) override;

  CVOKArrayString& GetLines() { return m_lines; }

 private:
  CVOKArrayString m_lines;
};

// Replaces the running program's file (the destination, a CZIBVOKFile) by
// a new copy (the source, a CZIBVOKFile) through the suite's separate update
// program "ConsoleUpdate.exe" in the application's folder: the program
// cannot overwrite its own files while it runs. The action writes the
// record "ConsoleUpdate.dat" beside the update program, starts the program
// from an argument vector (its path alone; no shell reads a command line)
// and does not wait for it.
//
// The record, little-endian, without header or padding: the process ID (4
// bytes); the main window's handle value (4 bytes; 0 unless the window is
// sent); the source path, the destination path and the restart command,
// each UTF-16 with a terminating zero character. The restart command is the
// destination path between double quotes, or empty (the zero alone)
// without restart.
class CZAVOKAppCurrentFileUpdate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKAppCurrentFileUpdate)

 public:
  static constexpr DWORD kClassID = 11000363;
  static constexpr const char16_t* kProgramName = u"ConsoleUpdate.exe";
  static constexpr const char16_t* kRecordName = u"ConsoleUpdate.dat";
  explicit CZAVOKAppCurrentFileUpdate(DWORD classId = kClassID);

  // FALSE with 16000115 for another input or without an application; with
  // ERROR_INVALID_HANDLE when the window is to be sent and the application
  // has none; 16000115 for an empty application folder; 16000128 when the
  // update program is missing (nothing written then); the file system's
  // errors, or the start's, when the record cannot be written or the
  // program not started.
  BOOL Execute(CVOKObject* object) override;
  // The record's bytes for the process, the window handle value and the two
  // paths, with this action's restart switch.
  void BuildRecord(DWORD processId, DWORD window, const CString& source, const CString& destination,
                   CVOKBinary& record) const;

  // Restart the program after the update (TRUE in a new action).
  BOOL GetRestart() const { return m_restart.GetValue(); }
  void SetRestart(BOOL restart) { m_restart.SetValue(restart); }
  // Update at once, sending the running program's main window for the
  // update program to wait for (TRUE in a new action).
  BOOL GetImmediate() const { return m_immediate.GetValue(); }
  void SetImmediate(BOOL immediate) { m_immediate.SetValue(immediate); }

 private:
  mBOOL m_restart{TRUE};
  mBOOL m_immediate{TRUE};
};
