// Lists of associated file-system objects: they remember files and folders
// by path, with the records of infoblock/associated/file_records.h, without keeping
// their info blocks alive.
#pragma once

#include <utility>
#include <vector>

#include "core/containers/array_object_values.h"
#include "core/containers/ptr.h"
#include "infoblock/associated/associated.h"
#include "infoblock/associated/file_records.h"

class CZIBVOKFileFolderAssociated;
class CZIBVOKFileFolderReport;

// A list of file-object records (CZIBVOKFileObjectAssociated) that stand for
// file-object blocks (CZIBVOKFileObject).
class CZIBVOKFileObjectsAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileObjectsAssociated)

 public:
  static constexpr DWORD kClassID = 13000404;
  explicit CZIBVOKFileObjectsAssociated(DWORD classId = kClassID);
};

// Pairs of a file record and its partner on the other side (null when the
// other side has none), searched in order.
using VOKFileRecordPairs = std::vector<std::pair<CZIBVOKFileAssociated*, CZIBVOKFileAssociated*>>;

// A list of file records (CZIBVOKFileAssociated) that stand for file blocks
// (CZIBVOKFile).
//
// The operations on lists and trees answer FALSE for a missing list or an
// entry of another kind and record no error of their own.
class CZIBVOKFilesAssociated : public CZIBVOKFileObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKFilesAssociated)

 public:
  static constexpr DWORD kClassID = 13000406;
  explicit CZIBVOKFilesAssociated(DWORD classId = kClassID);

  // The first file record whose name equals the name (as written, then
  // ignoring case); out is null when none does.
  static BOOL FindFileByName(const CZIBVOKFilesAssociated* list, const CString& name, CZIBVOKFileAssociated*& out);
  // Which records each side must send to the other: every record of A that
  // B lacks (partner null) or holds with an earlier last-modified second
  // goes into pairsA, and the same for B. A matched pair with a time that
  // is not valid fails the whole comparison.
  static BOOL CompareFileLists(const CZIBVOKFilesAssociated* listA, const CZIBVOKFilesAssociated* listB,
                               VOKFileRecordPairs& pairsA, VOKFileRecordPairs& pairsB);
  // Reduces both lists to the records CompareFileLists selects; nothing is
  // removed when the comparison fails.
  static BOOL KeepNewerFiles(CZIBVOKFilesAssociated* listA, CZIBVOKFilesAssociated* listB);
};

// The owning holder of a file list: it makes and owns a new list of the
// class (derived classes too) and deletes it with itself.
using CVOKPtrAutoDeleteObjectFilesAssociated = CVOKPtrAutoDeleteObjectBase<CZIBVOKFilesAssociated>;

// A second list of file records, of its own class.
class CZIBVOKFilesWithDataAssociated : public CZIBVOKFilesAssociated {
  DECLARE_DYNCREATE(CZIBVOKFilesWithDataAssociated)

 public:
  static constexpr DWORD kClassID = 13000484;
  explicit CZIBVOKFilesWithDataAssociated(DWORD classId = kClassID);
};

// The owning list of a folder record's subfolder records.
class CVOKArrayFileFolderAssociated : public CVOKArrayObjectWithValuesOf<CZIBVOKFileFolderAssociated> {
 public:
  CVOKArrayFileFolderAssociated() = default;
  // Removes and deletes the record; FALSE when the list does not hold it.
  BOOL RemoveRecord(const CZIBVOKFileFolderAssociated* record);
};

// The record of one folder: its subfolders (records of the same kind) and
// its files beside the file-object values.
class CZIBVOKFileFolderAssociated : public CZIBVOKFileObjectAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileFolderAssociated)

 public:
  CZIBVOKFileFolderAssociated() = default;

  // "Subfolders" and "Files", then the names of the file-object record.
  void GetValueNames(CVOKArrayString& names) const override;
  // "Subfolders" and "Files" (exactly, then ignoring case); other names as
  // the file-object record. "Files" answers the file list's records, so a
  // tree is stored as one table with nested tables (the list block itself
  // would be written as a document of its own inside a cell).
  CVOKObject* GetValue(const CString& name) const override;

  CVOKArrayObjectWithValues& GetSubfolders() { return m_subfolders; }
  CZIBVOKFilesAssociated& GetFiles() { return m_files; }
  // "Name", or the last part of "FullPath" (without a final backslash) when
  // it is empty.
  static CString RecordName(const CZIBVOKFileObjectAssociated* record);

  // The first subfolder record of the list whose name equals the name (as
  // written, then ignoring case); out is null when none does.
  static BOOL FindSubfolderByName(const CVOKArrayObjectWithValues* subfolders, const CString& name,
                                  CZIBVOKFileFolderAssociated*& out);
  // The file record of that name nearest to the root (breadth first; within
  // a level the earlier subfolder wins); out is null when none.
  static BOOL FindFileInTree(const CZIBVOKFileFolderAssociated* root, const CString& name, CZIBVOKFileAssociated*& out);
  // Reduces the two trees to the file records that the other side lacks or
  // holds older (KeepNewerFiles on each pair of folders of the same name;
  // with subfolders also below the roots), then removes the empty
  // subfolders of both. A subfolder without partner stays whole.
  static BOOL KeepNewerTree(CZIBVOKFileFolderAssociated* folderA, CZIBVOKFileFolderAssociated* folderB,
                            BOOL subfolders);
  // Removes, depth first, every subfolder left without files and
  // subfolders; the folder record itself stays.
  static BOOL RemoveEmptySubfolders(CZIBVOKFileFolderAssociated* folder);
  // The file records of the folder, with subfolders also those below it.
  static INT CountFiles(const CZIBVOKFileFolderAssociated* folder, BOOL subfolders);
  // TRUE when the record holds no file record and no subfolder record.
  BOOL IsTreeEmpty() const;

 private:
  CVOKArrayFileFolderAssociated m_subfolders;
  CZIBVOKFilesAssociated m_files;
};

// A list of folder records (CZIBVOKFileFolderAssociated) that stand for
// folder blocks (CZIBVOKFileFolder).
class CZIBVOKFileFoldersAssociated : public CZIBVOKFileObjectsAssociated {
  DECLARE_DYNCREATE(CZIBVOKFileFoldersAssociated)

 public:
  static constexpr DWORD kClassID = 13000408;
  explicit CZIBVOKFileFoldersAssociated(DWORD classId = kClassID);
};

// The report of a folder tree of a server, compared between servers.
class CZIBVOKFileFolderReport : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileFolderReport)

 public:
  static constexpr DWORD kClassID = 13000470;
  explicit CZIBVOKFileFolderReport(DWORD classId = kClassID);

  // Which folder a report describes ("Type").
  static constexpr DWORD kTypeHelp = 1;
  static constexpr DWORD kTypeProductFiles = 2;
  static constexpr DWORD kTypeNone = 3;
  static constexpr DWORD kTypeExternal = 4;
  static constexpr DWORD kTypeResources = 5;
  static constexpr DWORD kTypeServiceConfiguration = 6;

  CZIBVOKFileFolderAssociated& GetFileFolderData() { return m_fileFolderData; }
  DWORD GetType() const { return m_type.GetValue(); }
  void SetType(DWORD type) { m_type.SetValue(type); }
  DWORD GetConfigurationLocalInfoBlockID() const { return m_configurationLocalInfoBlockID.GetValue(); }
  void SetConfigurationLocalInfoBlockID(DWORD id) { m_configurationLocalInfoBlockID.SetValue(id); }
  CVOKString& GetConfigurationLocalRelativePathFromShare() { return m_configurationLocalRelativePathFromShare; }

 private:
  CZIBVOKFileFolderAssociated m_fileFolderData;
  mDWORD m_type;
  mDWORD m_configurationLocalInfoBlockID;
  CVOKString m_configurationLocalRelativePathFromShare;
};

// A list of file-folder reports (its declared sub-block class).
class CZIBVOKFileFolderReports : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKFileFolderReports)

 public:
  static constexpr DWORD kClassID = 13000477;
  explicit CZIBVOKFileFolderReports(DWORD classId = kClassID);

  // TRUE when the list holds a report (a filled list is never rebuilt).
  BOOL IsFilled() const { return HasSubBlocksOfDeclaredClass(TRUE); }
  // A new, empty report at the end of the list; null when none can be made.
  CZIBVOKFileFolderReport* AddReport();

  // The first report of the list of the report's "Type"; for the service
  // configuration type both "ConfigurationLocalInfoBlockID" values must also
  // be equal and not 0. Null when none.
  static CZIBVOKFileFolderReport* FindSameKind(const CVOKInfoBlock* list, const CZIBVOKFileFolderReport* report);

  // On any block whose sub-blocks include reports (a report list, or a
  // record that carries reports): from the last sub-block to the first,
  // removes the empty subfolders of each report's tree and then the reports
  // left without files and subfolders.
  static BOOL RemoveEmptyReports(CVOKInfoBlock* holder);
  // The same without removing any report.
  static BOOL PruneReports(CVOKInfoBlock* holder);
  // The file records of every report's tree, subfolders included.
  static INT CountReportFiles(const CVOKInfoBlock* holder);
};
