// File and folder info blocks: every file or folder the system touches is an
// info block that carries its path ("FullPath", also its unique key). A file
// block adds its content, version, size, times, its open file ("Interface")
// and whether it is a temporary file to delete; text files add their text and
// encoding, delimited files their table. The parameters of a file search are
// a block of their own. Report files built from resource texts are in
// system/files/report_csv.h.
#pragma once

#include "core/binary/binary.h"
#include "core/containers/file.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/block/infoblock.h"

// The base of files and folders.
class CZIBVOKFileObject : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileObject)

 public:
  static constexpr DWORD kClassID = 13000221;
  explicit CZIBVOKFileObject(DWORD classId = kClassID);

  // With another file object: outcome is the equality of the two unique keys
  // when both are set and not empty, else of the two full paths (exactly or
  // ignoring case) when both are not empty. Any other case, and an object
  // that is not a file object, fails with 16000115 (outcome untouched).
  BOOL Compare(const CVOKObject* other, int& outcome) const override;

  const CVOKString& GetFullPath() const { return *m_path; }
  // Sets the path as it stands: a path made of names found on disk, in a
  // record or in mail is literal (a CVOKStringLiteral behind "FullPath"),
  // never expanded when it is read, nor taken for a resource form.
  void SetFullPath(const CString& path);
  // Sets a path as configuration gives it: its resource form and its
  // placeholders are resolved when it is read.
  void SetFullPathConfigured(const CString& path);
  BOOL IsFullPathLiteral() const { return m_path == &m_literalFullPath ? TRUE : FALSE; }
  // "FullPath" given a literal text (CVOKStringLiteral) is literal; given any
  // other value, it is read as configured.
  BOOL SetDataItemValue(const CString& name, const CVOKObject* value) override;
  using CVOKInfoBlock::SetDataItemValue;
  BOOL IsPathEmpty() const { return m_path->IsEmpty(); }
  BOOL GetUNCOnly() const { return m_uncOnly.GetValue(); }
  void SetUNCOnly(BOOL only) { m_uncOnly.SetValue(only); }

  // Resource text numbers of the display names of files and of folders.
  static constexpr DWORD kTextFileDisplayName = 15001389;
  static constexpr DWORD kTextFolderDisplayName = 15001390;

  // Values that follow from the path, by name (exact, then ignoring case):
  // "Hyperlink" (a "file://" link with each blank as "%20"), "FullPath" (a
  // stored "<%Resource=" key "%>" path with its parts joined by "^" answers
  // that resource file's path: 16000115 without application resources,
  // 16000148 when there is none), "IsUNC", "IsRoot" (a drive root, a folder
  // directly under one, a share root) and "FolderPathParent" (with a
  // trailing "\", empty where "IsRoot" holds). A path that cannot be read
  // fails with the block's errors.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The path as "FullPath" answers it (a literal path as it stands; else the
  // resource form resolved, place holders expanded); FALSE with the block's
  // errors.
  BOOL ReadComputedPath(CString& path);

 protected:
  // The stored path: m_fullPath, or m_literalFullPath while the path is
  // literal (the records of "FullPath" and "UniqueKey" then hold that one).
  CVOKString& StoredPath() { return *m_path; }
  void UsePathObject(CVOKString* path);

  CVOKString m_fullPath;
  CVOKStringLiteral m_literalFullPath;
  CVOKString* m_path = &m_fullPath;
  CVOKString m_hyperlink;
  mBOOL m_uncOnly;
};

// A folder: its path and nothing more.
class CZIBVOKFileFolder : public CZIBVOKFileObject {
  DECLARE_DYNCREATE(CZIBVOKFileFolder)

 public:
  static constexpr DWORD kClassID = 13000000;
  explicit CZIBVOKFileFolder(DWORD classId = kClassID);

  // TRUE when "FullPath" is not empty.
  BOOL IsConfigured() const override;
  // Without a window class in the settings, the folder browser (empty root)
  // sets "FullPath"; with one, the block's window.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
  // "FullPath" and "Path": the path with a trailing "\" (which the block
  // keeps); "Name": the last component; "DisplayName": the resource text of
  // folders for a path below a root, else the path; others as a file object.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // TRUE when "FullPath" has the form \\server\share (three "\").
  BOOL IsShareRootPath();
};

// A file on disk or in memory.
class CZIBVOKFile : public CZIBVOKFileObject {
  DECLARE_DYNCREATE(CZIBVOKFile)

 public:
  static constexpr DWORD kClassID = 13000034;
  // The name of the scramble key's data item: letters outside ASCII, so that
  // no configuration text or lookup path names it by accident.
  static constexpr const char16_t* kScrambleKeyName = u"\u00DE\u00E6\u00F0\u00F8\u00FE";
  // Error contexts of opening a file for reading and for writing.
  static constexpr DWORD kContextRead = 16000008;
  static constexpr DWORD kContextWrite = 16000010;
  // Waiting while another opener holds the file: steps of 500 ms up to 5 s.
  static constexpr DWORD kRetryStepMs = 500;
  static constexpr DWORD kRetryLimitMs = 5000;

  explicit CZIBVOKFile(DWORD classId = kClassID);
  // A temporary file ("TempFileDeleteWhenDestroyed") is deleted first; a
  // failed delete is ignored.
  ~CZIBVOKFile() override;

  // Closes the open file, then opens the path with the class library's
  // flags, retrying while another opener holds the file (sharing or lock
  // violation) in steps of 500 ms on the clock, for at most 5 s. FALSE with
  // the system error recorded.
  BOOL OpenWithRetry(const CString& path, UINT flags);
  // Opens "FullPath" for writing, creating the file; do-not-truncate keeps
  // its content. Open mode 1. FALSE with the system error and the context
  // 16000010.
  BOOL OpenWrite(BOOL binary, BOOL doNotTruncate, BOOL exclusive);
  // Opens "FullPath" for reading (read access; exclusive or compatibility
  // sharing), retrying as OpenWithRetry; the open mode becomes 0. An empty
  // path fails (16000115); failures carry the context 16000008.
  BOOL OpenRead(BOOL binary, BOOL exclusive);

  // Opens the block's interface in the mode (0 read, 1 write appending, 2
  // create) through the open action; an open interface stays as it is (TRUE,
  // its mode kept). Failures take over the action's errors.
  BOOL FileOpen(DWORD mode) override;
  // Without a window class in the settings: a block to save ("Save") gets
  // the file dialog, saving, with "ExtensionDefault" as its only extension;
  // any other the window linked to its class, else the file dialog opening
  // (the file window class). With a window class: the block's window.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  // The open mode of the file's interface (0 read, 1 write, 2 create).
  DWORD GetFileHandle() const override;

  // "FullName", "Name", "Extension", "Path", "HyperlinkPath", "DisplayName"
  // (the resource text of files) and, read from the disk the first time and
  // then kept, "LastModified", "CreationTime" and "Size"; others as a file
  // object.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The last component of a path (after its last "\" or "/"), the whole path
  // without a separator.
  static CString NameOfPath(const CString& path);

  // The folder part of a path: the text before its last "\" or "/"
  // (whichever comes later) followed by "\"; empty without a separator.
  static CString FolderOfPath(const CString& path);

  CVOKBinary& GetScrambleKey() { return m_scrambleKey; }
  BOOL GetContentOnDisk() const { return m_contentOnDisk.GetValue(); }
  void SetContentOnDisk(BOOL onDisk) { m_contentOnDisk.SetValue(onDisk); }
  CVOKBinary& GetData() { return m_data; }
  BOOL GetTempFileDeleteWhenDestroyed() const { return m_tempFileDeleteWhenDestroyed.GetValue(); }
  void SetTempFileDeleteWhenDestroyed(BOOL remove) { m_tempFileDeleteWhenDestroyed.SetValue(remove); }
  CVOKFile& GetInterface() { return m_interface; }
  const CVOKFile& GetInterface() const { return m_interface; }

 protected:
  CVOKBinary m_scrambleKey;
  mBOOL m_contentOnDisk{TRUE};
  mBOOL m_save;
  CVOKBinary m_data;
  mVERSION m_fileVersion;
  CVOKString m_extensionDefault;
  mSIZE m_size;
  CVOKTime m_creationTime;
  CVOKTime m_lastModified;
  mBOOL m_tempFileDeleteWhenDestroyed;
  CVOKFile m_interface;

 private:
  // The steps of OpenWrite and OpenRead: opens "FullPath" with the flags in
  // an error scope of the context; the open mode becomes openMode.
  BOOL OpenFullPath(DWORD context, UINT flags, DWORD openMode);
};

// A text file: its text and the encoding it is written in. Dialogs propose
// the extension "txt".
class CZIBVOKFileText : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKFileText)

 public:
  static constexpr DWORD kClassID = 13000287;
  // The encoding of UTF-8 text (a new file starts with EF BB BF).
  static constexpr DWORD kEncodingUTF8 = 3;

  explicit CZIBVOKFileText(DWORD classId = kClassID);

  // "Data": the bytes, first made from "Text" (UTF-16 with a terminating
  // zero) when empty; "Text": the text, first read from "Data" (which may
  // read the file) when empty. Others as a file.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CVOKString& GetText() { return m_text; }
  // Expands the placeholders of "Text" in place, in the context of the given
  // block (a template text filled for an object), with HTML escaping of the
  // values when html is set. A literal text stays as it is. On failure the
  // text is kept and this block takes over the context block's errors; a
  // missing context fails with 16000115.
  BOOL ExpandText(CVOKInfoBlock* context, BOOL html);
  DWORD GetEncoding() const { return m_encoding.GetValue(); }
  void SetEncoding(DWORD encoding) { m_encoding.SetValue(encoding); }

 protected:
  CVOKString m_text;
  mDWORD m_encoding;
};

// A comma-separated (or otherwise delimited) text file in UTF-8.
class CZIBVOKFileDelimited : public CZIBVOKFileText {
  DECLARE_DYNCREATE(CZIBVOKFileDelimited)

 public:
  static constexpr DWORD kClassID = 13000392;
  CZIBVOKFileDelimited();
};

// A table read from a delimited text file: the column names from its first
// line and one string array per further line.
class CZIBVOKDelimitedFile : public CZIBVOKFile {
  DECLARE_DYNCREATE(CZIBVOKDelimitedFile)

 public:
  static constexpr DWORD kClassID = 13000127;
  explicit CZIBVOKDelimitedFile(DWORD classId = kClassID);

  // "Row" + a decimal number: that row (from 0) as a string array; a missing
  // number or a row that does not exist fails with 16000115.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // The fields of one line cut at the delimit characters (a field in double
  // quotes kept whole when quotes are checked); FALSE for an empty separator.
  BOOL SplitLine(const CVOKString& line, CVOKArrayString& fields) const;

  CVOKArrayString& GetColumns() { return m_columns; }
  CVOKArrayStringArray& GetRows() { return m_rows; }
  const CVOKString& GetCommentCharacters() const { return m_commentCharacters; }
  void SetDelimitCharacters(const CString& characters) { m_delimitCharacters = characters; }
  void SetCommentCharacters(const CString& characters) { m_commentCharacters = characters; }
  void SetCheckForQuotes(BOOL check) { m_checkForQuotes.SetValue(check); }

 protected:
  CVOKArrayString m_columns;
  CVOKArrayStringArray m_rows;
  CVOKString m_delimitCharacters{u","};
  CVOKString m_commentCharacters;
  mBOOL m_checkForQuotes{TRUE};
};

// The parameters of a file search: the name and extension patterns, the
// folders to search and whether their subfolders are searched too. A new
// block matches every file in no folder at all.
class CZIBVOKFileSearchParms : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileSearchParms)

 public:
  static constexpr DWORD kClassID = 13000402;
  explicit CZIBVOKFileSearchParms(DWORD classId = kClassID);

  CVOKString& GetSearchFilename() { return m_searchFilename; }
  CVOKString& GetSearchExtension() { return m_searchExtension; }
  CVOKArrayString& GetFileFolderRoots() { return m_fileFolderRoots; }
  BOOL GetIncludeSubfolders() const { return m_includeSubfolders.GetValue(); }
  void SetIncludeSubfolders(BOOL include) { m_includeSubfolders.SetValue(include); }

 private:
  CVOKString m_searchFilename{u"*"};
  CVOKString m_searchExtension{u"*"};
  CVOKArrayString m_fileFolderRoots;
  mBOOL m_includeSubfolders{TRUE};
};
