// The product's server blocks: an Exchange server with its mailbox side and
// its public-folder side, and an archive-file server. Each holds the
// policies, assignments and services of its kind, so that a processor under
// a service of a server finds the assignments of its kind by class; and the
// lists of servers and of active objects.
#pragma once

#include <vector>

#include "directory/exchange/exchange_blocks.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/options/mapi_options.h"

// --- The Exchange organisation's product kinds ------------------------------------------

class CZIBQJExchangeMailbox : public CZIBVOKExchangeMailbox {
  DECLARE_DYNCREATE(CZIBQJExchangeMailbox)

 public:
  static constexpr DWORD kClassID = 23000037;
  explicit CZIBQJExchangeMailbox(DWORD classId = kClassID);
};

class CZIBQJExchangeMailboxStore : public CZIBVOKExchangeMailboxStore {
  DECLARE_DYNCREATE(CZIBQJExchangeMailboxStore)

 public:
  static constexpr DWORD kClassID = 23000022;
  explicit CZIBQJExchangeMailboxStore(DWORD classId = kClassID);
};

class CZIBQJExchangeStorageGroup : public CZIBVOKExchangeStorageGroup {
  DECLARE_DYNCREATE(CZIBQJExchangeStorageGroup)

 public:
  static constexpr DWORD kClassID = 23000020;
  explicit CZIBQJExchangeStorageGroup(DWORD classId = kClassID);
};

// --- The two sides of an Exchange server ---------------------------------------------------

// Mailbox policies, mailbox assignments and the mailbox scheduler.
class CZIBQJMailboxes : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJMailboxes)

 public:
  static constexpr DWORD kClassID = 23000011;
  explicit CZIBQJMailboxes(DWORD classId = kClassID);
};

// The public folders the server holds.
class CZIBQJPublicFoldersOnThisServer : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJPublicFoldersOnThisServer)

 public:
  static constexpr DWORD kClassID = 23000024;
  explicit CZIBQJPublicFoldersOnThisServer(DWORD classId = kClassID);
};

// Public-folder policies, the public-folder scheduler, the server's public
// folders and the public-folder assignments.
class CZIBQJPublicFolders : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJPublicFolders)

 public:
  static constexpr DWORD kClassID = 23000012;
  explicit CZIBQJPublicFolders(DWORD classId = kClassID);
};

class CZIBQJExchangeServer : public CZIBVOKExchangeServer {
  DECLARE_DYNCREATE(CZIBQJExchangeServer)

 public:
  static constexpr DWORD kClassID = 23000006;
  static constexpr DWORD kTextDeleteConfirm = 25000289;
  explicit CZIBQJExchangeServer(DWORD classId = kClassID);

  CZIBQJMailboxes* GetMailboxes() const { return m_mailboxes; }
  CZIBQJPublicFolders* GetPublicFolders() const { return m_publicFolders; }
  // The mailbox and public-folder assignments and policies.
  void AddServerClasses(std::vector<const CRuntimeClass*>& classes) const override;
  DWORD GetTextResourceID(DWORD textKind) const override;

 private:
  CZIBQJMailboxes* m_mailboxes = nullptr;          // an owned sub-block
  CZIBQJPublicFolders* m_publicFolders = nullptr;  // an owned sub-block
};

// --- The archive-file server ---------------------------------------------------------------

// The archive files a server's assignments have processed, each with a
// stable ConfigID; keyed by the files' full paths. It is the server's list
// of active archive files, which lookups name by that kind
// ("Parent!Class=Server.PSTFilesActive").
class CZIBQJPSTFilesActive : public CZIBVOKPSTFilesActive {
  DECLARE_DYNCREATE(CZIBQJPSTFilesActive)

 public:
  static constexpr DWORD kClassID = 23000027;
  explicit CZIBQJPSTFilesActive(DWORD classId = kClassID);
};

// Archive-file policies, assignments and scheduler, and the active archive
// files, which the server holds as "PSTFilesActive".
class CZIBQJPSTServer : public CZIBVOKADServer {
  DECLARE_DYNCREATE(CZIBQJPSTServer)

 public:
  static constexpr DWORD kClassID = 23000009;
  static constexpr DWORD kTextDeleteConfirm = 25000292;
  explicit CZIBQJPSTServer(DWORD classId = kClassID);

  CZIBQJPSTFilesActive* GetFilesActive() const { return m_filesActive; }
  DWORD GetTextResourceID(DWORD textKind) const override;

 private:
  CZIBQJPSTFilesActive* m_filesActive = nullptr;  // an owned sub-block
};

// --- Lists -----------------------------------------------------------------------------------

// Adds a server to the list through its wizard (AddDynamicSubBlock) and
// gives it a ConfigID of its own; FALSE with the list's errors, and nothing
// added, when no number can be had.
BOOL VOKCreateServerWithNumber(CVOKInfoBlock& list, CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result);

class CZIBQJExchangeServers : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJExchangeServers)

 public:
  static constexpr DWORD kClassID = 23000007;
  explicit CZIBQJExchangeServers(DWORD classId = kClassID);
  // A server added through its wizard gets a number of its own, so that it
  // keeps a file of its own in the settings folder.
  BOOL AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) override;
};

class CZIBQJPSTServers : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJPSTServers)

 public:
  static constexpr DWORD kClassID = 23000043;
  explicit CZIBQJPSTServers(DWORD classId = kClassID);
  // As for the Exchange servers.
  BOOL AddDynamicSubBlock(CZZVOKInfoBlockDisplaySettings* settings, CVOKPtrObject& result) override;
  // Walking last first, removes each server whose "displayName" is empty or
  // repeats that of a server before it: the first of a name stays.
  void RemoveUnnamedAndRepeated();
  // Brings the list in line with its configuration files, keeps one server
  // per display name, then saves as every block does.
  BOOL SaveConfig(BOOL cache) override;
};

// A directory object in use by the product.
class CZIBQJADObjectActive : public CZIBVOKADObject {
  DECLARE_DYNCREATE(CZIBQJADObjectActive)

 public:
  static constexpr DWORD kClassID = 23000099;
  explicit CZIBQJADObjectActive(DWORD classId = kClassID);
};

class CZIBQJADObjectsActive : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJADObjectsActive)

 public:
  static constexpr DWORD kClassID = 23000100;
  explicit CZIBQJADObjectsActive(DWORD classId = kClassID);
};

// A public folder in use by the product.
class CZIBQJPublicFolderActive : public CZIBVOKMapiPublicFolder {
  DECLARE_DYNCREATE(CZIBQJPublicFolderActive)

 public:
  static constexpr DWORD kClassID = 23000101;
  explicit CZIBQJPublicFolderActive(DWORD classId = kClassID);
};

class CZIBQJPublicFoldersActive : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBQJPublicFoldersActive)

 public:
  static constexpr DWORD kClassID = 23000102;
  explicit CZIBQJPublicFoldersActive(DWORD classId = kClassID);
};
