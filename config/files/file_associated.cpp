// Lists of associated file-system objects: files and folders remembered by path
// with the records of infoblock/associated/file_records.cpp, without keeping
// their blocks alive, and the file-folder report that compares two trees of
// such records (by name, size and last-modified second) and prunes what they
// share. A time that is not valid never counts as newer.
#include "config/files/file_associated.h"

#include "infoblock/associated/file_records.h"
#include "config/files/file_blocks.h"

// Records are compared and pruned in pairs of trees: folders are matched by name, each pair's file
// lists are compared, and what neither side has to send is removed from both. Name lookups answer
// FALSE only for a failure, while "not found" is TRUE with a null result, so callers test both. A
// comparison is finished for both lists before either loses a record, and emptied subfolders are
// cleared only after the file lists are reduced. The report functions apply the same clearing and
// counting to the tree that each report carries.
IMPLEMENT_DYNCREATE(CZIBVOKFileObjectsAssociated, CVOKInfoBlocksAssociated)

CZIBVOKFileObjectsAssociated::CZIBVOKFileObjectsAssociated(DWORD classId) : CVOKInfoBlocksAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKFileObject), RUNTIME_CLASS(CZIBVOKFileObjectAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKFilesAssociated, CZIBVOKFileObjectsAssociated)

CZIBVOKFilesAssociated::CZIBVOKFilesAssociated(DWORD classId) : CZIBVOKFileObjectsAssociated(classId) {
  // The base constructor has already set the pair of the general file objects; this later call
  // names the narrower pair. A class derived from this one that makes no call of its own keeps the
  // file classes.
  SetClasses(RUNTIME_CLASS(CZIBVOKFile), RUNTIME_CLASS(CZIBVOKFileAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKFileFolderAssociated, CZIBVOKFileObjectAssociated)

void CZIBVOKFileFolderAssociated::GetValueNames(CVOKArrayString& names) const {
  // The base names are collected in an array of their own, so that the two names of this class can
  // stand first in the result.
  CVOKArrayString base;
  CZIBVOKFileObjectAssociated::GetValueNames(base);
  names.Clear();
  names.Add(CString(u"Subfolders"));
  names.Add(CString(u"Files"));
  for (INT i = 0; i < base.GetCount(); ++i) names.Add(base.GetAt(i));
}

CVOKObject* CZIBVOKFileFolderAssociated::GetValue(const CString& name) const {
  // The answers are pointers to the members themselves, so they are valid only while this record
  // lives, and a change made through them changes the tree.
  auto* self = const_cast<CZIBVOKFileFolderAssociated*>(this);
  if (name.Compare(u"Subfolders") == 0) return &self->m_subfolders;
  if (name.Compare(u"Files") == 0) return &self->m_files.GetRecords();
  if (name.CompareNoCase(u"Subfolders") == 0) return &self->m_subfolders;
  if (name.CompareNoCase(u"Files") == 0) return &self->m_files.GetRecords();
  return CZIBVOKFileObjectAssociated::GetValue(name);
}

IMPLEMENT_DYNCREATE(CZIBVOKFileFoldersAssociated, CZIBVOKFileObjectsAssociated)

CZIBVOKFileFoldersAssociated::CZIBVOKFileFoldersAssociated(DWORD classId) : CZIBVOKFileObjectsAssociated(classId) {
  SetClasses(RUNTIME_CLASS(CZIBVOKFileFolder), RUNTIME_CLASS(CZIBVOKFileFolderAssociated));
}

IMPLEMENT_DYNCREATE(CZIBVOKFileFolderReport, CVOKInfoBlock)

CZIBVOKFileFolderReport::CZIBVOKFileFolderReport(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_fileFolderData, CVOKString(u"FileFolderData"), kItemSaved);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_configurationLocalInfoBlockID, CVOKString(u"ConfigurationLocalInfoBlockID"), kItemSaved);
  AddDataItem(&m_configurationLocalRelativePathFromShare, CVOKString(u"ConfigurationLocalRelativePathFromShare"),
              kItemSaved);
}

// --- Finding, comparing and pruning trees ---------------------------------------------------

namespace {

// The result ignores case, and the caller's list order decides between names that differ only in
// case. If "Readme.txt" stands before "README.TXT", a search for "README.TXT" finds "Readme.txt".
BOOL IsNamed(const CString& recordName, const CString& name) {
  return recordName.Compare(name) == 0 || recordName.CompareNoCase(name) == 0;
}

// Answers null for an entry that is not a folder record. The searching and pruning functions turn
// that into FALSE; CountFiles counts it as 0.
CZIBVOKFileFolderAssociated* SubfolderAt(const CVOKArrayObjectWithValues* subfolders, INT index) {
  return DYNAMIC_DOWNCAST(CZIBVOKFileFolderAssociated, subfolders->GetRecord(index));
}

// Whether a's last-modified second is later than b's; FALSE in ok when
// either time is not valid.
BOOL IsLater(const CZIBVOKFileAssociated* a, const CZIBVOKFileAssociated* b, BOOL& ok) {
  // The separate flag is needed because FALSE alone also means "not later". With b at 10:00:00 and
  // a at 10:00:05 the difference is 5, so a is later; with equal seconds neither side is later and
  // neither record is sent.
  ok = a->m_lastModified.IsValid() && b->m_lastModified.IsValid();
  return ok && b->m_lastModified.GetSecondsUntil(a->m_lastModified) > 0;
}

// Collects one direction only, so the caller runs it twice with the lists swapped. Pairs are
// appended as they are found, and after FALSE the vector may hold part of a result.
BOOL CollectSends(const CZIBVOKFilesAssociated* from, const CZIBVOKFilesAssociated* other, VOKFileRecordPairs& pairs) {
  for (INT i = 0; i < from->GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, from->GetAt(i));
    if (record == nullptr) return FALSE;
    CZIBVOKFileAssociated* partner = nullptr;
    if (!CZIBVOKFilesAssociated::FindFileByName(other, CZIBVOKFileFolderAssociated::RecordName(record), partner)) {
      return FALSE;
    }
    // A record without partner is sent before its time is looked at, so an invalid time matters
    // only when both sides hold the name.
    if (partner == nullptr) {
      pairs.emplace_back(record, nullptr);
      continue;
    }
    BOOL ok = FALSE;
    const BOOL later = IsLater(record, partner, ok);
    if (!ok) return FALSE;
    if (later) pairs.emplace_back(record, partner);
  }
  return TRUE;
}

BOOL KeepListed(CZIBVOKFilesAssociated* list, const VOKFileRecordPairs& pairs) {
  // Runs from the last entry to the first, so that a removal does not shift the entries still to
  // be visited.
  for (INT i = list->GetCount() - 1; i >= 0; --i) {
    const CVOKInfoBlockAssociated* entry = list->GetAt(i);
    if (DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, const_cast<CVOKInfoBlockAssociated*>(entry)) == nullptr) return FALSE;
    BOOL listed = FALSE;
    // Entries are matched by address, not by name, so the pairs must come from this same list.
    // Only the first half is read: the second points into the other list, which is reduced as
    // well.
    for (const auto& pair : pairs) listed = listed || pair.first == entry;
    if (!listed) list->GetRecords().RemoveRecord(entry);
  }
  return TRUE;
}

}  // namespace

BOOL CZIBVOKFilesAssociated::FindFileByName(const CZIBVOKFilesAssociated* list, const CString& name,
                                            CZIBVOKFileAssociated*& out) {
  out = nullptr;
  if (list == nullptr) return FALSE;
  for (INT i = 0; i < list->GetCount(); ++i) {
    auto* record = DYNAMIC_DOWNCAST(CZIBVOKFileAssociated, list->GetAt(i));
    // An entry of another kind fails the search only when it is reached; one behind the match is
    // not noticed.
    if (record == nullptr) return FALSE;
    if (IsNamed(CZIBVOKFileFolderAssociated::RecordName(record), name)) {
      out = record;
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZIBVOKFilesAssociated::CompareFileLists(const CZIBVOKFilesAssociated* listA, const CZIBVOKFilesAssociated* listB,
                                              VOKFileRecordPairs& pairsA, VOKFileRecordPairs& pairsB) {
  if (listA == nullptr || listB == nullptr) return FALSE;
  // Take A with x at second 10 and y, and B with x at second 8 and z. Then pairsA gets (x of A, x
  // of B) and (y, null), and pairsB gets (z, null). The vectors are not cleared first, so pass
  // empty ones.
  return CollectSends(listA, listB, pairsA) && CollectSends(listB, listA, pairsB);
}

BOOL CZIBVOKFilesAssociated::KeepNewerFiles(CZIBVOKFilesAssociated* listA, CZIBVOKFilesAssociated* listB) {
  VOKFileRecordPairs pairsA;
  VOKFileRecordPairs pairsB;
  // Both directions must be known before anything is removed. If a file with equal times were
  // taken out of A first, the record in B would seem to have no partner and would wrongly be kept.
  if (!CompareFileLists(listA, listB, pairsA, pairsB)) return FALSE;
  return KeepListed(listA, pairsA) && KeepListed(listB, pairsB);
}

BOOL CVOKArrayFileFolderAssociated::RemoveRecord(const CZIBVOKFileFolderAssociated* record) {
  return GetRecords()->RemoveObject(record);
}

IMPLEMENT_DYNCREATE(CZIBVOKFilesWithDataAssociated, CZIBVOKFilesAssociated)

CZIBVOKFilesWithDataAssociated::CZIBVOKFilesWithDataAssociated(DWORD classId) : CZIBVOKFilesAssociated(classId) {}

CString CZIBVOKFileFolderAssociated::RecordName(const CZIBVOKFileObjectAssociated* record) {
  if (record == nullptr) return CString();
  if (!record->m_name.IsEmpty()) return record->m_name.GetCString();
  // "D:\Data\Help\" loses its final backslash, the last one left is at index 7, and the name is
  // "Help". "C:\" becomes "C:", which has no backslash and is answered whole.
  CString path = record->m_fullPath.GetCString();
  while (!path.IsEmpty() && path[path.GetLength() - 1] == u'\\') path = path.Left(path.GetLength() - 1);
  const int slash = path.ReverseFind(u'\\');
  return slash < 0 ? path : path.Mid(slash + 1);
}

BOOL CZIBVOKFileFolderAssociated::FindSubfolderByName(const CVOKArrayObjectWithValues* subfolders, const CString& name,
                                                      CZIBVOKFileFolderAssociated*& out) {
  out = nullptr;
  if (subfolders == nullptr) return FALSE;
  for (INT i = 0; i < subfolders->GetCount(); ++i) {
    CZIBVOKFileFolderAssociated* folder = SubfolderAt(subfolders, i);
    if (folder == nullptr) return FALSE;
    if (IsNamed(RecordName(folder), name)) {
      out = folder;
      return TRUE;
    }
  }
  return TRUE;
}

BOOL CZIBVOKFileFolderAssociated::FindFileInTree(const CZIBVOKFileFolderAssociated* root, const CString& name,
                                                 CZIBVOKFileAssociated*& out) {
  out = nullptr;
  if (root == nullptr) return FALSE;
  // The vector serves as a queue: folders are added at the end while the index moves forward,
  // which gives the breadth-first order. An index is used because push_back may move the elements
  // and would make iterators invalid.
  std::vector<const CZIBVOKFileFolderAssociated*> work{root};
  for (size_t next = 0; next < work.size(); ++next) {
    const CZIBVOKFileFolderAssociated* folder = work[next];
    if (!CZIBVOKFilesAssociated::FindFileByName(&folder->m_files, name, out)) return FALSE;
    // Returns before the subfolders are queued, so a match ends the search without looking at
    // deeper entries.
    if (out != nullptr) return TRUE;
    for (INT i = 0; i < folder->m_subfolders.GetCount(); ++i) {
      const CZIBVOKFileFolderAssociated* subfolder = SubfolderAt(&folder->m_subfolders, i);
      if (subfolder == nullptr) return FALSE;
      work.push_back(subfolder);
    }
  }
  return TRUE;
}

BOOL CZIBVOKFileFolderAssociated::KeepNewerTree(CZIBVOKFileFolderAssociated* folderA,
                                                CZIBVOKFileFolderAssociated* folderB, BOOL subfolders) {
  if (folderA == nullptr || folderB == nullptr) return FALSE;
  std::vector<std::pair<CZIBVOKFileFolderAssociated*, CZIBVOKFileFolderAssociated*>> work{{folderA, folderB}};
  for (size_t next = 0; next < work.size(); ++next) {
    // The pair is copied, not bound by reference, because emplace_back below may reallocate the
    // vector while a and b are still in use.
    auto [a, b] = work[next];
    // A failure here stops the walk, but folder pairs handled earlier stay reduced. After FALSE
    // the two trees may therefore be partly pruned.
    if (!CZIBVOKFilesAssociated::KeepNewerFiles(&a->m_files, &b->m_files)) return FALSE;
    if (!subfolders) break;
    for (INT i = 0; i < a->m_subfolders.GetCount(); ++i) {
      CZIBVOKFileFolderAssociated* subfolder = SubfolderAt(&a->m_subfolders, i);
      if (subfolder == nullptr) return FALSE;
      CZIBVOKFileFolderAssociated* partner = nullptr;
      if (!FindSubfolderByName(&b->m_subfolders, RecordName(subfolder), partner)) return FALSE;
      // Only folders present on both sides are queued. Walking A's subfolders is enough for that,
      // since a folder found only in B has no partner either and its files are left alone.
      if (partner != nullptr) work.emplace_back(subfolder, partner);
    }
  }
  // This also runs when only the root files were compared, so empty subfolders go in that case
  // too. B is cleared only if clearing A succeeded.
  return RemoveEmptySubfolders(folderA) && RemoveEmptySubfolders(folderB);
}

BOOL CZIBVOKFileFolderAssociated::RemoveEmptySubfolders(CZIBVOKFileFolderAssociated* folder) {
  if (folder == nullptr) return FALSE;
  for (INT i = folder->m_subfolders.GetCount() - 1; i >= 0; --i) {
    CZIBVOKFileFolderAssociated* subfolder = SubfolderAt(&folder->m_subfolders, i);
    // The children are cleared before the subfolder itself is tested. In a chain A, B, C without
    // files, C is removed from B, B is then empty and is removed from A.
    if (subfolder == nullptr || !RemoveEmptySubfolders(subfolder)) return FALSE;
    // The removal deletes the record, so subfolder must not be used after this line.
    if (subfolder->IsTreeEmpty()) folder->m_subfolders.RemoveRecord(subfolder);
  }
  return TRUE;
}

INT CZIBVOKFileFolderAssociated::CountFiles(const CZIBVOKFileFolderAssociated* folder, BOOL subfolders) {
  if (folder == nullptr) return 0;
  INT count = folder->m_files.GetCount();
  if (!subfolders) return count;
  for (INT i = 0; i < folder->m_subfolders.GetCount(); ++i) {
    // The recursion passes TRUE on, so a folder with 2 files and two subfolders of 3 and 4 files
    // counts 9.
    count += CountFiles(SubfolderAt(&folder->m_subfolders, i), TRUE);
  }
  return count;
}

BOOL CZIBVOKFileFolderAssociated::IsTreeEmpty() const {
  // Looks at the direct entries only: a folder that holds nothing but an empty subfolder is not
  // empty here. Call RemoveEmptySubfolders first when the whole tree is meant.
  return m_files.GetCount() == 0 && m_subfolders.GetCount() == 0 ? TRUE : FALSE;
}

// --- Report lists ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKFileFolderReports, CVOKInfoBlock)

CZIBVOKFileFolderReports::CZIBVOKFileFolderReports(DWORD classId) : CVOKInfoBlock(classId) {
  // The declared class is what IsFilled asks for, so it has to stay the same class that AddReport
  // creates.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKFileFolderReport), 1);
}

CZIBVOKFileFolderReport* CZIBVOKFileFolderReports::AddReport() {
  return DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport,
                          CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolderReport), 1, CString(), -1));
}

CZIBVOKFileFolderReport* CZIBVOKFileFolderReports::FindSameKind(const CVOKInfoBlock* list,
                                                                const CZIBVOKFileFolderReport* report) {
  if (list == nullptr || report == nullptr) return nullptr;
  for (INT i = 0; i < list->GetSubBlockCount(); ++i) {
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, list->GetSubBlockAt(i));
    if (candidate == nullptr || candidate->GetType() != report->GetType()) continue;
    // An ID of 0 on the report being searched for matches nothing, not even a candidate whose ID
    // is also 0. For the other types the ID is not compared and the first report of the type is
    // taken.
    if (report->GetType() == CZIBVOKFileFolderReport::kTypeServiceConfiguration &&
        (report->GetConfigurationLocalInfoBlockID() == 0 ||
         candidate->GetConfigurationLocalInfoBlockID() != report->GetConfigurationLocalInfoBlockID())) {
      continue;
    }
    return candidate;
  }
  return nullptr;
}

namespace {

BOOL PruneReportsOf(CVOKInfoBlock* holder, BOOL removeEmpty) {
  if (holder == nullptr) return FALSE;
  for (INT i = holder->GetSubBlockCount() - 1; i >= 0; --i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, holder->GetSubBlockAt(i));
    // Sub-blocks of other classes are passed over without failing, because the holder may be a
    // record that carries more than reports.
    if (report == nullptr) continue;
    CZIBVOKFileFolderAssociated& tree = report->GetFileFolderData();
    if (!CZIBVOKFileFolderAssociated::RemoveEmptySubfolders(&tree)) return FALSE;
    // The test relies on the clearing just above, since a tree with only empty subfolders would
    // not count as empty before it.
    if (removeEmpty && tree.IsTreeEmpty()) holder->RemoveSubBlock(report);
  }
  return TRUE;
}

}  // namespace

BOOL CZIBVOKFileFolderReports::RemoveEmptyReports(CVOKInfoBlock* holder) { return PruneReportsOf(holder, TRUE); }

BOOL CZIBVOKFileFolderReports::PruneReports(CVOKInfoBlock* holder) { return PruneReportsOf(holder, FALSE); }

INT CZIBVOKFileFolderReports::CountReportFiles(const CVOKInfoBlock* holder) {
  if (holder == nullptr) return 0;
  INT count = 0;
  for (INT i = 0; i < holder->GetSubBlockCount(); ++i) {
    auto* report = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReport, holder->GetSubBlockAt(i));
    // Sub-blocks that are not reports add nothing, and a null holder gives 0, so a result of 0
    // does not tell these cases apart from empty trees.
    if (report != nullptr) count += CZIBVOKFileFolderAssociated::CountFiles(&report->GetFileFolderData(), TRUE);
  }
  return count;
}
