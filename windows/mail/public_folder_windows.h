// The editor windows of the specific-public-folder condition and exception
// (the folders picked one by one, with or without their subfolders) and the
// tree of the public folders an Exchange server holds, read through the
// mail session of the mailbox the assignment logs on with.
#pragma once

#include "dialog/window/window_block.h"
#include "mapi/objects/mapi_session_block.h"

// The public folders picked one by one.
class CZWCVOKMapiPublicFolderSpecific : public CVOKWindow {
  DECLARE_DYNCREATE(CZWCVOKMapiPublicFolderSpecific)

 public:
  static constexpr DWORD kClassID = 17000220;
  static constexpr DWORD kTemplate = 18422;
  static constexpr DWORD kTitleTextID = 15001304;
  static constexpr DWORD kList = 18409;
  static constexpr DWORD kSubfoldersCheck = 23522;
  static constexpr DWORD kListLabel = 23507;
  static constexpr DWORD kAddButton = 23520;
  static constexpr DWORD kRemoveButton = 23521;

  CZWCVOKMapiPublicFolderSpecific();
  // A condition without folders runs Add at once; when it still has none,
  // the dialog ends as cancelled.
  BOOL OnDialogReady(CVOKObject* dialog) override;
  // Add: the server's public-folder tree (the folders selected left out);
  // what it picks gets the entry IDs of the application's session and joins
  // the selection and the list.
  BOOL OnItemCommand(CVOKObject* dialog, CZZVOKWindowItem* button, CVOKArrayPtr* chosen) override;

 protected:
  CZWCVOKMapiPublicFolderSpecific(DWORD classId, const CRuntimeClass* edited, DWORD templateId, DWORD titleTextId);
};

// The same for the exception: the window edits the condition it wraps.
class CZWEVOKExchangePublicFolderSpecific : public CZWCVOKMapiPublicFolderSpecific {
  DECLARE_DYNCREATE(CZWEVOKExchangePublicFolderSpecific)

 public:
  static constexpr DWORD kClassID = 17000219;
  static constexpr DWORD kTemplate = 18481;
  static constexpr DWORD kTitleTextID = 15000808;
  static constexpr DWORD kExceptionLabel = 23567;
  CZWEVOKExchangePublicFolderSpecific();
};

// The tree of the public folders the Exchange server above the shown list
// holds (its top-level folders, then their subfolders), folders that hold
// no messages left out. The folders are read through a session of its own
// that shares the logon of the assignment's mailbox.
class CZWVOKExchangePublicFolders : public CVOKWindow {
  DECLARE_DYNCREATE(CZWVOKExchangePublicFolders)

 public:
  static constexpr DWORD kClassID = 17000218;
  static constexpr DWORD kTemplate = 18406;
  static constexpr DWORD kTitleTextID = 15000806;
  static constexpr DWORD kTree = 18407;
  static constexpr DWORD kText = 23506;
  // The server holds no public folder.
  static constexpr DWORD kErrorNoPublicFolders = 16000283;

  CZWVOKExchangePublicFolders();

  // The folders not to show and not to pick (lookups, resolved from the
  // window); either may stay unset.
  void SetExcludeFromDisplay(const CVOKLookup& lookup);
  void SetExcludeFromSelect(const CVOKLookup& lookup);
  // The server and the assignment above the shown block, the assignment's
  // mailbox session taken into "MailSessionTemp", the server's public
  // folders read through it, then the tree. 16000115 without a server, an
  // assignment or its session; 16000283 (from the server) when the server
  // holds no public folder; a failed read keeps its errors.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

  CZIBVOKMapiSession& GetSessionTemp() { return m_session; }

 private:
  CVOKPtrAutoDeleteObject m_excludeFromDisplay;
  CVOKPtrAutoDeleteObject m_excludeFromSelect;
  CZIBVOKMapiSession m_session;
};
