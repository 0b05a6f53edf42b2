// The communications record, the one kind of object the services exchange, with
// its kinds and containers. The sender fills the "In" items, the receiver the
// "Out" items, and the record travels back. Its file name is the class ID and
// "ConfigID" (8 digits each) followed by "InSenderUniqueKey". Every text a
// record carries came from another service and is held literal, never expanded
// as placeholders.
#include "service/communications/communications_info.h"

#include "config/files/file_associated.h"

// Builds each kind of record by binding its member fields to named data items, so that an item's
// stored name and its getter share one value. Construction runs from the base down: the common
// items and "ExtraData" come first, then what the kind adds, such as a reports sub-block. The
// class ID default of the most derived class is handed up through the constructors to
// CVOKInfoBlock. These macros let a block be created from its runtime class without arguments,
// which is why each constructor has that default. The second macro argument must name the direct
// base, since IsRecordClass walks this chain.
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfo, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoPing, CZIBVOKCommunicationsInfo)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoServiceRequest, CZIBVOKCommunicationsInfo)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoStatus, CZIBVOKCommunicationsInfo)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsFileFolderReports, CZIBVOKCommunicationsInfo)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsRequestFileFolderReports, CZIBVOKCommunicationsFileFolderReports)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoFileFolderReports, CZIBVOKCommunicationsFileFolderReports)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles, CZIBVOKCommunicationsFileFolderReports)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoFileFolderReportFiles, CZIBVOKCommunicationsFileFolderReports)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfos, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoStatuses, CZIBVOKCommunicationsInfos)
IMPLEMENT_DYNCREATE(CZIBVOKCommunicationsInfoArray, CVOKInfoBlock)

BOOL CZIBVOKCommunicationsInfo::IsRecordClass(const CRuntimeClass* runtimeClass) {
  // The null test comes first, so IsDerivedFrom is not called through a null pointer.
  return runtimeClass != nullptr && runtimeClass->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKCommunicationsInfo)) ? TRUE
                                                                                                          : FALSE;
}

CZIBVOKCommunicationsInfo::CZIBVOKCommunicationsInfo(DWORD classId) : CVOKInfoBlock(classId) {
  // The quoted names identify the saved items, so sender and receiver must agree on them; renaming
  // one breaks the exchange with a host that still uses the old name.
  AddDataItem(&m_outResult, CVOKString(u"OutResult"), kItemSaved);
  AddDataItem(&m_outResultText, CVOKString(u"OutResultText"), kItemSaved);
  AddDataItem(&m_inExpireMinutes, CVOKString(u"InExpireMinutes"), kItemSaved);
  AddDataItem(&m_outProcessingInfo, CVOKString(u"OutProcessingInfo"), kItemSaved);
  AddDataItem(&m_inRecipientInfoBlockId, CVOKString(u"InRecipientInfoBlockID"), kItemSaved);
  AddDataItem(&m_inSenderInfoBlockId, CVOKString(u"InSenderInfoBlockID"), kItemSaved);
  AddDataItem(&m_inRecipientUniqueKey, CVOKString(u"InRecipientUniqueKey"), kItemSaved);
  AddDataItem(&m_inSenderUniqueKey, CVOKString(u"InSenderUniqueKey"), kItemSaved);
  AddDataItem(&m_inSenderDisplayName, CVOKString(u"InSenderDisplayName"), kItemSaved);
  // This text must match the item name given to m_inSenderUniqueKey above, because the file name
  // finds its extra part by item name. The list is a local that ends with the constructor, so it
  // goes through AddDataItemCopy, while AddDataItem gets the addresses of members that live as
  // long as the record.
  CVOKArrayString names;
  names.Add(CVOKString(u"InSenderUniqueKey"));
  AddDataItemCopy(&names, CVOKString(u"ConfigFilenameAddDataItems"), kItemNotSaved);
  m_extraData = CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), kItemSaved, CString(u"ExtraData"), -1);
  if (m_extraData != nullptr) m_extraData->SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1);
  // The remainder keeps the number within 0 to 99,999,999, so it fits the 8 digits of the file
  // name: a draw of 250,000,007 gives 50,000,007.
  SetConfigID(GenerateRandomNumber() % (kConfigIdMax + 1));
}

CZIBVOKCommunicationsInfo::~CZIBVOKCommunicationsInfo() = default;

// Class ID 13000465, "ConfigID" 42 and sender key "ABC" give "1300046500000042ABC". If the name
// cannot be composed, the caller's text stays as it was; if it comes out empty, the caller's text
// is emptied and the call fails through ErrorFail.
BOOL CZIBVOKCommunicationsInfo::GetRecordFileName(CString& name) {
  CVOKString text;
  if (!GetConfigFileNameWithDataItems(text)) return FALSE;
  name = text.GetCString();
  return name.IsEmpty() ? ErrorFail() : TRUE;
}

// Adds no items: the class and its ID alone tell the receiver what is asked.
CZIBVOKCommunicationsInfoPing::CZIBVOKCommunicationsInfoPing(DWORD classId) : CZIBVOKCommunicationsInfo(classId) {}
CZIBVOKCommunicationsInfoPing::~CZIBVOKCommunicationsInfoPing() = default;

CZIBVOKCommunicationsInfoServiceRequest::CZIBVOKCommunicationsInfoServiceRequest(DWORD classId)
    : CZIBVOKCommunicationsInfo(classId) {}
CZIBVOKCommunicationsInfoServiceRequest::~CZIBVOKCommunicationsInfoServiceRequest() = default;

CZIBVOKCommunicationsInfoStatus::CZIBVOKCommunicationsInfoStatus(DWORD classId) : CZIBVOKCommunicationsInfo(classId) {
  AddDataItem(&m_inStatus, CVOKString(u"InStatus"), kItemSaved);
  AddDataItem(&m_lastSynchronizationTime, CVOKString(u"LastSynchronizationTime"), kItemSaved);
  // Marks the time as invalid until one is set, so a service that has not synchronized does not
  // report a real-looking time.
  m_lastSynchronizationTime.SetStatus(VOK_TIME_INVALID);
  SetImageIndex(6, 6);
}
CZIBVOKCommunicationsInfoStatus::~CZIBVOKCommunicationsInfoStatus() = default;

CZIBVOKCommunicationsFileFolderReports::CZIBVOKCommunicationsFileFolderReports(DWORD classId)
    : CZIBVOKCommunicationsInfo(classId) {}
CZIBVOKCommunicationsFileFolderReports::~CZIBVOKCommunicationsFileFolderReports() = default;

// Called from the constructors of the kinds that carry reports, after the base has made
// "ExtraData". DYNAMIC_DOWNCAST gives null for a missing block or one of another class, so
// GetReports can return null even for these kinds.
void CZIBVOKCommunicationsFileFolderReports::AddReportsSubBlock() {
  m_reports = DYNAMIC_DOWNCAST(CZIBVOKFileFolderReports,
                               CreateSubBlock(RUNTIME_CLASS(CZIBVOKFileFolderReports), kItemSaved, CString(), -1));
}

// Does not call AddReportsSubBlock, so GetReports returns null for this kind.
CZIBVOKCommunicationsRequestFileFolderReports::CZIBVOKCommunicationsRequestFileFolderReports(DWORD classId)
    : CZIBVOKCommunicationsFileFolderReports(classId) {}
CZIBVOKCommunicationsRequestFileFolderReports::~CZIBVOKCommunicationsRequestFileFolderReports() = default;

CZIBVOKCommunicationsInfoFileFolderReports::CZIBVOKCommunicationsInfoFileFolderReports(DWORD classId)
    : CZIBVOKCommunicationsFileFolderReports(classId) {
  AddReportsSubBlock();
}
CZIBVOKCommunicationsInfoFileFolderReports::~CZIBVOKCommunicationsInfoFileFolderReports() = default;

CZIBVOKCommunicationsRequestFileFolderReportNewerFiles::CZIBVOKCommunicationsRequestFileFolderReportNewerFiles(
    DWORD classId)
    : CZIBVOKCommunicationsFileFolderReports(classId) {
  AddReportsSubBlock();
  // The kind that carries the files declares an item of the same name, but each class has its own
  // field, as neither derives from the other.
  AddDataItem(&m_attachmentSizeMaximum, CVOKString(u"EmailAttachmentSizeMaximum"), kItemSaved);
}
CZIBVOKCommunicationsRequestFileFolderReportNewerFiles::~CZIBVOKCommunicationsRequestFileFolderReportNewerFiles() =
    default;

CZIBVOKCommunicationsInfoFileFolderReportFiles::CZIBVOKCommunicationsInfoFileFolderReportFiles(DWORD classId)
    : CZIBVOKCommunicationsFileFolderReports(classId) {
  AddReportsSubBlock();
  AddDataItem(&m_attachmentSizeMaximum, CVOKString(u"EmailAttachmentSizeMaximum"), kItemSaved);
  // The class offers no getter for this field, so the item name is what other code has to go by.
  AddDataItem(&m_fileManifest, CVOKString(u"FileManifest"), kItemSaved);
}
CZIBVOKCommunicationsInfoFileFolderReportFiles::~CZIBVOKCommunicationsInfoFileFolderReportFiles() = default;

CZIBVOKCommunicationsInfos::CZIBVOKCommunicationsInfos(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1);
}

CZIBVOKCommunicationsInfoStatuses::CZIBVOKCommunicationsInfoStatuses(DWORD classId)
    : CZIBVOKCommunicationsInfos(classId) {
  // Runs after the base constructor has named the general record class for the same argument 1,
  // and narrows it to status records; the order matters.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKCommunicationsInfoStatus), 1);
}

CZIBVOKCommunicationsInfoArray::CZIBVOKCommunicationsInfoArray(DWORD classId) : CVOKInfoBlock(classId) {
  // Repeats the call because this class derives straight from CVOKInfoBlock, not from
  // CZIBVOKCommunicationsInfos; a runtime class test for the latter does not match it.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKCommunicationsInfo), 1);
}
