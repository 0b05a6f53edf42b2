// The file-system object: the block on which the file primitives are called.
// Each operation answers TRUE or FALSE and records its failures on the
// object's error list, from which the caller takes them over.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "infoblock/infoblock.h"

class CZIBVOKFile;
class CZIBVOKFileFolder;
class CVOKXMLDocument;
class CZZVOKXMLItem;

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

  // --- Info-block files (system/infoblock_files.cpp) ------------------------
  // Writes the block's configuration document to the file (UTF-8 with its
  // mark, lines joined with CR LF), replacing it in one atomic step; a
  // user-configured block with a ConfigID first rotates two backups. Refuses
  // (16000115) a block of an external configuration file or one filled from
  // its cache; a failed write is 16000037 and leaves the old file.
  virtual BOOL SaveBlockFile(const CString& path, CVOKInfoBlock* block);
  // Stamps the block ("ConfigComputer", "LastModifiedTime",
  // "LastModifiedBy", persisted with "ConfigID") and writes it as the root
  // element of the document.
  virtual BOOL BuildBlockDocument(CVOKInfoBlock* block, CVOKXMLDocument* document);
  // Parses the lines and reads the block from the one top-level element.
  virtual BOOL ReadBlockFromLines(const std::vector<std::u16string_view>& lines, CVOKInfoBlock* block);
  // Reads the block from its file: TRUE without reading when the file is
  // missing or unchanged since the block last read it; reads retried on
  // sharing and lock violations (10 attempts, 500 ms apart). A file that
  // cannot be read leaves the block as it was, with an error naming the file.
  virtual BOOL LoadBlockFile(const CString& path, CVOKInfoBlock* block);
  virtual BOOL ReadBlockFromXML(CVOKInfoBlock* block, const std::vector<std::unique_ptr<CZZVOKXMLItem>>& elements);
  virtual CVOKInfoBlock* CreateSubBlockFromXML(CVOKInfoBlock* block, const CZZVOKXMLItem& element);
  // Deletes the file; a missing one counts as deleted.
  virtual BOOL DeleteBlockFile(const CString& path, CVOKInfoBlock* block);
  // Keeps two backups beside the file: name-1.bak and name-2.bak. Each copy
  // replaces its target atomically, so the folder always holds a readable
  // copy of every generation.
  BOOL BackupConfigFile(const CString& path);
  // Reads a block from a configuration text of exactly one element.
  virtual BOOL CopyBlockXML(const std::vector<std::u16string_view>& lines, CVOKInfoBlock* block);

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
