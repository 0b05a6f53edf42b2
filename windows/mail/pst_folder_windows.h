// The editor of a PST file entry, and of the condition and exception on a
// public folder's display name.
#pragma once

#include "windows/engine/condition_type_windows.h"

// A PST file: its path (chosen with the file dialog) and its password, which
// the edit never shows.
class CZWIBVOKPSTFile : public CVOKWindow {
  DECLARE_DYNCREATE(CZWIBVOKPSTFile)

 public:
  static constexpr DWORD kClassID = 17000159;
  static constexpr DWORD kTemplate = 18341;
  static constexpr DWORD kTitleTextID = 15000651;
  static constexpr DWORD kPathEdit = 18342;
  static constexpr DWORD kPasswordEdit = 18343;
  static constexpr DWORD kBrowseButton = 23410;
  CZWIBVOKPSTFile();
};

class CZWCVOKMapiPublicFolderWordsDisplayName : public CZWCVOKTypeWords {
  DECLARE_DYNCREATE(CZWCVOKMapiPublicFolderWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 17000225;
  static constexpr DWORD kTitleTextID = 15000825;
  static constexpr DWORD kSubfoldersCheck = 23528;
  CZWCVOKMapiPublicFolderWordsDisplayName();

 protected:
  CZWCVOKMapiPublicFolderWordsDisplayName(DWORD classId, const CRuntimeClass* edited, DWORD templateId,
                                          DWORD titleTextId, DWORD subfoldersText);
};

class CZWEVOKMapiPublicFolderWordsDisplayName : public CZWCVOKMapiPublicFolderWordsDisplayName {
  DECLARE_DYNCREATE(CZWEVOKMapiPublicFolderWordsDisplayName)

 public:
  static constexpr DWORD kClassID = 17000226;
  static constexpr DWORD kTemplate = 18438;
  static constexpr DWORD kTitleTextID = 15000826;
  CZWEVOKMapiPublicFolderWordsDisplayName();
};
