// The windows that enter a share and a server: the share window that chooses
// between a new and an existing share, the two detail windows it opens, the
// share-creation window with its own configuration, and the server window.
#pragma once

#include "dialog/window/window_block.h"
#include "system/shares/share_blocks.h"

// Chooses whether the share is created on its server (0) or an existing
// share is used (1), and opens the window that enters the details.
class CZWIBVOKShare : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKShare)

 public:
  static constexpr DWORD kClassID = 17000173;
  static constexpr DWORD kTemplate = 18377;
  static constexpr DWORD kTitleTextID = 15000455;
  static constexpr DWORD kNewRadio = 23433;
  static constexpr DWORD kExistingRadio = 23434;
  static constexpr DWORD kNewButton = 23446;
  static constexpr DWORD kExistingButton = 23447;
  static constexpr DWORD kTypeNew = 0;
  static constexpr DWORD kTypeExisting = 1;

  explicit CZWIBVOKShare(DWORD classId = kClassID);
  ~CZWIBVOKShare() override;

  DWORD GetShareType() const { return m_shareType.GetValue(); }
  void SetShareType(DWORD type) { m_shareType.SetValue(type); }

  // An existing share: its access is checked. A new share: it is created on
  // the nearest server above it. Only then are the listed configurations
  // written; a failing action blocks the save with its errors.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mDWORD m_shareType;
};

// Enters a new share: drive, name, remarks and an optional subfolder.
class CZWIBVOKShareCreate : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKShareCreate)

 public:
  static constexpr DWORD kClassID = 17000166;
  static constexpr DWORD kTemplate = 18370;
  static constexpr DWORD kTitleTextID = 15000656;
  static constexpr DWORD kDriveCombo = 18368;
  static constexpr DWORD kNameEdit = 18366;
  static constexpr DWORD kRemarksEdit = 18367;
  static constexpr DWORD kSubfolderCheck = 23442;
  static constexpr DWORD kSubfolderEdit = 18369;
  static constexpr DWORD kSubfolderLabel = 23439;
  static constexpr DWORD kSubfolderBrowse = 23443;

  explicit CZWIBVOKShareCreate(DWORD classId = kClassID);

  BOOL UsesSubfolder() const { return m_subfolder.GetValue(); }

  // Ticks the subfolder box when the share has a subfolder.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Without the box ticked the share's subfolder is emptied.
  BOOL CheckItem(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mBOOL m_subfolder;
};

// Chooses an existing share by its name and subfolder; applying it checks
// that the share can be reached and writes nothing.
class CZWIBVOKShareExisting : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKShareExisting)

 public:
  static constexpr DWORD kClassID = 17000167;
  static constexpr DWORD kTemplate = 18371;
  static constexpr DWORD kTitleTextID = 15000657;
  static constexpr DWORD kNameEdit = 18366;
  static constexpr DWORD kSubfolderEdit = 18369;

  explicit CZWIBVOKShareExisting(DWORD classId = kClassID);

  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// Creates the share it shows when applied; has a configuration of its own.
class CZWVOKShareCreate : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKShareCreate)

 public:
  static constexpr DWORD kClassID = 17000124;
  static constexpr DWORD kTemplate = 18240;
  static constexpr DWORD kTitleTextID = 15000455;
  static constexpr DWORD kDriveControl = 18241;

  explicit CZWVOKShareCreate(DWORD classId = kClassID);

  CZAVOKShareCreate& GetCreateAction() { return m_create; }

  // Runs the share creation on the shown block; writes the listed
  // configurations only when it succeeds.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CZAVOKShareCreate m_create;
};

// Enters a server by its computer name.
class CZWIBVOKServer : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKServer)

 public:
  static constexpr DWORD kTemplate = 18238;
  static constexpr DWORD kTitleTextID = 15000456;
  static constexpr DWORD kNameEdit = 18239;

  // The registered factory shows the directory's server class.
  CZWIBVOKServer();
  CZWIBVOKServer(const CRuntimeClass* shownClass, DWORD titleTextId);
};
