// The file-system object: the block on which the file primitives are called.
// Each operation answers TRUE or FALSE and records its failures on the
// object's error list, from which the caller takes them over.
#pragma once

#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

#include "core/binary/binary.h"
#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "platform/win32/files.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKFile;
class CZIBVOKFileFolder;
class CVOKXMLDocument;
class CZZVOKXMLItem;
class CZIBVOKFileObject;
class CZIBVOKFileSearchParms;
class CZIBVOKFilesAssociated;
struct ITEMIDLIST;

// The long form of a path: "\\?\UNC\" + the path without its first two
// characters when it starts with two backslashes, else "\\?\" + the path.
void AddLongPathPrefix(CString& path);
// The long form for a path of 260 characters or more; shorter paths stay.
void ApplyLongPathRule(CString& path);
// Adds a "\" unless the path already ends in one (an empty path becomes "\").
void PathAddTrailingBackslash(CString& path);

// TRUE when the text holds any of / \ : * ? " > < |.
BOOL FilenameHasInvalidChars(const CString& text);
// Replaces each of those characters by the replacement, then trims white
// space at both ends.
void FilenameInvalidCharsReplace(CString& text, const CString& replacement);
// TRUE when the folder's "FullPath" is not empty and holds no "\::" (a shell
// item that is no file-system folder).
BOOL IsFileSystemFolder(CZIBVOKFileFolder* folder);

// The shell's item identifier list of a path (the desktop folder's parse)
// into the holder; FALSE, the holder empty, when the parse fails: a path
// that is not absolute, cannot be mapped or does not exist.
BOOL ParseShellDisplayName(const CString& path, CVOKPtrCoTaskMem<ITEMIDLIST>& list);
// The file-system path of a shell item with a trailing ""; FALSE without
// an error when the item has none.
BOOL FolderPathFromIDList(const ITEMIDLIST* list, CString& folder);

// The command line with every occurrence of the token (ignoring case)
// replaced by the value inside the argument that holds it, its arguments
// written back one by one, so the value cannot split into more arguments or
// reach a shell. With appendWhenAbsent the value is added as a last argument
// when no argument held the token.
CString CommandLineWithValue(const CString& commandLine, const CString& token, const CString& value,
                             BOOL appendWhenAbsent);

// The network form of a local path: a path that starts with two
// backslashes as it stands; a drive path through the drive's network
// connection when it has one, else the drive's administrative share on this
// computer ("\\computer\C$\rest"). An empty path fails with 16000115, a
// path that is neither with 16000128; errors go to the block.
BOOL GetUniversalPath(CVOKInfoBlock* block, const CString& path, CString& result);
// The application's "ExecutableFolder". Without an application FALSE with
// nothing recorded; a failed read takes over the application's errors and
// an empty folder fails with 16000115, both on the block (when given).
BOOL GetExecutableFolder(CVOKInfoBlock* block, CString& out);
// The file dialog's filter for the extensions: "*.x|*.x|" for each (an empty
// list or entry counts as "*"), then one more "|".
CString FileBrowseFilter(const CVOKArrayString& extensions);

// One writer's turn on a file (see CVOKFileSystem::LockFileWrites): the
// process's lock of the path's stripe, and while the outermost turn of the
// stripe lasts, the machine-wide lock of the same stripe.
class CVOKFileWriteTurn {
 public:
  explicit CVOKFileWriteTurn(std::size_t stripe);
  ~CVOKFileWriteTurn();
  CVOKFileWriteTurn(const CVOKFileWriteTurn&) = delete;
  CVOKFileWriteTurn& operator=(const CVOKFileWriteTurn&) = delete;

 private:
  std::size_t m_stripe;
  std::unique_ptr<platform::MachineWriteLock> m_machine;
};

class CVOKFileSystem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKFileSystem)

 public:
  // Error context of creating a folder.
  static constexpr DWORD kContextFolderCreate = 16000036;

  // Error contexts of reading the executable's folder and of the sources of
  // a copy.
  static constexpr DWORD kContextModuleFolder = 16000012;
  static constexpr DWORD kErrorSourceMissing = 16000163;
  // Draws of a random file name before giving up.
  static constexpr int kUniqueNameAttempts = 100;

  CVOKFileSystem();

  // --- Folders of the program and the machine ------------------------------
  // The folder of the running executable with a trailing "\", and its file
  // name when name is given. Failures carry the context 16000012.
  virtual BOOL GetModuleFolder(CString& folder, CString* name = nullptr);
  // The system folder with a trailing "\".
  virtual BOOL GetSystemFolder(CString& folder);
  // The private temporary folder, in its long form, with a trailing "\".
  virtual BOOL GetTempFolder(CString& folder);

  // --- Sizes and times -----------------------------------------------------
  // The size of the file at the block's stored "FullPath" (64 bits). A
  // missing file answers FALSE without an error.
  virtual BOOL FileGetSize(CZIBVOKFile* file, mSIZE& size);
  // The file's creation or last-write time as local time, converted by the
  // zone's rules at that instant.
  virtual BOOL FileGetCreationTime(CZIBVOKFile* file, CVOKTime& time);
  virtual BOOL FileGetLastModified(CZIBVOKFile* file, CVOKTime& time);
  // Sets the times that are valid (year 1982 on) and leaves the others.
  virtual BOOL FileSetTimes(CZIBVOKFile* file, const CVOKTime& lastWrite, const CVOKTime& creation);

  // --- Listing -------------------------------------------------------------
  // Appends the names (without path) of the files, or of the subfolders
  // (folders TRUE), of the folder that match the pattern ("*" as wildcard,
  // ignoring case; "*.*" is every name). "." and ".." are never listed, nor
  // are links (which are neither files nor folders to a walk of the tree).
  virtual BOOL FolderListEntries(CZIBVOKFileFolder* folder, CVOKArrayString& list, BOOL folders,
                                 const CString& pattern);
  // The plain names of the files of the folder at the path that match the
  // pattern; with recursive then those of every subfolder, depth first in
  // list order, as plain names too.
  virtual BOOL FolderFilesListPath(const CString& path, CVOKArrayString& list, const CString& pattern, BOOL recursive);

  // --- Searching -----------------------------------------------------------
  // Error contexts of listing files and subfolders.
  static constexpr DWORD kContextFilesList = 16000016;
  static constexpr DWORD kErrorSubfoldersList = 16000017;

  // Appends the plain names of the folder's files that match the pattern;
  // with recursive then those below it, as plain names too.
  virtual BOOL FolderFilesList(CZIBVOKFileFolder* folder, CVOKArrayString& list, const CString& pattern,
                               BOOL recursive);
  // Appends the names of every subfolder; a failure records 16000017.
  virtual BOOL FolderSubfoldersList(CZIBVOKFileFolder* folder, CVOKArrayString& list);
  virtual BOOL FolderSubfoldersList(const CString& path, CVOKArrayString& list);
  // TRUE and the full path of the first file of that name (exact, then
  // ignoring case) in the folder or, with recursive, below it. FALSE when
  // not found; never records an error.
  virtual BOOL FileFind(CZIBVOKFileFolder* folder, const CString& name, CString& path, BOOL recursive);
  // Fills file records from index on with the files (not folders or links)
  // that the search path (folder path + pattern) finds: name, full
  // path, size, creation and last-write time. No match adds nothing.
  virtual BOOL FolderSearchFiles(const CString& searchPath, const CString& folderPath, CZIBVOKFilesAssociated* list,
                                 INT& index);
  // The files of a root folder and, when the parameters include subfolders,
  // of every folder below it, breadth first.
  virtual BOOL FilesSearchRoot(CZIBVOKFileFolder* root, CZIBVOKFileSearchParms* parameters,
                               CZIBVOKFilesAssociated* list, INT& index);
  // Every root of the parameters searched; the list holds what was found.
  virtual BOOL FilesSearch(CZIBVOKFileSearchParms* parameters, CZIBVOKFilesAssociated* list);

  // --- Copying, moving, deleting -------------------------------------------
  // Copies the source's file onto the destination's. Without always, an
  // existing destination as new as the source or newer stays, and the copy
  // succeeds. The copy goes to a temporary file beside the destination that
  // replaces it only when complete. A missing source fails with 16000163.
  virtual BOOL FileCopy(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always);
  // Copy, check, delete the source. The source is deleted only after a real
  // copy (flushed to disk first) or when the destination that the copy left
  // in place holds the same bytes; otherwise the source stays and the move
  // succeeds without deleting it.
  virtual BOOL FileMove(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always);
  // Whether the two files hold the same bytes (read in pieces, never whole).
  // A file that cannot be read records its system error.
  virtual BOOL FilesCompareBytes(const CString& first, const CString& second, BOOL& same);
  // A name prefix + 8 random digits + "." + extension that does not exist in
  // the folder, into name. Gives up after kUniqueNameAttempts draws
  // (ERROR_FILE_EXISTS).
  virtual BOOL FileNameUniqueRandom(CZIBVOKFileFolder* folder, const CString& prefix, const CString& extension,
                                    CString& name);
  // Deletes the files of the folder that match the pattern (not in
  // subfolders).
  virtual BOOL FilesDelete(CZIBVOKFileFolder* folder, const CString& pattern);
  // Deletes every file and subfolder of the folder, depth first; the folder
  // stays. A link inside is removed itself; what it points at is never
  // entered or touched.
  virtual BOOL FolderEmpty(CZIBVOKFileFolder* folder);
  // Transfers one item between two folders: a file name, copied (or moved
  // in mode 1), or a name pattern with "*" optionally after a sub-path; the
  // pattern "*.*" also transfers every subfolder, recursively. Mode 0
  // copies, 1 moves.
  virtual BOOL FilesTransfer(DWORD mode, const CString& item, const CString& source, const CString& destination,
                             BOOL always);
  // FilesTransfer for each item in order (an empty list fails: 16000115).
  virtual BOOL FilesTransferListCopy(const CVOKArrayString& items, const CString& source, const CString& destination,
                                     BOOL always);
  virtual BOOL FilesTransferListMove(const CVOKArrayString& items, const CString& source, const CString& destination,
                                     BOOL always);
  // --- Running programs ----------------------------------------------------
  // Starts the file's program with the parameters (command-line text split
  // by the Windows rules), working in the file's folder, without waiting.
  // The path is always one argument, whatever blanks or quotes it holds;
  // an empty path makes the parameters the whole command line. No shell
  // ever reads the line. TRUE when started (its process ID into processId
  // when given); FALSE without an error when it cannot start.
  virtual BOOL FileRun(CZIBVOKFile* file, const CString& parameters, DWORD flags, BOOL newConsole, DWORD* processId);
  // FileRun of a whole command line.
  virtual BOOL FileRunPath(const CString& commandLine, DWORD flags, BOOL newConsole, DWORD* processId);
  // The four-part version of the file's version resource (file version,
  // most significant part first); failures are Windows errors under the
  // context code 16000172.
  BOOL GetFileVersionNumbers(CZIBVOKFile* file, mVERSION& version);
  // GetFileVersionNumbers of the file at the path.
  BOOL FileGetVersionPath(const CString& path, mVERSION& version);
  // FileRunPath with normal priority in a new console.
  virtual BOOL RunCommandLine(const CString& commandLine, DWORD* processId);
  // Opens the file with the program registered for its kind, hidden: the
  // extension's default value under HKEY_CLASSES_ROOT names the kind, whose
  // "shell\open\command" is the command line. The path replaces "%1" inside
  // the argument that holds it, or is added as one more argument; no shell
  // reads the line. An empty path fails with 16000115; a file kind without a
  // registered command with ERROR_NO_ASSOCIATION.
  virtual BOOL FileOpenShell(CZIBVOKFile* file, DWORD* processId);
  // Opens the file with the browser registered for HTML files
  // ("htmlfile\shell\open\command" under HKEY_CLASSES_ROOT) in a new
  // console, the path put in as FileOpenShell does. No registered browser:
  // FALSE without an error.
  virtual BOOL FileOpenHTML(CZIBVOKFile* file, DWORD* processId);
  // The registered open command of the path's kind (see FileOpenShell).
  BOOL FindOpenCommand(const CString& path, CString& command);

  // --- Pickers (config/filesystem/file_pickers.cpp) -------------------------------------
  // A local path chosen for a block that must hold network paths has no
  // network form.
  static constexpr DWORD kErrorNoNetworkPath = 16000251;
  // The question whether to use the network form of a chosen path.
  static constexpr DWORD kTextUseNetworkPath = 15000617;
  // Rounds of a picker that the user sends back (a "No" to the network
  // form) before it counts as cancelled.
  static constexpr int kPickerRounds = 100;
  // Lets the user choose a folder, preselecting the folder's "FullPath"; the
  // choice (with a trailing "\") becomes its "FullPath". A folder block with
  // "UNCOnly" set takes a drive path in its network form after a yes to the
  // question 15000617 (a no asks again). Cancelled: 16000214; a choice that
  // is no file-system folder fails without an error of its own.
  virtual BOOL FolderBrowse(CZIBVOKFileFolder* folder, CVOKObject* parentDialog, const CString& root);
  // The same with the file dialog (open TRUE, save FALSE) over the
  // extensions, proposing "ExtensionDefault" and the block's "FullPath".
  virtual BOOL FileBrowse(BOOL open, CZIBVOKFile* file, const CVOKArrayString& extensions, CVOKObject* parentDialog);
  // FileBrowse with the file's "ExtensionDefault" as the only extension.
  BOOL FileBrowseDefaultExtension(BOOL open, CZIBVOKFile* file, CVOKObject* parentDialog);
  // Shows a file block: the file dialog, opening.
  BOOL DisplayFile(CZIBVOKFile* file, CVOKObject* parentDialog);

  // Keeps the end of a UTF-16 log: a file larger than keep bytes keeps the
  // whole lines after the first line feed past the cut (size - keep, made
  // even) behind a new mark FF FE, written as one atomic rewrite; with no
  // line feed past the cut, or keep 0, the file is deleted. A file without
  // the mark FF FE fails (16000128) and stays. Appends of other threads
  // wait while the file is read and replaced, so no line is lost or torn.
  virtual BOOL TrimUnicodeFile(CZIBVOKFile* file, DWORD64 keep);

  // The lines joined by CR LF, written as UTF-16 text.
  virtual BOOL WriteLinesToFile(CZIBVOKFile* file, const CVOKArrayString& lines, BOOL append);

  // Deletes the file at the block's "FullPath" (of any length); a missing
  // file or folder on the way counts as deleted. An unreachable share is an
  // error: the file may still be there. An unreadable or empty path:
  // 16000115.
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

  // Reads the file's text by its mark: FF FE is UTF-16, EF BB BF is UTF-8;
  // unmarked content is ISO 8859-1 when it holds no zero byte before its
  // last other byte, else UTF-16 without mark. A content of fewer than three
  // bytes is the empty text. A scrambled file is no plain text (16000128).
  // Opening waits while another opener holds the file, as every open does.
  virtual BOOL FileReadText(CZIBVOKFile* file, CVOKString& text);
  // The text split at line feeds (CR LF and LF give the same lines).
  virtual BOOL FileReadLines(CZIBVOKFile* file, CVOKArrayString& lines);
  // The text of a scrambled file (either form), or of a plain one as
  // FileReadText reads it; fewer than five bytes are the empty text. A
  // scrambled content that does not unscramble fails with 16000128.
  virtual BOOL FileReadTextScrambled(CZIBVOKFile* file, CVOKString& text);
  virtual BOOL FileReadLinesScrambled(CZIBVOKFile* file, CVOKArrayString& lines);
  // Writes the text in the scrambled UTF-8 form, replacing the file. Text
  // without a UTF-8 form fails with 16000115.
  virtual BOOL FileWriteTextScrambled(CZIBVOKFile* file, const CVOKString& text);

  // Write the bytes, or the text, to the file at the block's "FullPath",
  // creating its folder when missing and opening the file exclusively
  // (waiting while another opener holds it). Append keeps the content and
  // writes at its end; otherwise the file is replaced as a whole: readers
  // and a crash see the old content or the new, never a mix.
  virtual BOOL FileWriteBytes(CZIBVOKFile* file, const CVOKBinary& bytes, BOOL append);
  // As UTF-16 text: a new or replaced file starts with FF FE; appending to an
  // existing file writes CR LF before the text and no second mark.
  virtual BOOL FileWriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append);
  // The same as UTF-8 with the mark EF BB BF.
  virtual BOOL FileWriteTextUTF8(CZIBVOKFile* file, const CVOKString& text, BOOL append);
  // Whether the last FileWriteText or FileWriteTextUTF8 of this object
  // succeeded on a file that was not there: decided under the write lock of
  // its path, so of two writers only one is told it made the file.
  BOOL GetLastWriteCreated() const { return m_lastWriteCreated; }

  // --- Info-block files (config/filesystem/infoblock_files.cpp) ------------------------
  // Writes the block's configuration document to the file (UTF-8 with its
  // mark, lines joined with CR LF), replacing it in one atomic step; a
  // user-configured block with a ConfigID first rotates two backups. Refuses
  // (16000115) a block of an external configuration file or one filled from
  // its cache; a failed write is 16000037 and leaves the old file.
  virtual BOOL SaveBlockFile(const CString& path, CVOKInfoBlock* block);
  // Saves the block to its "ConfigFileFullPath" (empty: 16000115), creating
  // the folder of that path when it is missing.
  BOOL SaveBlockConfigFile(CVOKInfoBlock* block);
  // SaveBlockFile after creating the folder of the path when it is missing;
  // a folder that cannot be made fails with the folder's errors.
  BOOL SaveBlockFileCreatingFolder(const CString& path, CVOKInfoBlock* block);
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
  // With the flag, a block read from lines is first returned to its
  // defaults, once the lines have parsed (a text that does not parse leaves
  // the block as it was).
  void SetEmptyBlockFirst(BOOL empty) { m_emptyBlockFirst = empty != FALSE; }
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
  // Reads the block's "FullPath", which must not be empty (16000115).
  BOOL ReadRequiredPath(CVOKInfoBlock* block, CString& path);
  // Existence of the block's path: FALSE with the condition's errors when it
  // cannot tell (an unreachable share included).
  BOOL PathExists(CZIBVOKFileObject* block, BOOL& exists);
  bool m_emptyBlockFirst = false;
  BOOL m_lastWriteCreated = FALSE;
  // The steps of the two time readers.
  BOOL FileGetTime(CZIBVOKFile* file, CVOKTime& time, BOOL creation);
  // FileCopy's steps; copied tells whether the bytes were copied.
  BOOL CopyFile(CZIBVOKFile* source, CZIBVOKFile* destination, BOOL always, BOOL& copied);
  // Lists the folder at the path in one pass: into files the files matching
  // filePattern, into folders the subfolders matching folderPattern (either
  // list may be null), as FolderListEntries lists them.
  BOOL ListFolder(const CString& path, CVOKArrayString* files, const CString& filePattern, CVOKArrayString* folders,
                  const CString& folderPattern);
  // Stores a chosen path in the block (the network form for "UNCOnly"
  // blocks, after the question); again TRUE when the user said no.
  BOOL ChosenPathStore(CZIBVOKFileObject* block, const CString& chosen, BOOL& again);
  BOOL ReadLinesWith(CZIBVOKFile* file, CVOKArrayString& lines, BOOL scrambled);
  BOOL TransferList(DWORD mode, const CVOKArrayString& items, const CString& source, const CString& destination,
                    BOOL always);
  // Writes the bytes to the opened target: appended at its end, or as its
  // whole new content through the atomic rewrite (a temporary file beside
  // it, flushed and renamed over it).
  BOOL WriteWhole(CZIBVOKFile& target, const BYTE* data, size_t size, BOOL append);
  // The turn to write the file of the path, among the threads of this
  // process and the processes of this machine (see file_system.cpp).
  static CVOKFileWriteTurn LockFileWrites(const CString& path);
  // The steps of both text writers; utf8 chooses the encoding.
  BOOL WriteText(CZIBVOKFile* file, const CVOKString& text, BOOL append, BOOL utf8);
  // Reads the block's "FullPath" into a file block (failure: the block's
  // errors on this object) and creates its folder.
  BOOL PrepareWrite(CZIBVOKFile* file, CZIBVOKFile& target);
};

// Installs the file steps of the configuration seam
// (infoblock/config_services.h); InitConfigLibrary calls it.
void VOKInstallConfigFileServices();
