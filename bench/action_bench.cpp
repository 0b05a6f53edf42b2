// Starting an action on a thread of its own, and reading values by name. The
// thread start is measured on the real clock until the new thread has published
// its information; these are measurements, not tests, and assert nothing.
#include <benchmark/benchmark.h>

#include "core/seams.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/classes.h"
#include "platform/win32/clock.h"

namespace {

class CMinimalApplication : public IVOKApplication {};

// Ends as soon as it is asked to stop.
class CWaitingAction : public CVOKAction {
 public:
  BOOL ExecuteOnInput() override {
    while (!CheckPauseAndStop()) Sleep(1);
    return TRUE;
  }
};

// From Run with the new-thread flag until the thread has published its
// information block (the real clock).
void BM_RunOnNewThreadUntilPublished(benchmark::State& state) {
  InitInfoBlockLibrary();
  CMinimalApplication app;
  CVOKScopedApplication installed(&app);
  CWaitingAction action;
  for (auto _ : state) {
    if (!action.Run(nullptr, TRUE)) {
      state.SkipWithError("Run failed");
      break;
    }
    state.PauseTiming();
    // Ask for the stop without the 100 ms polls of the waiting form, then
    // wait for the thread's end directly.
    action.StopAndWait(FALSE, nullptr);
    while (!action.IsDone()) Sleep(0);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RunOnNewThreadUntilPublished)->UseRealTime();

void BM_ReadDataItemByName(benchmark::State& state) {
  InitInfoBlockLibrary();
  CVOKAction action;
  const CString names[] = {CString(u"UseNewThread"), CString(u"StopProcessingItems"), CString(u"DisplayName")};
  size_t i = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(action.GetDataItem(names[i]));
    i = (i + 1) % std::size(names);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadDataItemByName);

void BM_ReadNamedObject(benchmark::State& state) {
  InitInfoBlockLibrary();
  CVOKAction action;
  mINT object(1);
  action.SetActionObject(&object);
  const CString name(u"actionobject");
  for (auto _ : state) {
    CVOKObject* found = nullptr;
    benchmark::DoNotOptimize(action.GetNamedObject(name, found));
    benchmark::DoNotOptimize(found);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNamedObject);

// ReadNamedValue: the value of a name assigned into the caller's object, as
// lookups and texts read values (a flag into a flag, a text into a text).
void BM_ReadNamedValue(benchmark::State& state) {
  InitInfoBlockLibrary();
  CVOKProcess process;
  mBOOL flag;
  CVOKString text;
  const CString flagName(u"UseNewThread");
  const CString textName(u"DisplayName");
  bool even = true;
  for (auto _ : state) {
    benchmark::DoNotOptimize(even ? process.ReadNamedValue(flagName, &flag) : process.ReadNamedValue(textName, &text));
    even = !even;
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ReadNamedValue);

}  // namespace
