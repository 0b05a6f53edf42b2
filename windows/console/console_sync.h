// Brings the console's folders (help, external files, resource texts and
// the product files) in step with a server's, and offers the server's newer
// console program.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKFileFolderReport;

// Input: the server (CZIBVOKADServer). The folders of both sides are
// reported afresh and brought to the newer copies; the console's own
// program is copied to a server that lacks it or holds an older one, and a
// newer one on the server is offered through the console-update question.
// TRUE once both sides could be reported, whatever the single copies gave.
class CZAVOKFileFoldersSyncConsoleWithServer : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKFileFoldersSyncConsoleWithServer)

 public:
  static constexpr DWORD kClassID = 11000328;
  explicit CZAVOKFileFoldersSyncConsoleWithServer(DWORD classId = kClassID);

  BOOL Execute(CVOKObject* object) override;

  // The versions the question shows: the server's program and the console's.
  const mVERSION& GetVersionFileNew() const { return m_versionNew; }
  const mVERSION& GetVersionFileOld() const { return m_versionOld; }

 protected:
  // The file name of the running program; the module's, without its folder.
  virtual CString GetProgramName();

 private:
  // Runs the two-report sync on the pair (both reports made here).
  BOOL SyncReports(CZIBVOKFileFolderReport* local, CZIBVOKFileFolderReport* server);
  // The product-files pair: the program file first, then the rest. TRUE
  // when the console is to be offered the server's program.
  BOOL SyncProductFiles(CZIBVOKFileFolderReport* local, CZIBVOKFileFolderReport* server, CString& localPath,
                        CString& serverPath);
  // Asks the question and hands the update on.
  void OfferUpdate(const CString& localPath, const CString& serverPath);

  mVERSION m_versionNew;
  mVERSION m_versionOld;
};
