// The file layer's run-time class records and its start-up step, which also
// fills the info-block library's file services. The file-system object, file
// blocks and existence conditions live in config/ but are registered with this
// library's classes, where the programs have always found them. A class missing
// from the list cannot be made by class ID, so a stored block of it does not
// load.
#include "system/classes.h"

#include <iterator>

#include "config/classes.h"
#include "infoblock/file_services.h"
#include "platform/security/shares.h"
#include "system/access/account_blocks.h"
#include "system/access/account_current_actions.h"
#include "system/access/app_wide_objects.h"
#include "system/access/product_blocks.h"
#include "config/files/config_cache.h"
#include "system/access/dll_stub.h"
#include "system/files/event_log_files.h"
#include "config/files/file_actions.h"
#include "config/files/file_associated.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "config/filesystem/file_existence.h"
#include "system/files/file_folder_report_actions.h"
#include "config/filesystem/file_system.h"
#include "config/files/file_tree_actions.h"
#include "system/framework_classes.h"
#include "system/files/ini_files.h"
#include "system/access/internet.h"
#include "system/files/pst_files.h"
#include "system/shares/storage_locations.h"
#include "system/shares/share_blocks.h"
#include "system/shares/single_share.h"
#include "system/files/history_blocks.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"
#include "system/files/report_columns.h"
#include "system/shares/web_folders.h"
#include "system/files/report_actions.h"

namespace {

// Keep one line per class; the other parts of this library add theirs here.
// The file-system object, the file and folder blocks and the existence
// conditions live in the configuration library (config/filesystem/,
// config/files/) but are registered with this library's classes, as the
// programs that register the file layer have always found them.
constinit const CRuntimeClass* const kSystemClasses[] = {
    RUNTIME_CLASS(CZIBVOKAppWideObjects),
    RUNTIME_CLASS(CZIBVOKProductInfo),
    RUNTIME_CLASS(CZIBVOKProductInfoOutlook),
    RUNTIME_CLASS(CZIBVOKProductInfoExchangeSystemManager),
    RUNTIME_CLASS(CZAVOKProductInfoRead),
    RUNTIME_CLASS(CZCVOKProductInfoVersion),
    RUNTIME_CLASS(CZCVOKProductInfoInstalled),
    RUNTIME_CLASS(CZCVOKExchangeSystemManagerInstalled),
    RUNTIME_CLASS(CVOKFileSystem),
    RUNTIME_CLASS(CZIBVOKReportColumns),
    RUNTIME_CLASS(CZIBVOKResources),
    RUNTIME_CLASS(CZIBVOKResourceNumberFormat),
    RUNTIME_CLASS(CZIBVOKResourceCurrencyFormat),
    RUNTIME_CLASS(CZAVOKResourceFileFormat),
    RUNTIME_CLASS(CZIBVOKHistoryInfo),
    RUNTIME_CLASS(CZIBVOKHistory),
    RUNTIME_CLASS(CZIBVOKFileFolderAssociated),
    RUNTIME_CLASS(CZIBVOKFileFolderReport),
    RUNTIME_CLASS(CZIBVOKFileFolderReports),
    RUNTIME_CLASS(CZIBVOKFilesWithDataAssociated),
    RUNTIME_CLASS(CZAVOKFileFolderReportCreate),
    RUNTIME_CLASS(CZAVOKAppFileFolderReportsGet),
    RUNTIME_CLASS(CZAVOKFileFolderReportsGetApp),
    RUNTIME_CLASS(CZAVOKFileFolderReportsGetMaster),
    RUNTIME_CLASS(CZAVOKFilesSync),
    RUNTIME_CLASS(CZAVOKFileFoldersSyncFromReports),
    RUNTIME_CLASS(CZAVOKFileFoldersSync),
    RUNTIME_CLASS(CZIBVOKFileObject),
    RUNTIME_CLASS(CZIBVOKFileFolder),
    RUNTIME_CLASS(CZIBVOKFile),
    RUNTIME_CLASS(CZIBVOKFileText),
    RUNTIME_CLASS(CZIBVOKFileDelimited),
    RUNTIME_CLASS(CZIBVOKDelimitedFile),
    RUNTIME_CLASS(CZIBVOKResourceFileData),
    RUNTIME_CLASS(CZIBVOKResourceFileDataDisplayEvents),
    RUNTIME_CLASS(CZIBVOKEventLogFile),
    RUNTIME_CLASS(CZIBVOKEventLogFileCompletedWithErrors),
    RUNTIME_CLASS(CZCVOKFileExists),
    RUNTIME_CLASS(CZCVOKFileFolderExists),
    RUNTIME_CLASS(CZCVOKFilesAreExactDuplicates),
    RUNTIME_CLASS(CZIBVOKFileSearchParms),
    RUNTIME_CLASS(CZIBVOKFileObjectsAssociated),
    RUNTIME_CLASS(CZIBVOKFilesAssociated),
    RUNTIME_CLASS(CZAVOKFileDelete),
    RUNTIME_CLASS(CZAVOKFileRead),
    RUNTIME_CLASS(CZAVOKInfoBlockCacheRead),
    RUNTIME_CLASS(CZAVOKInfoBlockCacheDelete),
    RUNTIME_CLASS(CZAVOKInfoBlockCacheWrite),
    RUNTIME_CLASS(CZAVOKFileSearch),
    RUNTIME_CLASS(CZAVOKFileFolderSearchFiles),
    RUNTIME_CLASS(CZAVOKDelimitedFileRead),
    RUNTIME_CLASS(CZAVOKFileDelimitedWriteRow),
    RUNTIME_CLASS(CZAVOKAppCurrentFileUpdate),
    RUNTIME_CLASS(CZAVOKFileOpen),
    RUNTIME_CLASS(CZAVOKFileCreateTemp),
    RUNTIME_CLASS(CZAVOKFileRunCommandLine),
    RUNTIME_CLASS(CZIBVOKFileOptionsDuplicate),
    RUNTIME_CLASS(CZAVOKFileCopy),
    RUNTIME_CLASS(CZAVOKFileWrite),
    RUNTIME_CLASS(CZIBVOKFilesTransfer),
    RUNTIME_CLASS(CZIBVOKFilesTransferArray),
    RUNTIME_CLASS(CZAVOKFilesTransfer),
    RUNTIME_CLASS(CZAVOKFileFolderCreate),
    RUNTIME_CLASS(CZAVOKFileFolderDelete),
    RUNTIME_CLASS(CZIBVOKFiles),
    RUNTIME_CLASS(CZIBVOKFilesDelete),
    RUNTIME_CLASS(CZAVOKFilesDelete),
    RUNTIME_CLASS(CZIBVOKAccount),
    RUNTIME_CLASS(CZIBVOKPassword),
    RUNTIME_CLASS(CZAVOKAccountSIDGet),
    RUNTIME_CLASS(CZAVOKAccountNameGetFromSID),
    RUNTIME_CLASS(CZCVOKAccountLogonValid),
    RUNTIME_CLASS(CZIBVOKFileINI),
    RUNTIME_CLASS(CZIBVOKFileINISections),
    RUNTIME_CLASS(CZIBVOKFileINISection),
    RUNTIME_CLASS(CZCVOKFileINISettingsExist),
    RUNTIME_CLASS(CZAVOKFileINIWrite),
    RUNTIME_CLASS(CZIBVOKStream),
    RUNTIME_CLASS(CZAVOKStreamRead),
    RUNTIME_CLASS(CZAVOKStreamWrite),
    RUNTIME_CLASS(CZAVOKStreamCommit),
    RUNTIME_CLASS(CZAVOKStreamCopy),
    RUNTIME_CLASS(CZIBVOKMapiProp),
    RUNTIME_CLASS(CZIBVOKMapiPropStream),
    RUNTIME_CLASS(CZIBVOKMapiAttachmentFile),
    RUNTIME_CLASS(CZIBVOKInternet),
    RUNTIME_CLASS(CZIBVOKInternetFile),
    RUNTIME_CLASS(CZAVOKInternetOpen),
    RUNTIME_CLASS(CZAVOKInternetFileOpen),
    RUNTIME_CLASS(CZAVOKInternetFileRead),
    RUNTIME_CLASS(CZCVOKInternetFileExists),
    RUNTIME_CLASS(CVOKFileDllStub),
    RUNTIME_CLASS(CZAVOKFileDllStubInitialize),
    RUNTIME_CLASS(CZAVOKLogFileDelete),
    RUNTIME_CLASS(CZIBVOKFolderWeb),
    RUNTIME_CLASS(CZAVOKIISServerPathWWWRootRead),
    RUNTIME_CLASS(CZIBVOKFileOptionsLocation),
    RUNTIME_CLASS(CZAVOKFileFolderOptionsLocationInitialize),
    RUNTIME_CLASS(CZAVOKFileCopySingleShare),
    RUNTIME_CLASS(CZAVOKFileReadVersion),
    RUNTIME_CLASS(CZIBVOKAccountCurrent),
    RUNTIME_CLASS(CZAVOKAccountCurrentNameGet),
    RUNTIME_CLASS(CZAVOKAccountCurrentSIDGet),
    RUNTIME_CLASS(CZAVOKADServerPermissionsLocalRightAdd),
    RUNTIME_CLASS(CZAVOKADServerPermissionsGroupLocalMemberAdd),
    RUNTIME_CLASS(CZIBVOKNetworkDomain),
    RUNTIME_CLASS(CZIBVOKNetworkDomainCurrent),
    RUNTIME_CLASS(CZAVOKNetworkDomainCurrentNameRead),
    RUNTIME_CLASS(CZIBVOKShare),
    RUNTIME_CLASS(CZCVOKShareExists),
    RUNTIME_CLASS(CZAVOKShareAccessCheck),
    RUNTIME_CLASS(CZAVOKShareCreate),
    RUNTIME_CLASS(CZAVOKFileObjectACLGet),
    RUNTIME_CLASS(CZAVOKShareACLGet),
    RUNTIME_CLASS(CZAVOKFileObjectAccessAdd),
    RUNTIME_CLASS(CZAVOKFileObjectAccessSet),
    RUNTIME_CLASS(CZAVOKShareAccessFullAdd),
    RUNTIME_CLASS(CZAVOKShareAccessFullSet),
    RUNTIME_CLASS(CZPVOKInfoBlockSubBlocks),
    RUNTIME_CLASS(CZPVOKObjectWithPolicies),
    RUNTIME_CLASS(CZPVOKPolicy),
    RUNTIME_CLASS(CZIBVOKUsageData),
    RUNTIME_CLASS(CZIBVOKResourceFileDataDelimited),
    RUNTIME_CLASS(CZIBVOKFileFoldersAssociated),
    RUNTIME_CLASS(CZIBVOKPSTFile),
    RUNTIME_CLASS(CZIBVOKPSTFileActive),
    RUNTIME_CLASS(CZIBQJPSTFileActive),
    RUNTIME_CLASS(CZIBVOKPSTFileAssociated),
    RUNTIME_CLASS(CZIBVOKPSTFileActiveAssociated),
    RUNTIME_CLASS(CZPVOKPSTFilesSelected),
    RUNTIME_CLASS(CZIBVOKMapiSessionLogonSettings),
    RUNTIME_CLASS(CZAVOKMapiFolderStructureCopy),
    RUNTIME_CLASS(CZIBVOKPSTFilesAssociated),
    RUNTIME_CLASS(CZIBVOKPSTFilesActiveAssociated),
    RUNTIME_CLASS(CZPVOKPolicies),
    RUNTIME_CLASS(CZPVOKZPPolicies),
    RUNTIME_CLASS(CZAVOKReportCreate),
    RUNTIME_CLASS(CZAVOKReportWrite),
    RUNTIME_CLASS(CZAVOKReportView),
};

// The info-block layer's text writer: a file block for the path, written
// through the given file-system object, which keeps the errors.
BOOL DisplayFileThroughFileSystem(CVOKInfoBlock* fileSystem, CVOKInfoBlock* file, CVOKObject* parent) {
  // Adapts the info-block layer's plain block pointers to the file classes. The cast gives null
  // both for a null pointer and for an object of another class, and the next line tells these
  // apart: an existing object records the error on itself, while for null there is nowhere to
  // record it and the caller gets just FALSE.
  auto* files = DYNAMIC_DOWNCAST(CVOKFileSystem, fileSystem);
  if (files == nullptr) return fileSystem != nullptr ? fileSystem->ErrorFail() : FALSE;
  auto* fileBlock = DYNAMIC_DOWNCAST(CZIBVOKFile, file);
  // The file-system object is known to be usable from here on, so a missing or wrong file block is
  // recorded there, on an object the caller holds. A block of a class derived from CZIBVOKFile
  // passes the cast as well.
  if (fileBlock == nullptr) return files->ErrorFail();
  return files->DisplayFile(fileBlock, parent);
}

// Called through the fileWriteText pointer, so its parameters must match that pointer's type.
// Control goes from the cast to a temporary file block with the path, then to FileWriteText on the
// caller's object, whose result is returned unchanged. The append flag is handed on as it came.
BOOL WriteTextThroughFileSystem(CVOKInfoBlock* fileSystem, const CString& path, const CVOKString& text, BOOL append) {
  auto* files = DYNAMIC_DOWNCAST(CVOKFileSystem, fileSystem);
  if (files == nullptr) return fileSystem != nullptr ? fileSystem->ErrorFail() : FALSE;
  // This block exists only to carry the path and is gone on return. An error that the caller is to
  // see must therefore be on the file-system object, and the block's address must not be kept
  // beyond the call.
  CZIBVOKFile file;
  file.SetFullPath(path);
  return files->FileWriteText(&file, text, append);
}

// Opens the file with the HTML viewer through a file-system object.
BOOL OpenHtmlThroughFileSystem(const CString& path) {
  // The caller hands over only a path, so a file-system object is made here for the one call. What
  // is recorded on it goes with it on return, and the caller learns only TRUE or FALSE.
  CVOKFileSystem files;
  CZIBVOKFile file;
  file.SetFullPath(path);
  // No further object reaches this function, so the second argument is null.
  return files.FileOpenHTML(&file, nullptr);
}

}  // namespace

// The array is static and constant-initialised, so the list can be fetched even before other
// start-up code has run, and the pointer stays valid until the program ends. The caller does not
// own it and must not free it.
const CRuntimeClass* const* SystemClassRecords(size_t* count) {
  // The list has no null entry at its end, so a caller that walks it needs the count and may read
  // indexes 0 to count - 1. std::size follows the list: one more line gives one more record
  // without a change here. A caller that passes null gets the pointer alone.
  if (count != nullptr) *count = std::size(kSystemClasses);
  return kSystemClasses;
}

void InitSystemLibrary() {
  // The configuration library goes first, so if both set the same entry, the assignments below
  // have the last word.
  InitConfigLibrary();
  // This is a reference to the table itself, so the assignments need no step to publish them. Each
  // entry is set without a test: a second call writes the same values again, and a value that
  // other code put there in between is overwritten.
  VOKFileServices& services = FileServices();
  // The table takes class records and not objects, so the info-block layer can make file objects
  // without including this library's headers. The records are static data and need no release.
  services.fileSystemClass = RUNTIME_CLASS(CVOKFileSystem);
  services.fileObjectClass = RUNTIME_CLASS(CZIBVOKFileObject);
  services.fileClass = RUNTIME_CLASS(CZIBVOKFile);
  // Event logs take two entries with different classes. Both are plain record pointers, so the
  // compiler would not notice if they were swapped.
  services.eventLogFileClass = RUNTIME_CLASS(CZIBVOKEventLogFile);
  services.eventLogReportFileClass = RUNTIME_CLASS(CZIBVOKResourceFileDataDisplayEvents);
  // The functions have internal linkage and are reached from outside through these pointers. Until
  // they are set, the info-block layer has no text writer or display function from this library,
  // so start-up must run before the first such call.
  services.fileWriteText = &WriteTextThroughFileSystem;
  services.displayFile = &DisplayFileThroughFileSystem;
  // This pointer goes into a different table from the ones above. Its function takes no
  // file-system object, so it can be called where none is at hand.
  UpperLayerClasses().openHtmlFile = &OpenHtmlThroughFileSystem;
  platform::InstallShareTable();  // "\\server\share" paths reach the share tables
}
