// The file-system object: the block on which the file primitives are called.
// Each operation answers TRUE or FALSE and records its failures on the
// object's error list, from which the caller takes them over.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "infoblock/infoblock.h"

class CZIBVOKFile;
class CZIBVOKFileFolder;

// The long form of a path: "\\?\UNC\" + the path without its first two
// characters when it starts with two backslashes, else "\\?\" + the path.
void AddLongPathPrefix(CString& path);
// The long form for a path of 260 characters or more; shorter paths stay.
void ApplyLongPathRule(CString& path);

class CVOKFileSystem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKFileSystem)

 public:
  // Error context of creating a folder.
  static constexpr DWORD kContextFolderCreate = 16000036;

  CVOKFileSystem();

  // Deletes the file at the block's "FullPath"; a missing file, path or
  // network name counts as deleted. An unreadable or empty path: 16000115.
  virtual BOOL FileDelete(CZIBVOKFile* file);

  // Creates the folder at the block's "FullPath" with its missing parents;
  // an existing folder succeeds. A drive root or a share is never created as
  // a parent. Failures carry the context 16000036.
  virtual BOOL FolderCreate(CZIBVOKFileFolder* folder);
  // FolderCreate on a folder block with that path.
  virtual BOOL FolderCreatePath(const CString& path);
  // Creates the folder that holds the file (with missing parents).
  virtual BOOL FolderCreateForFile(CZIBVOKFile* file);

  // Reads every byte of the file at the path into bytes (replacing what
  // they held), opening it for reading without locking others out. Failures
  // carry the context 16000008.
  virtual BOOL FileReadBytesPath(const CString& path, CVOKBinary& bytes);
  // The same for the block's "FullPath", without a leading "file://" (any
  // case); an empty path fails (16000115).
  virtual BOOL FileReadBytes(CZIBVOKFile* file, CVOKBinary& bytes);

  // Write the bytes, or the text, to the file at the block's "FullPath",
  // creating its folder when missing and opening the file exclusively
  // (waiting while another opener holds it). Append keeps the content and
  // writes at its end; otherwise the file is replaced.
  virtual BOOL FileWriteBytes(CZIBVOKFile* file, const CVOKBinary& bytes, BOOL append);
  // As UTF-16 text: a new or replaced file starts with FF FE; appending to an
  // existing file writes CR LF before the text and no second mark.
  virtual BOOL FileWriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append);
  // The same as UTF-8 with the mark EF BB BF.
  virtual BOOL FileWriteTextUTF8(CZIBVOKFile* file, const CVOKString& text, BOOL append);

 private:
  // Reads the block's "FullPath": no block fails (16000115), a failed read
  // takes over the block's errors.
  BOOL ReadFullPath(CVOKInfoBlock* block, CString& path);
  // The steps of both text writers; utf8 chooses the encoding.
  BOOL WriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append, BOOL utf8);
  // Reads the block's "FullPath" into a file block (failure: the block's
  // errors on this object) and creates its folder.
  BOOL PrepareWrite(CZIBVOKFile* file, CZIBVOKFile& target);
};
