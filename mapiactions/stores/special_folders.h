// The special folders of a store: opening the top of the personal folder
// tree, the Inbox, Outbox, Sent Items, Deleted Items and Drafts and the top
// of all public folders; what kind of special folder a folder is; whether a
// mail object lies in a folder or below it; and the exceptions built on
// those conditions.
#pragma once

#include "engine/exceptions.h"
#include "infoblock/rules/action_condition.h"
#include "mapiactions/open/mapi_open_actions.h"

class CZIBVOKMapiStore;

// What every special-folder open shares: the folder block below the input
// store is opened inside the store by the entry ID the store property of
// the class holds. A store without the property is success with
// "ResultNotFound".
class CZAVOKMapiStoreFolderOpen : public CZAVOKMapiObjectOpenInStore {
 public:
  BOOL Execute(CVOKObject* object) override;

 protected:
  CZAVOKMapiStoreFolderOpen(DWORD classId, DWORD entryIdTag);
  // The folder block of the store this class opens; null when none.
  virtual CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const = 0;
};

// The top of the personal folder tree (the store's root folder block).
class CZAVOKMapiStoreFolderRootOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderRootOpen)

 public:
  static constexpr DWORD kClassID = 11000112;
  explicit CZAVOKMapiStoreFolderRootOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

class CZAVOKMapiStoreFolderDeletedItemsOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderDeletedItemsOpen)

 public:
  static constexpr DWORD kClassID = 11000144;
  explicit CZAVOKMapiStoreFolderDeletedItemsOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

class CZAVOKMapiStoreFolderSentItemsOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderSentItemsOpen)

 public:
  static constexpr DWORD kClassID = 11000145;
  explicit CZAVOKMapiStoreFolderSentItemsOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

class CZAVOKMapiStoreFolderOutboxOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderOutboxOpen)

 public:
  static constexpr DWORD kClassID = 11000146;
  explicit CZAVOKMapiStoreFolderOutboxOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

class CZAVOKMapiStoreFolderDraftsOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderDraftsOpen)

 public:
  static constexpr DWORD kClassID = 11000206;
  explicit CZAVOKMapiStoreFolderDraftsOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

// The top of all public folders of the public-folder store.
class CZAVOKMapiStoreFolderAllPublicFoldersOpen : public CZAVOKMapiStoreFolderOpen {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderAllPublicFoldersOpen)

 public:
  static constexpr DWORD kClassID = 11000166;
  explicit CZAVOKMapiStoreFolderAllPublicFoldersOpen(DWORD classId = kClassID);

 protected:
  CVOKInfoBlock* FindFolder(CZIBVOKMapiStore& store) const override;
};

// The Inbox: the store's receive folder for the default message class
// gives the folder its entry ID the first time; then the folder opens
// inside the store and reads its display name.
class CZAVOKMapiStoreFolderInboxOpen : public CZAVOKMapiObjectOpenInStore {
  DECLARE_DYNCREATE(CZAVOKMapiStoreFolderInboxOpen)

 public:
  static constexpr DWORD kClassID = 11000147;
  explicit CZAVOKMapiStoreFolderInboxOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Tells a folder's kind once ("FolderType": 1 Inbox, 2 Sent Items, 3 Deleted
// Items, 4 Outbox, 5 Drafts, 6 any other) by the five conditions below.
class CZAVOKMapiFolderTypeGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiFolderTypeGet)

 public:
  static constexpr DWORD kClassID = 11000295;
  explicit CZAVOKMapiFolderTypeGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Whether a folder is the special folder of its kind: from a known
// "FolderType" without a call, else by comparing its entry ID with the one
// its store names (the Inbox: the store's receive folder); a yes is kept in
// "FolderType".
class CZCVOKMapiFolderIsSpecial : public CVOKCondition {
 public:
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 protected:
  // The kind and the store property that names the folder (0: the receive
  // folder).
  CZCVOKMapiFolderIsSpecial(DWORD classId, DWORD folderType, DWORD entryIdTag);

 private:
  DWORD m_folderType;
  DWORD m_entryIdTag;
};

class CZCVOKMapiFolderIsInbox : public CZCVOKMapiFolderIsSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsInbox)

 public:
  static constexpr DWORD kClassID = 14000245;
  explicit CZCVOKMapiFolderIsInbox(DWORD classId = kClassID);
};

class CZCVOKMapiFolderIsOutbox : public CZCVOKMapiFolderIsSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsOutbox)

 public:
  static constexpr DWORD kClassID = 14000194;
  explicit CZCVOKMapiFolderIsOutbox(DWORD classId = kClassID);
};

class CZCVOKMapiFolderIsSentItems : public CZCVOKMapiFolderIsSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsSentItems)

 public:
  static constexpr DWORD kClassID = 14000246;
  explicit CZCVOKMapiFolderIsSentItems(DWORD classId = kClassID);
};

class CZCVOKMapiFolderIsDeletedItems : public CZCVOKMapiFolderIsSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsDeletedItems)

 public:
  static constexpr DWORD kClassID = 14000195;
  explicit CZCVOKMapiFolderIsDeletedItems(DWORD classId = kClassID);
};

class CZCVOKMapiFolderIsDrafts : public CZCVOKMapiFolderIsSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiFolderIsDrafts)

 public:
  static constexpr DWORD kClassID = 14000193;
  explicit CZCVOKMapiFolderIsDrafts(DWORD classId = kClassID);
};

// Source a mail object, destination a folder: yes when the object lies in
// the folder or below it, walking up the blocks above the object (not the
// store) until the root folder.
class CZCVOKMapiObjectIsChildOfFolder : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiObjectIsChildOfFolder)

 public:
  explicit CZCVOKMapiObjectIsChildOfFolder(DWORD classId = 0);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The same against one special folder of the object's store: input the
// mail object alone.
class CZCVOKMapiObjectIsChildOfFolderSpecial : public CZCVOKMapiObjectIsChildOfFolder {
 public:
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

 protected:
  CZCVOKMapiObjectIsChildOfFolderSpecial(DWORD classId, const char16_t* folderName);

 private:
  const char16_t* m_folderName;
};

class CZCVOKMapiObjectIsChildOfFolderSentItems : public CZCVOKMapiObjectIsChildOfFolderSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderSentItems)

 public:
  static constexpr DWORD kClassID = 14000088;
  explicit CZCVOKMapiObjectIsChildOfFolderSentItems(DWORD classId = kClassID);
};

class CZCVOKMapiObjectIsChildOfFolderDeletedItems : public CZCVOKMapiObjectIsChildOfFolderSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderDeletedItems)

 public:
  static constexpr DWORD kClassID = 14000123;
  explicit CZCVOKMapiObjectIsChildOfFolderDeletedItems(DWORD classId = kClassID);
};

class CZCVOKMapiObjectIsChildOfFolderDrafts : public CZCVOKMapiObjectIsChildOfFolderSpecial {
  DECLARE_DYNCREATE(CZCVOKMapiObjectIsChildOfFolderDrafts)

 public:
  static constexpr DWORD kClassID = 14000127;
  explicit CZCVOKMapiObjectIsChildOfFolderDrafts(DWORD classId = kClassID);
};

// Exceptions that keep out what their condition says yes to.
class CZEVOKMapiFolderIsOutbox : public CVOKExceptionTwin<CZCVOKMapiFolderIsOutbox, 14000131> {
  DECLARE_DYNCREATE(CZEVOKMapiFolderIsOutbox)
};
class CZEVOKMapiObjectIsChildOfFolderSentItems
    : public CVOKExceptionTwin<CZCVOKMapiObjectIsChildOfFolderSentItems, 14000129> {
  DECLARE_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderSentItems)
};
class CZEVOKMapiObjectIsChildOfFolderDeletedItems
    : public CVOKExceptionTwin<CZCVOKMapiObjectIsChildOfFolderDeletedItems, 14000130> {
  DECLARE_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderDeletedItems)
};
class CZEVOKMapiObjectIsChildOfFolderDrafts
    : public CVOKExceptionTwin<CZCVOKMapiObjectIsChildOfFolderDrafts, 14000132> {
  DECLARE_DYNCREATE(CZEVOKMapiObjectIsChildOfFolderDrafts)
};
