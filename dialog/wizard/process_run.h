// Work that takes time, shown to the user: the guide page on which a
// configured process runs (the progress record it follows is the
// process's, infoblock/rules/progress.h).
#pragma once

#include "core/strings/resource.h"
#include "dialog/wizard/window_step.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/rules/progress.h"

// The guide page on which a working copy of a configured process runs.
class CZWGVOKProcessRun : public CVOKWindowStep {
  DECLARE_DYNCREATE(CZWGVOKProcessRun)

 public:
  static constexpr DWORD kClassID = 17000045;
  static constexpr DWORD kTemplate = 18072;
  static constexpr DWORD kTitleTextID = 15000211;
  // The log list, the stop, pause and continue buttons, the save button and
  // the animation.
  static constexpr DWORD kListControl = 18073;
  static constexpr DWORD kStopControl = 23085;
  static constexpr DWORD kPauseControl = 23086;
  static constexpr DWORD kContinueControl = 23087;
  static constexpr DWORD kSaveControl = 23328;
  static constexpr DWORD kAnimationControl = 18289;
  static constexpr DWORD kAnimation = 18288;
  // The first and second progress pairs (text, bar) and the two texts of
  // the two-progress page.
  static constexpr DWORD kFirstProgressText = 23084;
  static constexpr DWORD kFirstProgressBar = 18075;
  static constexpr DWORD kSecondProgressText = 23562;
  static constexpr DWORD kSecondProgressBar = 18457;
  static constexpr DWORD kFirstStaticData = 18304;
  static constexpr DWORD kSecondStaticData = 18305;

  // The factory's page: any process, the page's template and title. A page
  // made with an info-block class declares its items.
  explicit CZWGVOKProcessRun(DWORD classId = kClassID, const CRuntimeClass* infoBlockClass = nullptr,
                             DWORD templateId = kTemplate, DWORD titleTextId = kTitleTextID);
  static CObject* CreateDefault();

  CVOKLookup& GetProcessLookup() { return m_processLookup; }
  void SetProcessLookup(const CVOKLookup& lookup) { m_processLookup.Assign(lookup); }
  // The working copy of the process; null before the page was shown.
  CVOKInfoBlock* GetProcessTemp() const { return m_processTemp.GetPtr(); }

  // "ProcessTemp" (exact or ignoring case) answers the working copy and
  // fails without one.
  BOOL GetNamedObject(const CString& name, CVOKObject*& out) override;
  // Makes a fresh working copy of the process (the page shown again runs a
  // new copy) and reads the listed configurations for it.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // The page can be left only while its copy does not run.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Once the copy's run has ended with errors, shows them, once per run: a
  // run that could not do its work says why. FALSE while there is nothing
  // to show.
  BOOL ShowEndedRunErrors();

 private:
  void DeclareItems();
  // Set once the errors of the current copy's run were shown.
  bool m_runErrorsShown = false;

  CVOKLookup m_processLookup;
  CVOKPtrAutoDeleteObjectInfoBlock m_processTemp;
};

class CZWGVOKProcessRunNoProgress : public CZWGVOKProcessRun {
  DECLARE_DYNCREATE(CZWGVOKProcessRunNoProgress)

 public:
  static constexpr DWORD kClassID = 17000230;
  static constexpr DWORD kTemplate = 18441;
  CZWGVOKProcessRunNoProgress();
};
