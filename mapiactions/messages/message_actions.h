// Creating a message in a folder, moving a message to another folder of the
// same session, and deleting a message (into its store's Deleted Items or
// for good). A message block that was moved or deleted keeps its other
// items but loses its "EntryID": it names no message any more.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKMapiFolder;
class CZIBVOKMapiMessage;

// Source a message block that is not open, destination a folder: a new,
// unsaved message of the folder becomes the block's interface.
class CZAVOKMapiMessageCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageCreate)

 public:
  static constexpr DWORD kClassID = 11000130;
  explicit CZAVOKMapiMessageCreate(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Source a message (with its entry ID, inside its folder), destination a
// folder: the store moves the message; the block's "EntryID" is cleared.
class CZAVOKMapiMessageMoveToFolderMail : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageMoveToFolderMail)

 public:
  static constexpr DWORD kClassID = 11000137;
  explicit CZAVOKMapiMessageMoveToFolderMail(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Deletes the input message for good through its folder.
class CZAVOKMapiMessageDeletePermanent : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageDeletePermanent)

 public:
  static constexpr DWORD kClassID = 11000135;
  explicit CZAVOKMapiMessageDeletePermanent(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// The delete a rule offers: "Type" 0 moves the message into its store's
// Deleted Items, 1 deletes it for good.
class CZAVOKMapiMessageDelete : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageDelete)

 public:
  static constexpr DWORD kClassID = 11000010;
  static constexpr DWORD kTypeDeletedItems = 0;
  static constexpr DWORD kTypePermanent = 1;
  explicit CZAVOKMapiMessageDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Display name 15000219, short description 15000394; the description
  // 15000219 until configured, then by "Type" (and, for permanent deletes,
  // whether the nearest policy processes public folders).
  DWORD GetTextResourceID(DWORD textKind) const override;
  // Inside a policy for public folders, which have no deleted-items folder:
  // no editor, the warning 15001507 and "Type" 1. Elsewhere the usual
  // editor; without a policy or its object class 16000115.
  BOOL Display(CZZVOKInfoBlockDisplaySettings* settings) override;

  mDWORD& GetType() { return m_type; }

 private:
  mDWORD m_type;
};

// The nearest folder above the message with its folder interface; null
// (16000115 on the action) when there is none or it holds no interface.
CZIBVOKMapiFolder* MapiMessageParentFolder(CVOKAction& action, CZIBVOKMapiMessage* message);
