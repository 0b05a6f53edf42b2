// The editor windows of a web folder, of the application's global settings
// and of the options for files that exist already at their destination.
#pragma once

#include "dialog/window/window_block.h"
#include "dialog/wizard/window_step.h"

// Edits a web folder: its server's name, the web site and the sub-folder.
// Applying it reads the server's web root folder.
class CZWIBVOKFolderWeb : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKFolderWeb)

 public:
  static constexpr DWORD kClassID = 17000067;
  static constexpr DWORD kTemplate = 18132;
  static constexpr DWORD kTitleTextID = 15000282;
  static constexpr DWORD kServerEdit = 18133;
  static constexpr DWORD kSiteEdit = 18134;
  static constexpr DWORD kSubfolderEdit = 18135;

  explicit CZWIBVOKFolderWeb(DWORD classId = kClassID);

  BOOL CheckItem(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Reads the web root folder of the folder's server; writes nothing else.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
};

// The application's global settings: one box, "never update the console",
// kept in the settings' "ConsoleUpdateType" as 2.
class CZWIBVOKAppGlobalSettings : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKAppGlobalSettings)

 public:
  static constexpr DWORD kClassID = 17000341;
  static constexpr DWORD kTemplate = 18650;
  static constexpr DWORD kTitleTextID = 15001799;
  static constexpr DWORD kNeverCheck = 23816;
  static constexpr DWORD kUpdateNever = 2;
  static constexpr DWORD kUpdateDefault = 0;

  explicit CZWIBVOKAppGlobalSettings(DWORD classId = kClassID);

  BOOL IsUpdateNever() const { return m_never.GetValue(); }

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  mBOOL m_never;
};

// The step that chooses what a copy does with a file of the same name at
// its destination: a numbered name (with the number in front or not) or
// only a newer file.
class CZWTVOKFileOptionsDuplicate : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWTVOKFileOptionsDuplicate)

 public:
  static constexpr DWORD kClassID = 17000054;
  static constexpr DWORD kTemplate = 18117;
  static constexpr DWORD kTitleTextID = 15000253;
  static constexpr DWORD kSequenceRadio = 23142;
  static constexpr DWORD kNewerOnlyRadio = 23144;
  static constexpr DWORD kPrefaceCheck = 23143;
  static constexpr DWORD kPrefaceText = 18119;

  explicit CZWTVOKFileOptionsDuplicate(DWORD classId = kClassID);
};
