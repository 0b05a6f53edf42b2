// The message stores of a session: one store with its root folder and its
// standard folders (opened on demand when a lookup steps into them), the
// public-folder store with the folder of all public folders, and the list of
// a session's stores.
#pragma once

#include "core/binary/binary.h"
#include "core/strings/string.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/values.h"
#include "mapi/holders/mapi_holders.h"
#include "mapi/objects/mapi_object_block.h"

// TRUE when the bytes are exactly the public-folder store's provider (its
// PR_MDB_PROVIDER, 16 bytes).
BOOL IsMapiPublicStoreProvider(const CVOKBinary& provider);

// One message store: "DisplayName" (saved), "EntryID" (saved, the unique
// key), "DefaultStore" (not saved), each mirroring its store property. Below
// it, not saved with it, the root of the personal folder tree and the
// folders "MailFolderDeletedItems", "MailFolderSentItems",
// "MailFolderOutbox", "MailFolderInbox" and "MailFolderDrafts", each with
// the action that opens it. The folder blocks are made through the class
// registry; the root folder shows, and saves, the store's display name.
class CZIBVOKMapiStore : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiStore)

 public:
  static constexpr DWORD kClassID = 13000006;
  explicit CZIBVOKMapiStore(DWORD classId = kClassID);
  ~CZIBVOKMapiStore() override;

  CVOKMapiPtrIMsgStore& GetStoreInterface() { return m_storeInterface; }
  CVOKStringUnicodeOrASCII& GetDisplayName() { return m_displayName; }
  CVOKBinary& GetEntryID() { return m_entryId; }
  mBOOL& GetDefaultStoreFlag() { return m_defaultStore; }
  BOOL IsOpen() const { return m_storeInterface.GetTyped() != nullptr ? TRUE : FALSE; }

  // The folder blocks below the store; null when the registry has no folder
  // class.
  CVOKInfoBlock* GetRootFolder() const { return m_rootFolder; }
  CVOKInfoBlock* GetDeletedItemsFolder() const { return m_deletedItems; }
  CVOKInfoBlock* GetSentItemsFolder() const { return m_sentItems; }
  CVOKInfoBlock* GetOutboxFolder() const { return m_outbox; }
  CVOKInfoBlock* GetInboxFolder() const { return m_inbox; }
  CVOKInfoBlock* GetDraftsFolder() const { return m_drafts; }

 protected:
  // A folder block of the class ID below the store (not saved with it),
  // named, with the action of the class ID that opens it; null when either
  // class is not registered.
  CVOKInfoBlock* AddFolder(DWORD folderClassId, const char16_t* name, DWORD openActionId);

 private:
  CVOKMapiPtrIMsgStore m_storeInterface;
  CVOKStringUnicodeOrASCII m_displayName;
  CVOKBinary m_entryId;
  mBOOL m_defaultStore;
  CVOKInfoBlock* m_rootFolder = nullptr;
  CVOKInfoBlock* m_inbox = nullptr;
  CVOKInfoBlock* m_deletedItems = nullptr;
  CVOKInfoBlock* m_sentItems = nullptr;
  CVOKInfoBlock* m_outbox = nullptr;
  CVOKInfoBlock* m_drafts = nullptr;
};

// The public-folder store: a store with, below it, the folder of all public
// folders ("MailFolderAllPublicFolders").
class CZIBVOKMapiStorePublicFolders : public CZIBVOKMapiStore {
  DECLARE_DYNCREATE(CZIBVOKMapiStorePublicFolders)

 public:
  static constexpr DWORD kClassID = 13000203;
  explicit CZIBVOKMapiStorePublicFolders(DWORD classId = kClassID);
  ~CZIBVOKMapiStorePublicFolders() override;

  CVOKInfoBlock* GetAllPublicFolders() const { return m_allPublicFolders; }

 private:
  CVOKInfoBlock* m_allPublicFolders = nullptr;
};

// The stores of a session, in the order the session lists them. Answers the
// names "DefaultStore" (the store marked default) and "PublicFolders" (the
// public-folder store), ignoring case, opening the store on the way.
class CZIBVOKMapiStores : public CZIBVOKMapiObject {
  DECLARE_DYNCREATE(CZIBVOKMapiStores)

 public:
  static constexpr DWORD kClassID = 13000042;
  explicit CZIBVOKMapiStores(DWORD classId = kClassID);

  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;

  INT GetStoreCount() const;
  // The store at the index among the sub-blocks that are stores; null when
  // out of range.
  CZIBVOKMapiStore* GetStore(INT index) const;
  // The first store marked default; null when none.
  CZIBVOKMapiStore* FindDefaultStore() const;
};
