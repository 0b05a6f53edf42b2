// The master's list of the services that report to it, the two requests by
// which the console has services dropped from that list or made to
// synchronise, and the master thread's handling of them.
//
// The master thread's operations call the handlers here; each takes the
// handling thread (which receives the errors) and the record.
#pragma once

#include "service/communications/communications_info.h"

// The master's "Services" list: one status record per service, saved as a
// configuration file in the master's settings folder.
class CZIBVOKCommunicationsProcessorMasterServicesExternal : public CZIBVOKCommunicationsInfoStatuses {
  DECLARE_DYNCREATE(CZIBVOKCommunicationsProcessorMasterServicesExternal)

 public:
  static constexpr DWORD kClassID = 13000480;
  explicit CZIBVOKCommunicationsProcessorMasterServicesExternal(DWORD classId = kClassID);

  // "ExecutableFolderSettings" of the nearest master block above the list;
  // a failed read passes its errors on, an empty value fails with 16000115.
  BOOL GetConfigFolderPath(CVOKString& out) override;
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override;

  // The first status record of the list naming the same service as the
  // record (VOKSameService); null when none.
  CZIBVOKCommunicationsInfoStatus* FindService(const CZIBVOKCommunicationsInfo* record) const;
  // The same by the sender's key and info-block class ID.
  CZIBVOKCommunicationsInfoStatus* FindService(const CString& senderKey, DWORD senderId) const;
};

// TRUE when the two records name the same service: equal
// "InSenderInfoBlockID" and equal "InSenderUniqueKey" (exactly, or else
// without regard to case). A key that is empty names no service.
BOOL VOKSameService(const CZIBVOKCommunicationsInfo* a, const CZIBVOKCommunicationsInfo* b);
BOOL VOKSameService(const CZIBVOKCommunicationsInfo* record, const CString& senderKey, DWORD senderId);

// The master's "Services" list above the block: the list held by the
// nearest ancestor (the block itself included) that holds one; null when
// none does.
CZIBVOKCommunicationsProcessorMasterServicesExternal* VOKFindMasterServicesList(CVOKInfoBlock* block);

// Whether the master above the block knows the sender: a service in its
// "Services" list. FALSE when the block has no master above it.
BOOL VOKMasterKnowsSender(CVOKInfoBlock* block, const CString& senderKey, DWORD senderId);

// A request to drop services from the master's list ("ServicesToRemove").
class CZIBVOKServiceMasterRequestServicesRemove : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKServiceMasterRequestServicesRemove)

 public:
  static constexpr DWORD kClassID = 13000489;
  static constexpr DWORD kTextRemoved = 15001795;
  explicit CZIBVOKServiceMasterRequestServicesRemove(DWORD classId = kClassID);
  ~CZIBVOKServiceMasterRequestServicesRemove() override;
  CZIBVOKCommunicationsInfos* GetServices() const { return m_services; }

 private:
  CZIBVOKCommunicationsInfos* m_services = nullptr;  // an owned sub-block
};

// A request to make services send their file-folder reports
// ("ServicesToSync").
class CZIBVOKServiceMasterRequestServicesSync : public CZIBVOKCommunicationsInfo {
  DECLARE_DYNCREATE(CZIBVOKServiceMasterRequestServicesSync)

 public:
  static constexpr DWORD kClassID = 13000490;
  static constexpr DWORD kTextSynchronised = 15001796;
  explicit CZIBVOKServiceMasterRequestServicesSync(DWORD classId = kClassID);
  ~CZIBVOKServiceMasterRequestServicesSync() override;
  CZIBVOKCommunicationsInfos* GetServices() const { return m_services; }

 private:
  CZIBVOKCommunicationsInfos* m_services = nullptr;  // an owned sub-block
};

// Removes each listed service from the master's list under the list's lock,
// adds "ResultTotal" (the number removed) to the request, saves the list
// when one was removed (a failed save fails with the list's errors) and sets
// "OutResultText". A null request, no master list above the thread, or an
// entry that is no block fails with 16000115.
BOOL VOKMasterHandleServicesRemove(CVOKInfoBlock* thread, CZIBVOKServiceMasterRequestServicesRemove* request);
// Sends each listed service a request for its file-folder reports (an
// e-mail response to that service), counts them into "ResultTotal" and
// sets "OutResultText". A failed send fails at once with its errors.
BOOL VOKMasterHandleServicesSync(CVOKInfoBlock* thread, CZIBVOKServiceMasterRequestServicesSync* request);
// A record reads back only the items it declares: a removal or
// synchronisation request gets "ResultTotal" declared (0 until an answer
// gives it, as a handler declares it), so the number an answer carries
// reaches the console's request. Other records are left as they are.
void VOKMasterRequestDeclareResultTotal(CVOKInfoBlock* record);

// The request e-mail actions the exchange sends with: an answer to the
// sender of a request, the same with the data of files, and a record to the
// service's master.
constexpr DWORD kVOKClassEmailResponse = 11000341;
constexpr DWORD kVOKClassEmailResponseFiles = 11000340;
constexpr DWORD kVOKClassEmailSendToMaster = 11000335;

// Runs the e-mail response action with the request (whose "Sender" the
// answer goes to) and the answer, as a temporary action of the block; the
// action's class comes from the class registry, and a class that is not
// built fails with 16000115.
BOOL VOKRunEmailResponse(CVOKInfoBlock* block, DWORD actionClassId, CVOKInfoBlock* request, CVOKInfoBlock* answer);

// Whether a master obeys the record's sender: a service in its "Services"
// list, or a status record, by which an installed service (its record
// sealed with the installation key) enters the list. FALSE when the block
// has no master list above it.
BOOL VOKMasterAcceptsSender(CVOKInfoBlock* block, const CZIBVOKCommunicationsInfo& record);
