// The file-system object's operations on info-block files: saving a block to
// its configuration file with backups, reading it back only when the file
// changed, and deleting it.

#include <string>
#include <utility>
#include <vector>

#include "config/secret_items.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "core/strings/array_string.h"
#include "infoblock/config_services.h"
#include "config/filesystem/file_existence.h"
#include "core/seams.h"
#include "core/strings/text_bytes.h"
#include "core/time/time.h"
#include "infoblock/errors/error_record.h"
#include "platform/security/accounts.h"
#include "platform/win32/clock.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/handles.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "config/files/config_cache.h"
#include "config/files/file_actions.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"

namespace {

constexpr DWORD kErrorFileNotWritten = 16000037;

BOOL FileExists(const CString& path) { return GetFileAttributesW(path.GetString()) != INVALID_FILE_ATTRIBUTES; }

// The name of the computer this process runs on, standing in for the
// current server's display name until the directory layer gives it.
CString CurrentComputerName() { return CString(platform::LocalComputerName().c_str()); }

// The account this process runs under, without a domain.
CString CurrentAccountName() {
  char16_t buffer[257] = {};
  DWORD size = 257;
  return GetUserNameW(buffer, &size) ? CString(buffer) : CString();
}

BOOL IsSet(const CVOKInfoBlock* block, LPCWSTR name) {
  const CVOKObject* value = block->GetDataItem(name);
  return value != nullptr && value->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(value)->GetValue()
             ? TRUE
             : FALSE;
}

void SetFlag(CVOKInfoBlock* block, LPCWSTR name, BOOL on) {
  const mBOOL value(on ? TRUE : FALSE);
  block->SetDataItemValue(name, &value);
}

// A configuration file that does not read is named on the record that says
// so, the last one of the failure (a log shows it first, above the reasons
// it came from): the system's texts have no place for a path, so the path
// follows the record's own text in quotes. A text that does not read into
// the block says so with 16000114 when its reasons did not already.
BOOL FailNamingFile(CVOKFileSystem& files, const CString& path, BOOL textRead) {
  if (textRead && !files.HasErrorCode(VOK_ERROR_XML_BLOCK_TEXT)) {
    files.ErrorAdd(VOK_ERROR_XML_BLOCK_TEXT, VOK_CODETYPE_FRAMEWORK);
  }
  if (files.GetErrorCount() == 0) files.ErrorAdd(VOK_ERROR_GENERAL, VOK_CODETYPE_FRAMEWORK);
  CZIBVOKError* record = files.GetLastErrorRecord();
  for (INT i = files.GetErrorCount() - 1; textRead && i >= 0; --i) {
    CZIBVOKError* candidate = files.GetError(i);
    if (candidate != nullptr && candidate->GetCode() == VOK_ERROR_XML_BLOCK_TEXT) {
      record = candidate;
      break;
    }
  }
  if (record != nullptr) {
    std::u16string text(record->GetTranslation().GetCString().view());
    text.append(text.empty() ? u"\"" : u" \"");
    text.append(path.view());
    text.append(u"\"");
    record->Translation() = CString(std::move(text));
  }
  return files.ErrorPropagate();
}

}  // namespace

BOOL CVOKFileSystem::SaveBlockFile(const CString& path, CVOKInfoBlock* block) {
  if (path.IsEmpty()) return FALSE;
  if (block == nullptr || block->HasDataItem(u"ExternalConfigFileRelativePath") || IsSet(block, u"ConfigReadCache")) {
    return ErrorFail();
  }
  // The secrets the file (and its cache) hold now: an unchanged password
  // keeps its reference, a changed one's old secret goes once the file is
  // written.
  std::vector<std::u16string> previous = VOKFileSecretReferences(path);
  for (std::u16string& reference : VOKCacheSecretReferences(block)) previous.push_back(std::move(reference));
  VOKSecretRewrite secrets(std::move(previous));
  CVOKXMLDocument document;
  if (!BuildBlockDocument(block, &document)) return ErrorPropagate();
  std::string bytes("\xEF\xBB\xBF");
  document.AppendTextUtf8(bytes);

  // The check of the file and its rewrite are one step for every writer of
  // the folder: a save over a file that another writer changed since this
  // block read or wrote it is refused, never silently lost; so is a save
  // over a file the block never read, unless it was made to replace it.
  const platform::FolderWriteLock lock(path.GetString());
  const DWORD64 current = platform::FileContentStamp(path.GetString());
  const DWORD64 known = block->GetConfigFileStamp();
  const BOOL changed = known != 0 ? current != known : (current != 0 && !block->ReplacesConfigFile());
  if (changed) {
    std::u16string message(u"The configuration file ");
    message.append(path.view());
    message.append(known != 0 ? u" was changed by another writer since it was read; it was not written."
                              : u" exists and was not read before this save; it was not written.");
    ErrorAddText(CString(std::move(message)), VOK_CODETYPE_TEXT, kErrorFileNotWritten);
    return ErrorPropagate();
  }
  if (block->GetConfigID() != 0 && IsSet(block, u"UserConfigured")) BackupConfigFile(path);
  if (!platform::ReplaceFileContents(path.GetString(), bytes.data(), bytes.size())) {
    return ErrorAddSystem(GetLastError(), kErrorFileNotWritten);
  }
  block->SetConfigFileStamp(platform::FileContentStamp(path.GetString()));
  block->SetConfigFileMissingAtRead(FALSE);
  block->SetReplacesConfigFile(FALSE);
  // The cache follows the file, written while the folder is still held so
  // that of two writers the later file also has the later cache. Its
  // failure does not undo the save: a stale cache is found by its time.
  if (block->GetCacheFlag()) {
    CZAVOKInfoBlockCacheWrite cache;
    cache.Execute(block);
  }
  secrets.Commit();
  return TRUE;
}

BOOL CVOKFileSystem::BuildBlockDocument(CVOKInfoBlock* block, CVOKXMLDocument* document) {
  if (block == nullptr || document == nullptr) return ErrorFail();
  CVOKString computer;
  const CRuntimeClass* serverClass = ClassRegistryFindClass(u"Server");
  CVOKInfoBlock* server = serverClass != nullptr ? block->FindAncestorOfClass(serverClass) : nullptr;
  if (server != nullptr) {
    if (!server->ReadNamedValue(u"DisplayName", &computer)) return ErrorFailFrom(server);
  } else {
    computer = CurrentComputerName();
  }
  if (computer.GetCString().IsEmpty()) return ErrorFail();
  block->SetDataItemValue(u"ConfigComputer", &computer);
  for (LPCWSTR name : {u"ConfigComputer", u"ConfigID", u"LastModifiedTime", u"LastModifiedBy"}) {
    block->SetDataItemSaved(name, TRUE);
  }
  const CVOKTime now = CVOKTime::GetCurrentTime();
  block->SetDataItemValue(u"LastModifiedTime", &now);
  const CVOKString account(CurrentAccountName());
  if (account.GetCString().IsEmpty()) return ErrorFail();
  block->SetDataItemValue(u"LastModifiedBy", &account);
  return VOKWriteBlockXML(*this, block, TRUE, FALSE, *document, 0, nullptr);
}

BOOL CVOKFileSystem::ReadBlockFromLines(const std::vector<std::u16string_view>& lines, CVOKInfoBlock* block) {
  return VOKReadBlockFromLines(*this, block, lines, m_emptyBlockFirst ? TRUE : FALSE);
}

BOOL CVOKFileSystem::CopyBlockXML(const std::vector<std::u16string_view>& lines, CVOKInfoBlock* block) {
  return VOKReadBlockFromLines(*this, block, lines);
}

BOOL CVOKFileSystem::ReadBlockFromXML(CVOKInfoBlock* block,
                                      const std::vector<std::unique_ptr<CZZVOKXMLItem>>& elements) {
  return VOKReadBlockFromXML(*this, block, elements);
}

CVOKInfoBlock* CVOKFileSystem::CreateSubBlockFromXML(CVOKInfoBlock* block, const CZZVOKXMLItem& element) {
  return VOKCreateSubBlockFromXML(*this, block, element);
}

BOOL CVOKFileSystem::LoadBlockFile(const CString& path, CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  if (!FileExists(path)) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) {
      block->SetConfigFileMissingAtRead(TRUE);
      block->SetConfigFileStamp(0);
      return TRUE;
    }
  }
  const DWORD64 stamp = platform::FileContentStamp(path.GetString());
  if (IsSet(block, u"ConfigHasBeenRead") && stamp != 0 && stamp == block->GetConfigFileStamp()) return TRUE;

  // A document above the size limit is refused before it is read.
  const auto refuseOversized = [this, &path] {
    std::u16string message(u"The configuration file ");
    message.append(path.view());
    message.append(u" is larger than a configuration file may be; it was not read.");
    ErrorAddText(CString(std::move(message)), VOK_CODETYPE_TEXT, VOK_ERROR_XML_BLOCK_TEXT);
    return ErrorPropagate();
  };
  CZIBVOKFile sized;
  sized.SetFullPath(path);
  mSIZE size;
  if (FileGetSize(&sized, size) && size.GetValue() > kVOKXMLMaxDocumentBytes) return refuseOversized();
  // The file layer's open already waits for a file another program holds
  // (10 attempts in all); the read is not retried around it again.
  CVOKBinary bytes;
  if (!FileReadBytesPath(path, bytes)) return FailNamingFile(*this, path, FALSE);
  if (static_cast<DWORD64>(bytes.GetSize()) > kVOKXMLMaxDocumentBytes) return refuseOversized();

  CString text;
  std::vector<std::u16string_view> lines;
  const BOOL decoded = VOKDecodeTextBytes(bytes.GetData(), static_cast<size_t>(bytes.GetSize()), text);
  if (decoded) SplitLinesView(text.view(), lines);
  if (!decoded || !ReadBlockFromLines(lines, block)) return FailNamingFile(*this, path, TRUE);
  SetFlag(block, u"ConfigReadCache", FALSE);
  SetFlag(block, u"ConfigHasBeenRead", TRUE);
  block->SetConfigFileStamp(stamp);
  block->SetConfigFileMissingAtRead(FALSE);
  return TRUE;
}

BOOL CVOKFileSystem::DeleteBlockFile(const CString& path, CVOKInfoBlock* block) {
  // The cache goes first: a cache left behind would outlive its file. A
  // cache that cannot be deleted is found stale by the reader (its
  // configuration file is gone). The secrets of both go with the file.
  std::vector<std::u16string> secrets = VOKFileSecretReferences(path);
  for (std::u16string& reference : VOKCacheSecretReferences(block)) secrets.push_back(std::move(reference));
  if (block != nullptr && block->GetCacheFlag()) {
    CZAVOKInfoBlockCacheDelete cache;
    cache.Execute(block);
  }
  CZIBVOKFile file;
  file.SetFullPath(path);
  if (!FileDelete(&file)) return FALSE;
  VOKDeleteSecrets(secrets);
  return TRUE;
}

BOOL CVOKFileSystem::BackupConfigFile(const CString& path) {
  const std::u16string_view full = path.view();
  const size_t slash = full.find_last_of(u"\\/");
  if (slash == std::u16string_view::npos) return ErrorFail();
  const std::u16string_view folder = full.substr(0, slash + 1);
  std::u16string_view name = full.substr(slash + 1);
  const size_t dot = name.rfind(u'.');
  if (dot == std::u16string_view::npos || dot == 0 || dot + 1 == name.size()) return ErrorFail();
  name = name.substr(0, dot);
  const CString generations[] = {
      path,
      CString(std::u16string(folder) + std::u16string(name) + u"-1.bak"),
      CString(std::u16string(folder) + std::u16string(name) + u"-2.bak"),
  };
  for (int i = 1; i >= 0; --i) {
    if (!FileExists(generations[i])) continue;
    CVOKBinary bytes;
    if (!FileReadBytesPath(generations[i], bytes)) return ErrorPropagate();
    if (!platform::ReplaceFileContents(generations[i + 1].GetString(), bytes.GetData(),
                                       static_cast<DWORD64>(bytes.GetSize()))) {
      return ErrorFailCode(GetLastError(), VOK_CODETYPE_WIN32);
    }
  }
  return TRUE;
}

BOOL CVOKFileSystem::SaveBlockConfigFile(CVOKInfoBlock* block) {
  if (block == nullptr) return ErrorFail();
  CVOKString path;
  if (!block->ReadNamedValue(u"ConfigFileFullPath", &path)) return ErrorFailFrom(block);
  if (path.GetCString().IsEmpty()) return ErrorFail();
  return SaveBlockFileCreatingFolder(path.GetCString(), block);
}

BOOL CVOKFileSystem::SaveBlockFileCreatingFolder(const CString& path, CVOKInfoBlock* block) {
  CZIBVOKFile file;
  file.SetFullPath(path);
  if (!FolderCreateForFile(&file)) return ErrorPropagate();
  return SaveBlockFile(path, block);
}

// --- The configuration layer's file steps ------------------------------------------------

namespace {

BOOL SeamPathExists(CVOKInfoBlock* block, const CString& path, BOOL folder, BOOL& exists) {
  exists = FALSE;
  if (block == nullptr) return FALSE;
  BOOL ok = FALSE;
  if (folder) {
    CZIBVOKFileFolder item;
    item.SetFullPath(path);
    CZCVOKFileFolderExists condition;
    ok = condition.Evaluate(&item, exists);
    if (!ok) return block->ErrorFailFrom(&condition);
  } else {
    CZIBVOKFile item;
    item.SetFullPath(path);
    CZCVOKFileExists condition;
    ok = condition.Evaluate(&item, exists);
    if (!ok) return block->ErrorFailFrom(&condition);
  }
  return TRUE;
}

BOOL SeamLoadBlockFile(CVOKInfoBlock* block, const CString& path) {
  if (block == nullptr) return FALSE;
  CVOKFileSystem files;
  files.SetEmptyBlockFirst(TRUE);
  if (!files.LoadBlockFile(path, block)) return block->ErrorFailFrom(&files);
  return TRUE;
}

BOOL SeamSaveBlockFile(CVOKInfoBlock* block, const CString& path) {
  if (block == nullptr) return FALSE;
  CVOKFileSystem files;
  if (!files.SaveBlockFileCreatingFolder(path, block)) return block->ErrorFailFrom(&files);
  return TRUE;
}

BOOL SeamDeleteBlockFile(CVOKInfoBlock* block, const CString& path) {
  if (block == nullptr) return FALSE;
  CVOKFileSystem files;
  if (!files.DeleteBlockFile(path, block)) return block->ErrorFailFrom(&files);
  block->SetConfigFileStamp(0);
  return TRUE;
}

BOOL SeamListFolderFiles(CVOKInfoBlock* block, const CString& folder, CVOKArrayString& names) {
  if (block == nullptr) return FALSE;
  CVOKFileSystem files;
  if (!files.FolderFilesListPath(folder, names, u"*.*", FALSE)) return block->ErrorFailFrom(&files);
  return TRUE;
}

BOOL SeamCreateFolder(CVOKInfoBlock* block, const CString& folder) {
  if (block == nullptr) return FALSE;
  CVOKFileSystem files;
  if (!files.FolderCreatePath(folder)) return block->ErrorFailFrom(&files);
  return TRUE;
}

BOOL SeamCreateFileExclusive(CVOKInfoBlock* block, const CString& path, BOOL& taken) {
  taken = FALSE;
  if (block == nullptr) return FALSE;
  HANDLE file = CreateFileW(path.GetString(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    if (error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS) {
      taken = TRUE;
      return FALSE;
    }
    return block->ErrorAddSystem(error, 0);
  }
  CloseHandle(file);
  return TRUE;
}

}  // namespace

void VOKInstallConfigFileServices() {
  VOKConfigServices& services = ConfigServices();
  services.pathExists = &SeamPathExists;
  services.loadBlockFile = &SeamLoadBlockFile;
  services.saveBlockFile = &SeamSaveBlockFile;
  services.deleteBlockFile = &SeamDeleteBlockFile;
  services.listFolderFiles = &SeamListFolderFiles;
  services.createFolder = &SeamCreateFolder;
  services.createFileExclusive = &SeamCreateFileExclusive;
  VOKInstallConfigCacheServices();
}
