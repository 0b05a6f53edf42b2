// The settings blocks a server keeps for directory work: the global
// directory options (how mailboxes are enumerated) and the server
// permissions processing settings; and the finder of a block's global
// options.
#pragma once

#include "core/values.h"
#include "directory/objects/ad_object.h"
#include "infoblock/block/infoblock.h"

// "MailboxEnumType" (0 by default); its configuration ID starts at 1.
class CZIBVOKADOptionsGlobal : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADOptionsGlobal)

 public:
  static constexpr DWORD kClassID = 13000491;
  explicit CZIBVOKADOptionsGlobal(DWORD classId = kClassID);
  mDWORD& GetMailboxEnumType() { return m_mailboxEnumType; }

 private:
  mDWORD m_mailboxEnumType;
};

// "Type" (1 by default) and an embedded group; its configuration ID starts
// at 1 and its configuration lives in the enclosing server's settings
// folder.
class CZIBVOKADServerPermissionsProcessing : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKADServerPermissionsProcessing)

 public:
  static constexpr DWORD kClassID = 13000418;
  explicit CZIBVOKADServerPermissionsProcessing(DWORD classId = kClassID);
  ~CZIBVOKADServerPermissionsProcessing() override;

  mDWORD& GetType() { return m_type; }
  CZIBVOKADGroup& GetGroup() { return *m_group; }
  // The enclosing server's "FolderPathSettings"; 16000115 without a server
  // or for an empty path.
  BOOL GetConfigFolderPath(CVOKString& out) override;

 private:
  mDWORD m_type{1};
  CZIBVOKADGroup* m_group = nullptr;
};

// The global directory options of the nearest server above the block that
// has them (else of the nearest server, made there), with their
// configuration read; null (16000115 or the read's errors on the block)
// without a server.
CZIBVOKADOptionsGlobal* GetADOptionsGlobal(CVOKInfoBlock* block);
