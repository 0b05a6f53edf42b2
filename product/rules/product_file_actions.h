// The product's own save and move actions. They do what the mail actions
// they derive from do; they are kinds of their own so that a rule's stored
// framework save and move actions load as them and so that each is edited
// in the product's window registered for its class, whatever kind of
// objects the enclosing policy processes: their display is the general one
// of an info block, not the mail actions' choice by policy kind.
#pragma once

#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/messages/message_save.h"
#include "service/communications/communications_request.h"
#include "config/files/file_blocks.h"

class CZAQJMapiAttachmentSave : public CZAVOKMapiAttachmentSave {
  DECLARE_DYNCREATE(CZAQJMapiAttachmentSave)

 public:
  static constexpr DWORD kClassID = 21000018;
  explicit CZAQJMapiAttachmentSave(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};

// With the single-share location ("LocationType" 3) the move does not write
// the file itself: it hands the attachment to the single-share service of
// the chosen server (product/singleshare/), which stores one copy per
// identical content, and links the message to the stored file. Every other
// location is the mail layer's move.
class CZAQJMapiAttachmentMove : public CZAVOKMapiAttachmentMove {
  DECLARE_DYNCREATE(CZAQJMapiAttachmentMove)

 public:
  static constexpr DWORD kClassID = 21000017;
  // The single-share service did not acknowledge a request in time; it
  // acknowledged but did not answer in time.
  static constexpr DWORD kErrorNotAcknowledged = 26000014;
  static constexpr DWORD kErrorNotAnswered = 26000015;

  explicit CZAQJMapiAttachmentMove(DWORD classId = kClassID);
  ~CZAQJMapiAttachmentMove() override;
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  // Before a rule processes an object: for the single share, finds the
  // chosen server's service and makes sure it answers; otherwise makes the
  // location's folder as every save does.
  BOOL PrepareLocation(CVOKObject* object);

  // The installation folder of the single-share service (set by
  // PrepareLocation).
  CZIBVOKFileFolder& GetServiceFolder() { return m_serviceFolder; }
  CZAVOKCommunicationsRequestFile& GetRequest() { return m_request; }
  // Where links to stored files lead: the single share's folder as the
  // service sees it and the web address that serves it (both empty when the
  // single share is no web folder: links are then file links).
  const CString& GetLinkFolder() const { return m_linkFolder; }
  const CString& GetLinkAddress() const { return m_linkAddress; }
  void SetLinkBase(const CString& folder, const CString& address) {
    m_linkFolder = folder;
    m_linkAddress = address;
  }
  // For the single share, the places PrepareLocation found: the service's
  // folder and the web folder that serves it (nothing before it ran).
  void StoragePlacesAdd(VOKStoragePlaces& places) override;

 protected:
  // The two steps of the mail layer's move that differ for the single
  // share: the bytes go to the service, which stores them; the link left
  // is the web link of the stored file, or a file link. Every other
  // location keeps the mail layer's steps.
  BOOL StoreAttachment(CZIBVOKMapiAttachment* attachment) override;
  BOOL SetResultLink() override;

 private:
  BOOL IsSingleShare();
  BOOL PrepareSingleShare(CVOKObject* object);
  BOOL StoreInSingleShare(CZIBVOKMapiAttachment* attachment);
  // A request to the service that failed: a time-out with its code (not
  // acknowledged, or acknowledged and not answered), any other failure
  // with the request's errors. FALSE.
  BOOL ErrorFailFromRequest();

  CZIBVOKFileFolder m_serviceFolder;
  CZAVOKCommunicationsRequestFile m_request;
  CString m_linkFolder;
  CString m_linkAddress;
};

class CZAQJMapiMessageSave : public CZAVOKMapiMessageSave {
  DECLARE_DYNCREATE(CZAQJMapiMessageSave)

 public:
  static constexpr DWORD kClassID = 21000020;
  explicit CZAQJMapiMessageSave(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};

class CZAQJMapiMessageMove : public CZAVOKMapiMessageMoveToFile {
  DECLARE_DYNCREATE(CZAQJMapiMessageMove)

 public:
  static constexpr DWORD kClassID = 21000019;
  explicit CZAQJMapiMessageMove(DWORD classId = kClassID);
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;
};
