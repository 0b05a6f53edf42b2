// CZPVOKServiceProcessor: the base of the service's processors (the
// communications and assignments processors), child processes that the
// service process runs each on a thread of its own at normal priority.
//
// Until a kind of processor brings its own work, a processor idles: it looks
// for a stop request every 500 ms (on the clock) and ends when it gets one; a
// pause request holds it in its stop test until it is continued.
#pragma once

#include "infoblock/rules/action_process.h"

class CZPVOKServiceProcessor : public CVOKProcess {
  DECLARE_DYNCREATE(CZPVOKServiceProcessor)

 public:
  static constexpr DWORD kClassID = 12000105;
  // The processor's poll interval in milliseconds.
  static constexpr DWORD kPollMs = 500;

  explicit CZPVOKServiceProcessor(DWORD classId = kClassID);
  ~CZPVOKServiceProcessor() override;

  // Idles until a stop request; TRUE.
  BOOL RunProcess(CVOKObject* object) override;
  // TRUE while threads of the processor that it gave up waiting for still
  // run on its blocks after its own run ended; the base has none.
  virtual BOOL HasThreadsLeftRunning() const;
};
