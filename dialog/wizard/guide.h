// Guides (wizards made of steps) and tabbed windows (pages on tabs), with
// their step and page collections.
#pragma once

#include "dialog/wizard/standard_steps.h"
#include "dialog/wizard/window_step.h"

// The steps of a guide, in display order; a step's name is its key.
class CVOKWindowGuideSteps : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindowGuideSteps)

 public:
  static constexpr DWORD kClassID = 13000096;
  CVOKWindowGuideSteps();
  // Removes and deletes the steps, last first.
  ~CVOKWindowGuideSteps() override;
};

// The pages of a tabbed window, in tab order.
class CVOKWindowTabs : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CVOKWindowTabs)

 public:
  static constexpr DWORD kClassID = 13000110;
  CVOKWindowTabs();
};

class CVOKWindowGuide : public CVOKWindow {
  DECLARE_DYNCREATE(CVOKWindowGuide)

 public:
  static constexpr DWORD kClassID = 13000224;
  // The guide's buttons.
  static constexpr DWORD kFinish = 23000;
  static constexpr DWORD kCancel = 23001;
  static constexpr DWORD kNext = 23002;
  static constexpr DWORD kBack = 23003;
  static constexpr DWORD kHelp = 9;
  static constexpr DWORD kClose = 23575;
  // The controls of a resource text step, and of a process-run step's
  // progress pairs.
  static constexpr DWORD kTwoProgressTemplate = 18459;
  explicit CVOKWindowGuide(BOOL addWelcome = FALSE, DWORD classId = kClassID,
                           const CRuntimeClass* infoBlockClass = nullptr, DWORD titleTextId = 0,
                           BOOL welcomeForExisting = FALSE);
  ~CVOKWindowGuide() override;

  CVOKWindowGuideSteps& GetSteps() { return m_steps; }
  CZWVOKAdvertisement& GetAdvertisement() { return m_advertisement; }
  BOOL IsDoNotShowWelcome() const { return m_doNotShowWelcome.GetValue(); }
  BOOL IsWelcomeForExisting() const { return m_welcomeForExisting.GetValue(); }
  BOOL IsProcessRunHidesNavigation() const { return m_processRunHidesNavigation.GetValue(); }
  void SetProcessRunHidesNavigation(BOOL hides) { m_processRunHidesNavigation.SetValue(hides ? TRUE : FALSE); }
  BOOL IsShowAdvertisement() const { return m_adds.GetValue(); }
  void SetShowAdvertisement(BOOL show) { m_adds.SetValue(show ? TRUE : FALSE); }
  BOOL IsFinishAtLastStepOnly() const { return m_finishAtLastStepOnly.GetValue(); }
  void SetFinishAtLastStepOnly(BOOL only) { m_finishAtLastStepOnly.SetValue(only ? TRUE : FALSE); }
  const CVOKString& GetWelcomeFile() const { return m_welcomeFile; }
  void SetWelcomeFile(const CString& file) { m_welcomeFile = file; }
  BOOL IsOfferDoNotShow() const { return m_offerDoNotShow.GetValue(); }
  void SetOfferDoNotShow(BOOL offer) { m_offerDoNotShow.SetValue(offer ? TRUE : FALSE); }

  // --- Building --------------------------------------------------------------------------
  // A new step of the class with the name, at the index (-1: the end; 0
  // after a leading welcome step); the lookup becomes its window lookup.
  // Null when the class makes no step.
  CVOKWindowStep* AddStep(const CString& name, const CRuntimeClass* stepClass, const CVOKLookup& lookup, INT index);
  // The step with the name (exact, then ignoring case); null when none.
  CVOKWindowStep* FindStep(const CString& name) const;
  BOOL RemoveStep(const CString& name);
  // The condition (exception) added to the named step's set; null when the
  // step is missing.
  CVOKInfoBlock* AddStepCondition(const CString& name, const CVOKPtrAutoDeleteObject& condition,
                                  const CVOKLookup& lookup);
  CVOKInfoBlock* AddStepException(const CString& name, const CVOKPtrAutoDeleteObject& exception,
                                  const CVOKLookup& lookup);
  // Gives the named step the resource text ID (0 changes nothing).
  void SetStepTextID(const CString& name, DWORD textId);
  // The welcome page first; skipped for an existing block unless the guide
  // welcomes existing blocks too.
  CVOKWindowStep* AddWelcomeStep();
  void HideWelcomeDoNotShow();
  // A step showing a resource page and a second text.
  CVOKWindowStep* AddStepResourceText(const CString& name, const CString& pageFile, DWORD titleTextId,
                                      DWORD secondTextId, const CVOKLookup& lookup, const CRuntimeClass* stepClass);
  // A process-run step for the process: with progress pairs for its
  // progress IDs (two IDs: two pairs and the two-progress template).
  CVOKWindowStep* AddStepProcessRun(const CString& name, CVOKInfoBlock* process, DWORD titleTextId,
                                    const CVOKLookup& processLookup);
  CVOKWindowStep* AddStepProcessRunNoProgress(const CString& name, const CVOKLookup& windowLookup, DWORD titleTextId,
                                              const CVOKLookup& processLookup);

  // --- Step selection --------------------------------------------------------------------
  INT GetStepCount() const;
  // The step at the index; null when the entry is no step.
  CVOKWindowStep* GetStepAt(INT index) const;
  // TRUE when the step's conditions hold for the guide's shown block (an
  // empty set holds; a failing evaluation does not).
  BOOL IsStepAvailable(CVOKWindowStep* step) const;
  // The first available step after the index; the step count past the last
  // one; the index itself when an entry on the way is no step.
  INT GetNextStep(INT index) const;
  // The last available step before the index; -1 when none, when there is
  // no step at the index, or from a process-run step; the index itself when
  // an entry on the way is no step.
  INT GetPreviousStep(INT index) const;

  // --- Operations ------------------------------------------------------------------------
  // TRUE lets the guide move on after the step was written.
  virtual BOOL CheckStepAvailable(CVOKWindowStep* step, CVOKObject* dialog);
  // Gives the step about to be shown its block: a step that shows one keeps
  // it; otherwise it gets the block it finds for the guide's block. Fails
  // with 16000115 on the guide when the step still has none while it names
  // an info-block class.
  virtual BOOL PrepareStepInfoBlock(CVOKWindowStep* step);

 private:
  mBOOL m_doNotShowWelcome;
  mBOOL m_welcomeForExisting;
  mBOOL m_processRunHidesNavigation;
  CVOKWindowGuideSteps m_steps;
  CZWVOKAdvertisement m_advertisement;
  mBOOL m_adds;
  mBOOL m_finishAtLastStepOnly;
  CVOKString m_welcomeFile;
  mBOOL m_offerDoNotShow{TRUE};
};

class CVOKWindowTabbed : public CVOKWindow {
  DECLARE_DYNCREATE(CVOKWindowTabbed)

 public:
  static constexpr DWORD kClassID = 13000421;
  explicit CVOKWindowTabbed(DWORD classId = kClassID, const CRuntimeClass* infoBlockClass = nullptr,
                            DWORD titleTextId = 0);
  // Removes and deletes the pages first.
  ~CVOKWindowTabbed() override;

  CVOKWindowTabs& GetTabs() { return m_tabs; }
  // A new last page of the class; it neither reads nor writes its own
  // listed configurations (the tabbed window does for it). Null when the
  // class makes no step.
  CVOKWindowStep* AddTab(const CString& name, const CRuntimeClass* pageClass, const CVOKLookup& lookup, INT position,
                         DWORD titleTextId);

  // Each page in tab order gets its block and reads its listed
  // configurations; then the tabbed window's own. Stops at the first page
  // that fails, with its errors.
  BOOL ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;
  // Each page writes its listed configurations for its own block; then the
  // tabbed window's own.
  BOOL WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) override;

 private:
  CVOKWindowTabs m_tabs;
};
