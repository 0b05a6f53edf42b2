// Actions on file-folder reports: recording a folder tree as a report, the
// reports a machine makes of its own folders, the master's copies of the
// reports a service sent, and bringing two files to the newer copy. Reports
// record names, sizes and last-modified times, never file contents.
#include "system/files/file_folder_report_actions.h"

#include <deque>
#include <utility>

#include "core/seams.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/infoblock_config.h"

// --- Recording a folder tree ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFileFolderReportCreate, CVOKAction)

CZAVOKFileFolderReportCreate::CZAVOKFileFolderReportCreate(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder),
                                                  RUNTIME_CLASS(CZIBVOKFileFolderReport));
  // Subfolders are on by default; with the switch off, only the root folder's own files are
  // recorded.
  m_subfolders.SetValue(TRUE);
}

// Walks the tree breadth first with a queue instead of recursion. Each pass fills one record with
// its folder's files, adds an empty record per subfolder and queues it to be filled in a later
// pass.
BOOL CZAVOKFileFolderReportCreate::Execute(CVOKObject* object) {
  CZIBVOKFileFolder* folder = nullptr;
  CZIBVOKFileFolderReport* report = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, folder, report)) return FALSE;
  CZIBVOKFileFolderAssociated& root = report->GetFileFolderData();
  // A path on the root marks the report as already recorded, so a second run over the same report
  // changes nothing.
  if (!root.m_fullPath.IsEmpty()) return TRUE;
  // The root record stands for the folder by its path (set below).
  CVOKString rootPath;
  if (!folder->ReadNamedValue(CString(u"FullPath"), &rootPath)) return ErrorFailFrom(folder);
  root.Clear();
  // The queue holds raw pointers into the report's own tree, so a queued record must keep its
  // address while further subfolder records are added beside it.
  std::deque<std::pair<CString, CZIBVOKFileFolderAssociated*>> work{{rootPath.GetCString(), &root}};
  CVOKFileSystem& files = m_search.GetFileSystem();
  while (!work.empty()) {
    // This copies the pair out of the queue, because pop_front destroys the queue's own element
    // while path and record are still needed.
    auto [path, record] = work.front();
    work.pop_front();
    // Only the root can arrive here without a path, since subfolder paths are built from their
    // parent's. A source folder with an empty path therefore ends in TRUE, with the report's root
    // still lacking a path.
    if (path.IsEmpty()) continue;
    path = VOKWithTrailingBackslash(path);
    record->m_fullPath = CVOKString(path);
    CZIBVOKFilesAssociated& list = record->GetFiles();
    // The search starts behind the entries the list already has. Afterwards the list is set to
    // exactly index entries, so the loop below sees no slots beyond them.
    INT index = list.GetCount();
    if (!files.FolderSearchFiles(path + u"*.*", path, &list, index)) return ErrorFailFrom(&files);
    list.SetSize(index);
    for (INT i = 0; i < list.GetCount(); ++i) {
      CZIBVOKFileAssociated* file = list.GetFileAssociatedAt(i);
      if (file == nullptr) return ErrorFail();
      // A recorded file is placed by its folder record and its name alone; CopyTree builds the
      // full path from these two. A file without a "UniqueKey" value is accepted as it is.
      if (CVOKObject* key = file->GetValue(CString(u"UniqueKey")); key != nullptr) key->Clear();
      file->m_fullPath.Clear();
    }
    if (!m_subfolders.GetValue()) continue;
    CVOKArrayString names;
    CVOKFileSystem lister;
    if (!lister.FolderSubfoldersList(path, names)) return ErrorFailFrom(&lister);
    for (INT i = 0; i < names.GetCount(); ++i) {
      auto* subfolder = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, record->GetSubfolders().AddNew());
      if (subfolder == nullptr) return ErrorFail();
      const CString name = names.GetAt(i).GetCString();
      subfolder->m_name = CVOKString(name);
      // The path already ends in a backslash: for "C:\Data\" and the name "Sub" the record gets
      // "C:\Data\Sub\". The trailing backslash matters to later prefix comparisons of folder
      // paths.
      subfolder->m_fullPath = CVOKString(path + name + u"\\");
      work.emplace_back(subfolder->m_fullPath.GetCString(), subfolder);
    }
  }
  return TRUE;
}

// --- Reports of a machine's own folders -----------------------------------------------------

namespace {

// The named value that gives the folder of a report type; null for a type
// without one.
const char16_t* FolderValueName(DWORD type) {
  // Product files and service configuration fall to the default, because CreateProductFilesReport
  // and CreateServiceConfigReport find their folders themselves.
  switch (type) {
    case CZIBVOKFileFolderReport::kTypeHelp: return u"FolderPathHelp";
    case CZIBVOKFileFolderReport::kTypeExternal: return u"FolderPathExternal";
    case CZIBVOKFileFolderReport::kTypeResources: return u"FolderPathResources";
    default: return nullptr;
  }
}

// Shared by CreateProductFilesReport and IsConfiguredLocation, so the folder that is reported and
// the one accepted as a sync root are read under the same name.
constexpr char16_t kFolderPathProductFiles[] = u"FolderPathProductFiles";

}  // namespace

// The methods of this class share one pattern: find a folder path, add a typed report to the list
// and let CreateFolderReport fill it. The two derived classes reuse them and differ in what
// decides which reports are made.
IMPLEMENT_DYNCREATE(CZAVOKAppFileFolderReportsGet, CVOKAction)

CZAVOKAppFileFolderReportsGet::CZAVOKAppFileFolderReportsGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CVOKInfoBlock),
                                                  RUNTIME_CLASS(CZIBVOKFileFolderReports));
}

BOOL CZAVOKAppFileFolderReportsGet::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CZIBVOKFileFolderReports* list = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, list)) return FALSE;
  return CreatePathReports(source, list);
}

// A missing application, a failed lookup and an empty path end in the same failure, so after TRUE
// a caller can rely on a path that is not empty.
BOOL CZAVOKAppFileFolderReportsGet::ReadAppFolderPath(const CString& name, CString& path) {
  IVOKApplication* app = GetApplication();
  if (app == nullptr || !app->GetFolderPath(name, path) || path.IsEmpty()) return ErrorFail();
  return TRUE;
}

// The folder is created before it is recorded, so a machine that lacks it still gets a report with
// a root path and no files. The recording action starts with subfolders on, so the whole tree is
// taken.
BOOL CZAVOKAppFileFolderReportsGet::CreateFolderReport(CZIBVOKFileFolderReport* report, const CString& path) {
  CZIBVOKFileFolder folder;
  folder.SetFullPath(path);
  CVOKFileSystem files;
  if (!files.FolderCreate(&folder)) return ErrorFailFrom(&files);
  // Run under this action, so the list holds nothing but its reports.
  return VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKFileFolderReportCreate)), &folder, report,
                          nullptr);
}

BOOL CZAVOKAppFileFolderReportsGet::CreatePathReport(CVOKInfoBlock* source, CZIBVOKFileFolderReports* list,
                                                     DWORD type) {
  if (list == nullptr || (source == nullptr && GetApplication() == nullptr)) return ErrorFail();
  // The report joins the list before its type and folder are checked. A failure further down, such
  // as an empty folder path, leaves it there with its type set and no tree recorded.
  CZIBVOKFileFolderReport* report = list->AddReport();
  if (report == nullptr) return ErrorFail();
  report->SetType(type);
  const char16_t* name = FolderValueName(type);
  if (name == nullptr) return ErrorFail();
  CString path;
  if (source == nullptr) {
    if (!ReadAppFolderPath(CString(name), path)) return FALSE;
  } else {
    CVOKString text;
    if (!source->ReadNamedValue(CString(name), &text)) return ErrorFailFrom(source);
    path = text.GetCString();
    // Reading the value can succeed and still give an empty text. ReadAppFolderPath refuses that
    // case for the other branch, so both sources hand on a usable path.
    if (path.IsEmpty()) return ErrorFail();
  }
  return CreateFolderReport(report, path);
}

BOOL CZAVOKAppFileFolderReportsGet::CreatePathReports(CVOKInfoBlock* source, CZIBVOKFileFolderReports* list) {
  if (list == nullptr) return ErrorFail();
  // CreatePathReport adds a report on each call, so without this check a second run would add the
  // three reports again.
  if (list->IsFilled()) return TRUE;
  for (DWORD type : {CZIBVOKFileFolderReport::kTypeHelp, CZIBVOKFileFolderReport::kTypeResources,
                     CZIBVOKFileFolderReport::kTypeExternal}) {
    if (!CreatePathReport(source, list, type)) return FALSE;
  }
  return TRUE;
}

BOOL CZAVOKAppFileFolderReportsGet::CreateProductFilesReport(CZIBVOKFileFolderReports* list) {
  if (list == nullptr) return ErrorFail();
  CString path;
  // Unlike in CreatePathReport, the path is read before a report is added, so a missing product
  // files folder leaves no entry in the list.
  if (!ReadAppFolderPath(CString(kFolderPathProductFiles), path)) return FALSE;
  CZIBVOKFileFolderReport* report = list->AddReport();
  if (report == nullptr) return ErrorFail();
  report->SetType(CZIBVOKFileFolderReport::kTypeProductFiles);
  return CreateFolderReport(report, path);
}

BOOL CZAVOKAppFileFolderReportsGet::CreateServiceConfigReport(const CString& senderKey,
                                                              CZIBVOKFileFolderReport* received,
                                                              CZIBVOKFileFolderReports* list) {
  if (received == nullptr || list == nullptr) return ErrorFail();
  // The cut form serves only to build the path below; the new report gets the received relative
  // path as it was sent.
  const CString relative =
      VOKWithoutTrailingBackslash(received->GetConfigurationLocalRelativePathFromShare().GetCString());
  // Tested before AddReport, so an empty key or relative path leaves the list untouched. The
  // failures after it leave a typed report without a tree in the list.
  if (relative.IsEmpty() || senderKey.IsEmpty()) return ErrorFailNullObject();
  CZIBVOKFileFolderReport* report = list->AddReport();
  if (report == nullptr) return ErrorFail();
  report->SetType(received->GetType());
  report->GetConfigurationLocalRelativePathFromShare() = received->GetConfigurationLocalRelativePathFromShare();
  report->SetConfigurationLocalInfoBlockID(received->GetConfigurationLocalInfoBlockID());
  CString external;
  if (!ReadAppFolderPath(CString(u"FolderPathExternal"), external)) return FALSE;
  // The key names one folder; the relative path stays below it.
  CString keyFolder;
  CString path;
  // The key is tested for separators because VOKAppendRelativePath also takes paths of several
  // parts, and "A\B" would then name two levels. With the external folder "C:\Ext", the key "K1"
  // and the relative path "Config\A", the folder becomes "C:\Ext\K1\Config\A". The relative path
  // is appended to the key's folder, not to the external one, which keeps each sender's files
  // apart.
  if (senderKey.Find(u'\\') >= 0 || senderKey.Find(u'/') >= 0 ||
      !VOKAppendRelativePath(VOKWithTrailingBackslash(external), senderKey, keyFolder) ||
      !VOKAppendRelativePath(VOKWithTrailingBackslash(keyFolder), relative, path)) {
    return ErrorFail();
  }
  return CreateFolderReport(report, path);
}

IMPLEMENT_DYNCREATE(CZAVOKFileFolderReportsGetApp, CZAVOKAppFileFolderReportsGet)

CZAVOKFileFolderReportsGetApp::CZAVOKFileFolderReportsGetApp(DWORD classId) : CZAVOKAppFileFolderReportsGet(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolderReports));
}

BOOL CZAVOKFileFolderReportsGetApp::Execute(CVOKObject* object) {
  auto* list = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReports, object);
  if (list == nullptr || GetApplication() == nullptr) return ErrorFail();
  // CreatePathReports also returns TRUE for a filled list, but CreateProductFilesReport has no
  // such check. Without this line a second run would add another product files report.
  if (list->IsFilled()) return TRUE;
  // The null source makes CreatePathReports read the application's folders. The product files
  // follow only when the three path reports succeeded.
  return CreatePathReports(nullptr, list) && CreateProductFilesReport(list);
}

// --- The master's copies of a service's reports ---------------------------------------------

namespace {

// The record's class is reached by its registered name instead of its C++ type, both for the input
// description and in Execute. The text must stay equal to the name in the class registry, or
// Execute fails.
constexpr char16_t kCommunicationsRecordName[] = u"CommunicationsInfoFileFolderReports";

// The reports a record carries: its own report sub-blocks and those of its
// sub-blocks (its report container), in order.
void CollectReceivedReports(const CVOKInfoBlock* holder, int depth, std::vector<CZIBVOKFileFolderReport*>& out) {
  // Looks one level below the holder and no deeper. Sub-blocks A, a container with B and C, then D
  // give A, B, C, D when all four are reports; a container inside that container is passed over.
  // The pointers are borrowed, so the holder must outlive the vector.
  for (INT i = 0; i < holder->GetSubBlockCount(); ++i) {
    CVOKInfoBlock* block = holder->GetSubBlockAt(i);
    if (auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, block); report != nullptr) {
      out.push_back(report);
    } else if (block != nullptr && depth == 0) {
      CollectReceivedReports(block, 1, out);
    }
  }
}

}  // namespace

// Received reports decide which kinds are made and, for a service configuration, the relative
// path. The files recorded are those in the master's own folders, not the ones the service listed.
IMPLEMENT_DYNCREATE(CZAVOKFileFolderReportsGetMaster, CZAVOKFileFolderReportsGetApp)

CZAVOKFileFolderReportsGetMaster::CZAVOKFileFolderReportsGetMaster(DWORD classId)
    : CZAVOKFileFolderReportsGetApp(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(),
                                                  CVOKPtrRuntimeClass(CVOKString(kCommunicationsRecordName)),
                                                  RUNTIME_CLASS(CZIBVOKFileFolderReports));
}

BOOL CZAVOKFileFolderReportsGetMaster::Execute(CVOKObject* object) {
  CVOKInfoBlock* source = nullptr;
  CZIBVOKFileFolderReports* list = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, list)) return FALSE;
  // The source arrives as a plain info block, so its kind is checked here. An unregistered class
  // fails the same way as a block of another kind.
  const CRuntimeClass* recordClass = ClassRegistryFindClass(CString(kCommunicationsRecordName));
  if (recordClass == nullptr || !source->IsKindOf(recordClass)) return ErrorFail();
  CVOKString senderKey;
  // An empty key is not refused here. Only CreateServiceConfigReport needs it and tests it, so a
  // record without service configuration reports gets through with an empty key.
  if (!source->ReadNamedValue(CString(u"InSenderUniqueKey"), &senderKey)) return ErrorFailFrom(source);
  return CreateReportsFromReceived(senderKey.GetCString(), source, list);
}

BOOL CZAVOKFileFolderReportsGetMaster::CreateReportsFromReceived(const CString& senderKey,
                                                                 const CVOKInfoBlock* received,
                                                                 CZIBVOKFileFolderReports* list) {
  if (received == nullptr || list == nullptr || GetApplication() == nullptr) return ErrorFail();
  // The methods called in the loop add to the list without looking at what it holds, so this one
  // check keeps a repeated call from doubling the reports.
  if (list->IsFilled()) return TRUE;
  std::vector<CZIBVOKFileFolderReport*> reports;
  CollectReceivedReports(received, 0, reports);
  // Makes one report for each received one, repeated types included, so the new reports follow the
  // received order. With none received, the list stays as it is and the result is TRUE.
  for (CZIBVOKFileFolderReport* report : reports) {
    BOOL ok = FALSE;
    switch (report->GetType()) {
      case CZIBVOKFileFolderReport::kTypeProductFiles: ok = CreateProductFilesReport(list); break;
      case CZIBVOKFileFolderReport::kTypeServiceConfiguration:
        ok = CreateServiceConfigReport(senderKey, report, list);
        break;
      case CZIBVOKFileFolderReport::kTypeHelp:
      case CZIBVOKFileFolderReport::kTypeExternal:
      // Calls CreatePathReport and not CreatePathReports, which would make all three kinds at once
      // and do nothing once the list counts as filled.
      case CZIBVOKFileFolderReport::kTypeResources: ok = CreatePathReport(nullptr, list, report->GetType()); break;
      default: ok = ErrorFail(); break;
    }
    if (!ok) return FALSE;
  }
  return TRUE;
}

// --- Two files to the newer copy ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKFilesSync, CVOKAction)

CZAVOKFilesSync::CZAVOKFilesSync(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFile),
                                                  RUNTIME_CLASS(CZIBVOKFile));
}

BOOL CZAVOKFilesSync::Execute(CVOKObject* object) {
  CZIBVOKFile* source = nullptr;
  CZIBVOKFile* destination = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, destination)) return FALSE;
  BOOL sourceExists = FALSE;
  BOOL destinationExists = FALSE;
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKFileExists), source, &sourceExists) ||
      !VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKFileExists), destination, &destinationExists)) {
    return FALSE;
  }
  if (!sourceExists && !destinationExists) return ErrorFailNullObject();
  CVOKFileSystem files;
  // This settles the case of a single existing file: TRUE copies the source to the destination,
  // FALSE the other way round. When both exist, the times below replace it.
  BOOL sourceToDestination = sourceExists;
  if (sourceExists && destinationExists) {
    CVOKTime sourceTime;
    CVOKTime destinationTime;
    if (!files.FileGetLastModified(source, sourceTime) || !files.FileGetLastModified(destination, destinationTime)) {
      return ErrorFailFrom(&files);
    }
    // Without two valid times there is no telling which copy is newer, so the action fails before
    // it overwrites either file.
    if (!sourceTime.IsValid() || !destinationTime.IsValid()) return ErrorFail();
    // The sign gives the direction. A destination of 10:00:00 and a source of 10:00:30 give 30, so
    // the source is copied over the destination; with the times swapped, -30 copies the
    // destination back.
    const double seconds = destinationTime.GetSecondsUntil(sourceTime);
    if (seconds == 0) return TRUE;
    sourceToDestination = seconds > 0;
  }
  const BOOL copied =
      sourceToDestination ? files.FileCopy(source, destination, FALSE) : files.FileCopy(destination, source, FALSE);
  return copied ? TRUE : ErrorFailFrom(&files);
}

// --- Two folders to the newer files ---------------------------------------------------------

namespace {

// A name from a report that names one entry of a folder: not empty, no
// separator, and accepted as a relative path (no "." or "..", drive or
// characters a file name may not hold).
BOOL AppendPlainName(const CString& folder, const CString& name, CString& out) {
  // Separators are refused here because VOKAppendRelativePath accepts paths of several parts, as
  // CopyTree uses it. "a.txt" in "C:\Data" gives "C:\Data\a.txt", while "sub\a.txt" is refused.
  if (name.IsEmpty() || name.Find(u'\\') >= 0 || name.Find(u'/') >= 0) return FALSE;
  return VOKAppendRelativePath(VOKWithTrailingBackslash(folder), name, out);
}

}  // namespace

IMPLEMENT_DYNCREATE(CZAVOKFileFoldersSyncFromReports, CVOKAction)

CZAVOKFileFoldersSyncFromReports::CZAVOKFileFoldersSyncFromReports(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolderReport),
                                                  RUNTIME_CLASS(CZIBVOKFileFolderReport));
  m_subfolders.SetValue(TRUE);
}

// Copies all files listed in the tree without comparing times, so Execute must have reduced the
// tree to the files the other side needs. A failure ends the walk, and files copied until then
// stay copied.
BOOL CZAVOKFileFoldersSyncFromReports::CopyTree(CZIBVOKFileFolderAssociated* from, const CString& toRoot) {
  const CString fromRoot = VOKWithTrailingBackslash(from->m_fullPath.GetCString());
  std::deque<CZIBVOKFileFolderAssociated*> work{from};
  CVOKFileSystem files;
  while (!work.empty()) {
    CZIBVOKFileFolderAssociated* record = work.front();
    work.pop_front();
    if (record == nullptr || record->m_fullPath.IsEmpty()) return ErrorFail();
    // The record's place below its root, as a relative path that stays there.
    const CString path = VOKWithTrailingBackslash(record->m_fullPath.GetCString());
    // Both paths end in a backslash, so the comparison stops at a folder boundary: "C:\Database\"
    // does not pass as lying below "C:\Data\". Letter case is ignored, as Windows does for paths.
    if (path.GetLength() < fromRoot.GetLength() || path.Left(fromRoot.GetLength()).CompareNoCase(fromRoot) != 0) {
      return ErrorFail();
    }
    // For the root "C:\A\" and the record "C:\A\Sub\X\" this gives "Sub\X", which below "D:\B\"
    // becomes the target "D:\B\Sub\X\". The root record itself gives an empty text and keeps
    // toRoot as its target.
    const CString relative = VOKWithoutTrailingBackslash(path.Mid(fromRoot.GetLength()));
    CString target = toRoot;
    if (!relative.IsEmpty() && !VOKAppendRelativePath(toRoot, relative, target)) return ErrorFail();
    target = VOKWithTrailingBackslash(target);
    CZIBVOKFilesAssociated& list = record->GetFiles();
    for (INT i = 0; i < list.GetCount(); ++i) {
      CZIBVOKFileAssociated* entry = list.GetFileAssociatedAt(i);
      const CString name = CZIBVOKFileFolderAssociated::RecordName(entry);
      CString sourcePath;
      CString targetPath;
      // The name goes through the same check for the path read and the path written, as both are
      // built from what the report says.
      if (entry == nullptr || !AppendPlainName(path, name, sourcePath) || !AppendPlainName(target, name, targetPath)) {
        return ErrorFail();
      }
      CZIBVOKFile source;
      source.SetFullPath(sourcePath);
      CZIBVOKFile copy;
      copy.SetFullPath(targetPath);
      // The other side may lack the folder, so it is created before the copy. This happens per
      // file, so a folder with no files listed is not created by this step.
      if (!files.FolderCreateForFile(&copy) || !files.FileCopy(&source, &copy, TRUE)) return ErrorFailFrom(&files);
    }
    if (!m_subfolders.GetValue()) continue;
    for (INT i = 0; i < record->GetSubfolders().GetCount(); ++i) {
      auto* subfolder = DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, record->GetSubfolders().GetRecord(i));
      if (subfolder == nullptr) return ErrorFail();
      // A subfolder record may carry only a name; its path is then built from its parent's, which
      // is known by now. A record with a path of its own is compared with the root when its turn
      // comes. The path is written into the copy made by Execute, not into the caller's report.
      if (subfolder->m_fullPath.IsEmpty()) {
        CString subPath;
        if (!AppendPlainName(path, subfolder->m_name.GetCString(), subPath)) return ErrorFail();
        subfolder->m_fullPath = CVOKString(VOKWithTrailingBackslash(subPath));
      }
      work.push_back(subfolder);
    }
  }
  return TRUE;
}

BOOL CZAVOKFileFoldersSyncFromReports::Execute(CVOKObject* object) {
  CZIBVOKFileFolderReport* sourceReport = nullptr;
  CZIBVOKFileFolderReport* destinationReport = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, sourceReport, destinationReport)) return FALSE;
  // Work on copies: the reports stay as they were.
  CZIBVOKFileFolderAssociated source;
  CZIBVOKFileFolderAssociated destination;
  // KeepNewerTree works on both copies at once and has to leave in each just the files that the
  // other side lacks or holds older.
  if (!source.SetFrom(&sourceReport->GetFileFolderData()) ||
      !destination.SetFrom(&destinationReport->GetFileFolderData()) ||
      !CZIBVOKFileFolderAssociated::KeepNewerTree(&source, &destination, m_subfolders.GetValue())) {
    return ErrorFail();
  }
  // A report that was never recorded has no root path and is refused here, before anything is
  // copied in either direction.
  if (source.m_fullPath.IsEmpty() || destination.m_fullPath.IsEmpty()) return ErrorFail();
  // IsConfiguredLocation compares whole paths with a trailing backslash, so the roots are brought
  // to that form first.
  const CString sourceRoot = VOKWithTrailingBackslash(source.m_fullPath.GetCString());
  const CString destinationRoot = VOKWithTrailingBackslash(destination.m_fullPath.GetCString());
  // A received report's root is outside data like the names below it.
  if (!m_rootsMadeHere && (!IsConfiguredLocation(sourceRoot) || !IsConfiguredLocation(destinationRoot))) {
    return ErrorFail();
  }
  // Both lists were settled before the first copy, so files that just arrived from the source are
  // not sent back. When the first direction fails, the second is not started.
  return CopyTree(&source, destinationRoot) && CopyTree(&destination, sourceRoot);
}

// Tries the application's folders one after another. A folder that is not set or does not match is
// skipped, since the root may still lie below a later one.
BOOL CZAVOKFileFoldersSyncFromReports::IsConfiguredLocation(const CString& root) {
  IVOKApplication* app = GetApplication();
  if (app == nullptr) return FALSE;
  for (const char16_t* name :
       {u"FolderPathHelp", u"FolderPathResources", u"FolderPathExternal", kFolderPathProductFiles}) {
    CString folder;
    if (!app->GetFolderPath(CString(name), folder) || folder.IsEmpty()) continue;
    const CString base = VOKWithTrailingBackslash(folder);
    // The trailing backslash on both sides keeps "C:\External\" from counting as below "C:\Ext\".
    if (root.GetLength() < base.GetLength() || root.Left(base.GetLength()).CompareNoCase(base) != 0) continue;
    const CString relative = VOKWithoutTrailingBackslash(root.Mid(base.GetLength()));
    if (relative.IsEmpty()) return TRUE;
    // Below the location only by plain names, as the names in the tree.
    CString below;
    // For the base "C:\Ext\" and the root "C:\Ext\K1\Config\" the relative part "K1\Config" is
    // appended again and must give the same root. A root such as "C:\Ext\..\X\" passes the prefix
    // test above but is refused here for its "..".
    if (VOKAppendRelativePath(base, relative, below) && VOKWithTrailingBackslash(below).CompareNoCase(root) == 0) {
      return TRUE;
    }
  }
  return FALSE;
}

IMPLEMENT_DYNCREATE(CZAVOKFileFoldersSync, CVOKAction)

CZAVOKFileFoldersSync::CZAVOKFileFoldersSync(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKFileFolder),
                                                  RUNTIME_CLASS(CZIBVOKFileFolder));
}

BOOL CZAVOKFileFoldersSync::Execute(CVOKObject* object) {
  CZIBVOKFileFolder* source = nullptr;
  CZIBVOKFileFolder* destination = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, destination)) return FALSE;
  CZIBVOKFileFolderReport sourceReport;
  CZIBVOKFileFolderReport destinationReport;
  sourceReport.SetParentLink(this);
  destinationReport.SetParentLink(this);
  const CVOKPtrRuntimeClass create(RUNTIME_CLASS(CZAVOKFileFolderReportCreate));
  // The two reports are made here of the folders given: their roots are
  // those folders, not received ones.
  const auto syncMadeHere = [this](CZIBVOKFileFolderReport* from, CZIBVOKFileFolderReport* to) {
    // The sync action is fetched by hand instead of through VOKRunTempAction because it must be
    // told about the roots before it runs.
    CVOKInfoBlock* actions = GetTempSubBlock(CVOKString(u"TempActions"));
    auto* sync = actions != nullptr ? DYNAMIC_DOWNCAST(CZAVOKFileFoldersSyncFromReports,
                                                       actions->GetOrCreateSubBlockOfClass(
                                                           RUNTIME_CLASS(CZAVOKFileFoldersSyncFromReports), FALSE))
                                    : nullptr;
    if (sync == nullptr) return ErrorFail();
    // Without this, folders outside the application's configured locations would be refused,
    // although the caller named them directly.
    sync->SetRootsMadeHere(TRUE);
    sync->SetParentLink(this);
    return VOKRunAction(*this, sync, from, to);
  };
  // The order matters: the sync needs both trees, and a folder that cannot be recorded ends the
  // call before any file is copied. The reports are new on each call, so their roots have no path
  // yet and are really recorded.
  return VOKRunTempAction(*this, create, source, &sourceReport, nullptr) &&
         VOKRunTempAction(*this, create, destination, &destinationReport, nullptr) &&
         syncMadeHere(&sourceReport, &destinationReport);
}
