// The single-share copy: stores files of many mailboxes in one shared folder
// tree and keeps one copy of identical files.
//
// Under the share root D a file whose extension in lower case is x goes to
// the key folder D + x + "\", inside a storage folder of 8 random digits
// that holds fewer files than the maximum, under its own name. The
// duplicate index D + x + ".dat" lists every stored file of the key with its
// size (system/shares/duplicate_index.h); the note D + x + ".pending" names
// the file of a store in progress.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_tree_actions.h"
#include "system/shares/duplicate_index.h"

// Copies the source file of a source (CZIBVOKFile) and destination (the
// share root, a CZIBVOKFileFolder) pair into the single share, unless an
// exact duplicate is stored there already. "ResultFile" names where the file
// was stored or found; "ResultFileAlreadyExists" tells which.
//
// Everything from the duplicate search to the index record happens while
// holding the lock of the key folder (across threads and processes), and the
// stored file is created exclusively: two different files of one name stored
// at once get two names, and neither overwrites the other.
class CZAVOKFileCopySingleShare : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileCopySingleShare)

 public:
  static constexpr DWORD kClassID = 13000451;
  static constexpr DWORD kDefaultMaximumFiles = 1000;
  // The key-folder name of files without extension.
  static constexpr DWORD kTextNoExtension = 15001739;
  // Draws of a new storage-folder name before giving up
  // (ERROR_FILE_EXISTS).
  static constexpr int kFolderDrawAttempts = 100;
  // Storage paths tried when another writer takes the chosen name first.
  static constexpr int kStoreAttempts = 10;

  explicit CZAVOKFileCopySingleShare(DWORD classId = kClassID);
  ~CZAVOKFileCopySingleShare() override;

  BOOL Execute(CVOKObject* object) override;

  // Caches, under the key, the names of the key folder's storage folders
  // that hold fewer than maximum files, with their counts of files.
  BOOL FolderListBuild(CZIBVOKFileFolder* keyFolder, const CString& key, DWORD maximum);
  // Sets the output's "FullPath" to a storage path for the name: the first
  // cached folder without a file of that name, else a new storage folder,
  // which joins the cache. A store through Execute counts its file in its
  // folder, and a folder that reaches the maximum leaves the cache.
  BOOL TargetPathGet(CZIBVOKFileFolder* keyFolder, const CString& name, const CString& key, DWORD maximum,
                     CZIBVOKFile* output);
  // Writes the key folder's index file from the folder tree, replacing it.
  BOOL DuplicateIndexWrite(CZIBVOKFileFolder* root, CZIBVOKFile* indexFile, CZIBVOKFileFolder* keyFolder);
  // Sets the output's "FullPath" to the first stored file (in index order)
  // of that size that is an exact duplicate of the source; leaves the output
  // unchanged when there is none. A missing index is built first; records
  // after a record cut short, and records whose path leaves the share root,
  // are never matched.
  BOOL DuplicateFind(CZIBVOKFileFolder* root, CZIBVOKFile* indexFile, CZIBVOKFileFolder* keyFolder, const CString& name,
                     const mSIZE& size, CZIBVOKFile* source, CZIBVOKFile* output);

  // Appends the header of an attachment file to the file: the size as 8
  // bytes (low DWORD first), then the name in UTF-16 with its terminating
  // zero. The file's "Data" is replaced by the header (held in memory). No
  // file or an empty name fails (16000115).
  BOOL WriteAttachmentHeader(CZIBVOKFile* file, const CString& name, DWORD64 size);

  // The name to store the file under instead of the source's (empty in a
  // new action).
  void SetPresetName(const CString& name) { m_presetName = name; }
  DWORD GetMaximumFiles() const { return m_maximumFiles.GetValue(); }
  void SetMaximumFiles(DWORD maximum) { m_maximumFiles.SetValue(maximum); }
  CZIBVOKFile& GetResultFile() { return m_resultFile; }
  BOOL GetResultFileAlreadyExists() const { return m_resultFileAlreadyExists.GetValue(); }
  CVOKFileSystem& GetFileSystem() { return m_fileSystem; }

 protected:
  // Whether the folder exists, for the draw of a new storage folder.
  virtual BOOL StorageFolderExists(CZIBVOKFileFolder* folder, BOOL& exists);

 private:
  // Copies the source (on disk: size bytes from the open file in) to the path, which
  // must not exist yet; ERROR_FILE_EXISTS in error (and FALSE) when it does.
  BOOL StoreExclusive(CZIBVOKFile* source, HANDLE in, DWORD64 size, const CString& path, DWORD& error);
  // Sets the result file to the first stored file (in index order) of that
  // size with the source's bytes (on disk: those of the open file in).
  BOOL FindStored(const CVOKDuplicateIndexMap& map, const CString& rootPath, DWORD64 size, CZIBVOKFile* source,
                  HANDLE in);
  // Appends the record to the index, cutting a record cut short at its end
  // first.
  BOOL IndexAppend(CZIBVOKFile* indexFile, DWORD64 size, const CString& relativePath);
  // A store notes the file it is about to make in the key's note
  // D + x + ".pending" (beside the index, outside the key folder) and makes
  // the note name nothing again once the file is recorded. A note that
  // names a file when the next store under the key opens it is of a store
  // that was killed in between: its file is kept when the index records it
  // and removed when not (a copy that was never reported), then the note
  // goes. A note left in the key folder by an earlier version ("pending",
  // idle "pending.idle") is settled the same way and removed.
  BOOL ReclaimUnrecorded(const CString& rootPath, CZIBVOKFileFolder* keyFolder, CZIBVOKFile* indexFile);
  // Settles one note as ReclaimUnrecorded says; TRUE when there is none.
  BOOL SettleNote(const CString& note, const CString& rootPath, CZIBVOKFile* indexFile);

  // The steps of Execute, over what one store works with.
  struct StoreRun;
  // The source and destination: the share root, the name to store under,
  // the source's size (a file on disk opened for the whole store).
  BOOL ReadStoreSource(CVOKObject* object, StoreRun& run);
  // The key (the extension, in lower case) and its folder, locked for this
  // store; notes an earlier version left there are settled once.
  BOOL OpenKeyFolder(StoreRun& run);
  // The key's index, open; a missing one is built from the folder tree.
  BOOL OpenKeyIndex(StoreRun& run);
  // This store's note, open and naming nothing (a killed store's note is
  // settled first).
  BOOL OpenPendingNote(StoreRun& run);
  // Copies the source to a free storage path, noted before the copy.
  BOOL StoreUnderFreeName(StoreRun& run);
  // Appends the stored file's record to the index; without one the stored
  // file goes again.
  BOOL RecordStored(StoreRun& run);

  CZIBVOKFile m_resultFile;
  mBOOL m_resultFileAlreadyExists;
  CVOKString m_presetName;
  mDWORD m_maximumFiles{kDefaultMaximumFiles};
  // TargetPathGet; without checkFree a cached folder is taken without asking
  // whether it holds a file of that name.
  BOOL TargetPathChoose(CZIBVOKFileFolder* keyFolder, const CString& name, const CString& key, DWORD maximum,
                        CZIBVOKFile* output, BOOL checkFree);
  // Counts a file stored in the storage folder of the key; the folder leaves
  // the cache when it holds the maximum.
  void FolderFileAdded(const CString& key, const CString& folder, DWORD maximum);

  // A storage folder of the cache: its name and how many files it holds.
  struct StorageFolder {
    CString name;
    DWORD files = 0;
  };

  CVOKFileSystem m_fileSystem;
  std::map<std::u16string, std::vector<StorageFolder>> m_folderCache;
  // The storage folder of the path the last TargetPathGet gave.
  CString m_targetFolder;
  // The key folders (paths with their trailing backslash) already looked at for
  // notes an earlier version left.
  std::set<std::u16string> m_earlierNotesChecked;
  CZAVOKFileWrite m_indexWrite;
};
