// The communications record: the one kind of object that the services of
// the suite exchange. The sender fills the items whose names begin with
// "In", the receiver those that begin with "Out", and the filled record
// travels back. Its kinds tell what is asked; the containers list records.
//
// A record's file name is the class ID and "ConfigID" (8 digits each)
// followed by "InSenderUniqueKey". Every text a record carries came from
// another service: its declared texts are literal (CVOKStringLiteral) and
// are never expanded as placeholders.
#pragma once

#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKFileFolderReports;

class CZIBVOKCommunicationsInfo : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfo)

 public:
  static constexpr DWORD kClassID = 13000452;
  // "OutResultText" of a handled record without text of its own, and the
  // first line of an acknowledgement.
  static constexpr DWORD kTextHandled = 15001794;
  static constexpr DWORD kTextAcknowledged = 15001767;
  // The largest "ConfigID" a new record draws.
  static constexpr DWORD kConfigIdMax = 99999999;

  explicit CZIBVOKCommunicationsInfo(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfo() override;

  // Whether the class is a communications record: this class or one derived
  // from it (FALSE for no class).
  static BOOL IsRecordClass(const CRuntimeClass* runtimeClass);

  DWORD GetOutResult() const { return m_outResult.GetValue(); }
  void SetOutResult(DWORD result) { m_outResult.SetValue(result); }
  const CVOKStringLiteral& GetOutResultText() const { return m_outResultText; }
  void SetOutResultText(const CString& text) { m_outResultText = text; }
  // The life of a request e-mail (15 minutes when 0 at sending). A request
  // file leaves "In" when the receiver claims it, whatever the value, so a
  // request is never run twice; the file's own life is its seal's.
  DWORD GetInExpireMinutes() const { return m_inExpireMinutes.GetValue(); }
  void SetInExpireMinutes(DWORD minutes) { m_inExpireMinutes.SetValue(minutes); }
  CVOKArrayString& GetOutProcessingInfo() { return m_outProcessingInfo; }
  DWORD GetInRecipientInfoBlockID() const { return m_inRecipientInfoBlockId.GetValue(); }
  void SetInRecipientInfoBlockID(DWORD classId) { m_inRecipientInfoBlockId.SetValue(classId); }
  DWORD GetInSenderInfoBlockID() const { return m_inSenderInfoBlockId.GetValue(); }
  void SetInSenderInfoBlockID(DWORD classId) { m_inSenderInfoBlockId.SetValue(classId); }
  const CVOKStringLiteral& GetInRecipientUniqueKey() const { return m_inRecipientUniqueKey; }
  void SetInRecipientUniqueKey(const CString& key) { m_inRecipientUniqueKey = key; }
  const CVOKStringLiteral& GetInSenderUniqueKey() const { return m_inSenderUniqueKey; }
  void SetInSenderUniqueKey(const CString& key) { m_inSenderUniqueKey = key; }
  const CVOKStringLiteral& GetInSenderDisplayName() const { return m_inSenderDisplayName; }
  void SetInSenderDisplayName(const CString& name) { m_inSenderDisplayName = name; }
  // The "ExtraData" sub-block, where senders put further blocks.
  CVOKInfoBlock* GetExtraData() const { return m_extraData; }

  // The record's file name (class ID, "ConfigID", sender key); FALSE
  // (16000115) when it cannot be formed.
  BOOL GetRecordFileName(CString& name);

 private:
  mDWORD m_outResult;
  CVOKStringLiteral m_outResultText;
  mDWORD m_inExpireMinutes;
  CVOKArrayString m_outProcessingInfo;
  mDWORD m_inRecipientInfoBlockId;
  mDWORD m_inSenderInfoBlockId;
  CVOKStringLiteral m_inRecipientUniqueKey;
  CVOKStringLiteral m_inSenderUniqueKey;
  CVOKStringLiteral m_inSenderDisplayName;
  CVOKInfoBlock* m_extraData = nullptr;  // an owned sub-block
};

// Reachability: the receiver answers success without doing anything.
class CZIBVOKCommunicationsInfoPing : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoPing)

 public:
  static constexpr DWORD kClassID = 13000465;
  explicit CZIBVOKCommunicationsInfoPing(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfoPing() override;
};

// A general request; no communications thread handles it.
class CZIBVOKCommunicationsInfoServiceRequest : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoServiceRequest)

 public:
  static constexpr DWORD kClassID = 13000467;
  explicit CZIBVOKCommunicationsInfoServiceRequest(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfoServiceRequest() override;
};

// A service's state sent to its master: "InStatus" 0 running, 1 stopped,
// 2 paused.
class CZIBVOKCommunicationsInfoStatus : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoStatus)

 public:
  static constexpr DWORD kClassID = 13000472;
  static constexpr DWORD kStatusRunning = 0;
  static constexpr DWORD kStatusStopped = 1;
  static constexpr DWORD kStatusPaused = 2;
  explicit CZIBVOKCommunicationsInfoStatus(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfoStatus() override;

  DWORD GetInStatus() const { return m_inStatus.GetValue(); }
  void SetInStatus(DWORD status) { m_inStatus.SetValue(status); }
  CVOKTime& GetLastSynchronizationTime() { return m_lastSynchronizationTime; }

 private:
  mDWORD m_inStatus;
  CVOKTime m_lastSynchronizationTime;
};

// The common base of the file-folder report kinds.
class CZIBVOKCommunicationsFileFolderReports : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsFileFolderReports)

 public:
  static constexpr DWORD kClassID = 13000485;
  explicit CZIBVOKCommunicationsFileFolderReports(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsFileFolderReports() override;

  // The reports sub-block of the kinds that carry one; null for the others.
  CZIBVOKFileFolderReports* GetReports() const { return m_reports; }

 protected:
  // Declares the unnamed reports sub-block.
  void AddReportsSubBlock();

 private:
  CZIBVOKFileFolderReports* m_reports = nullptr;  // an owned sub-block
};

// Asks the receiver for its file-folder reports.
class CZIBVOKCommunicationsRequestFileFolderReports : public CZIBVOKCommunicationsFileFolderReports {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsRequestFileFolderReports)

 public:
  static constexpr DWORD kClassID = 13000478;
  explicit CZIBVOKCommunicationsRequestFileFolderReports(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsRequestFileFolderReports() override;
};

// A service's file-folder reports.
class CZIBVOKCommunicationsInfoFileFolderReports : public CZIBVOKCommunicationsFileFolderReports {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoFileFolderReports)

 public:
  static constexpr DWORD kClassID = 13000476;
  explicit CZIBVOKCommunicationsInfoFileFolderReports(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfoFileFolderReports() override;
};

// Asks the receiver for each file that its reports list.
class CZIBVOKCommunicationsRequestFileFolderReportNewerFiles : public CZIBVOKCommunicationsFileFolderReports {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsRequestFileFolderReportNewerFiles)

 public:
  static constexpr DWORD kClassID = 13000482;
  explicit CZIBVOKCommunicationsRequestFileFolderReportNewerFiles(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsRequestFileFolderReportNewerFiles() override;

  ULONGLONG GetEmailAttachmentSizeMaximum() const { return m_attachmentSizeMaximum.GetValue(); }
  void SetEmailAttachmentSizeMaximum(ULONGLONG size) { m_attachmentSizeMaximum.SetValue(size); }

 private:
  mSIZE m_attachmentSizeMaximum;
};

// Carries each file that its reports list.
class CZIBVOKCommunicationsInfoFileFolderReportFiles : public CZIBVOKCommunicationsFileFolderReports {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoFileFolderReportFiles)

 public:
  static constexpr DWORD kClassID = 13000481;
  explicit CZIBVOKCommunicationsInfoFileFolderReportFiles(DWORD classId = kClassID);
  ~CZIBVOKCommunicationsInfoFileFolderReportFiles() override;

  ULONGLONG GetEmailAttachmentSizeMaximum() const { return m_attachmentSizeMaximum.GetValue(); }
  void SetEmailAttachmentSizeMaximum(ULONGLONG size) { m_attachmentSizeMaximum.SetValue(size); }

 private:
  mSIZE m_attachmentSizeMaximum;
  // The hashes of the files that replace the suite's own (the text form of
  // the file exchange's manifest); received text, never expanded.
  CVOKStringLiteral m_fileManifest;
};

// --- Containers of records ------------------------------------------------------------

class CZIBVOKCommunicationsInfos : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfos)

 public:
  static constexpr DWORD kClassID = 13000488;
  explicit CZIBVOKCommunicationsInfos(DWORD classId = kClassID);
};

class CZIBVOKCommunicationsInfoStatuses : public CZIBVOKCommunicationsInfos {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoStatuses)

 public:
  static constexpr DWORD kClassID = 13000475;
  explicit CZIBVOKCommunicationsInfoStatuses(DWORD classId = kClassID);
};

class CZIBVOKCommunicationsInfoArray : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsInfoArray)

 public:
  static constexpr DWORD kClassID = 13000473;
  explicit CZIBVOKCommunicationsInfoArray(DWORD classId = kClassID);
};
