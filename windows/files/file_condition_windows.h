// The editor windows of the PST-file conditions and exceptions and of a
// server's list of PST files.
#pragma once

#include "dialog/window/window_block.h"

// The PST files chosen one by one; the list and its buttons are built each
// time the window reads its configuration.
class CZWCVOKPSTFileSpecific : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKPSTFileSpecific)

 public:
  static constexpr DWORD kClassID = 17000240;
  static constexpr DWORD kTemplate = 18411;
  static constexpr DWORD kTitleTextID = 15000774;
  static constexpr DWORD kFileList = 18412;
  static constexpr DWORD kAddButton = 23559;
  static constexpr DWORD kRemoveButton = 23560;

  CZWCVOKPSTFileSpecific();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // A condition without files runs the add button at once; when it still
  // has none, the dialog ends as cancelled.
  BOOL OnDialogReady(CVOKObject* dialog) override;

 protected:
  CZWCVOKPSTFileSpecific(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKPSTFileSpecificBasic : public CZWCVOKPSTFileSpecific {
  DECLARE_DYNCREATE(CZWEVOKPSTFileSpecificBasic)

 public:
  static constexpr DWORD kClassID = 17000241;
  static constexpr DWORD kTitleTextID = 15000777;

  CZWEVOKPSTFileSpecificBasic();
};

// The PST files chosen among those the server holds open.
class CZWCVOKPSTFileSpecificActive : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKPSTFileSpecificActive)

 public:
  static constexpr DWORD kClassID = 17000209;
  static constexpr DWORD kTemplate = 18456;
  static constexpr DWORD kTitleTextID = 15000774;
  static constexpr DWORD kFileList = 18412;
  static constexpr DWORD kAddButton = 23510;
  static constexpr DWORD kSelectAllButton = 23511;
  static constexpr DWORD kSelectNoneButton = 23512;

  CZWCVOKPSTFileSpecificActive();

  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 protected:
  CZWCVOKPSTFileSpecificActive(DWORD classId, const CRuntimeClass* edited, DWORD titleTextId);
};

class CZWEVOKPSTFileSpecificActive : public CZWCVOKPSTFileSpecificActive {
  DECLARE_DYNCREATE(CZWEVOKPSTFileSpecificActive)

 public:
  static constexpr DWORD kClassID = 17000210;
  static constexpr DWORD kTitleTextID = 15000777;

  CZWEVOKPSTFileSpecificActive();
};

// A server's PST files.
class CZWIBVOKPSTFiles : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKPSTFiles)

 public:
  static constexpr DWORD kClassID = 17000264;
  static constexpr DWORD kTemplate = 18421;
  static constexpr DWORD kTitleTextID = 15001469;
  static constexpr DWORD kFileList = 18409;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;
  static constexpr DWORD kListLabel = 23507;

  CZWIBVOKPSTFiles();
};
