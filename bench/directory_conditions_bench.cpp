// The group condition against a private directory server of N users: the
// members of a group nested three levels deep (Team Outer holds Team Middle,
// which holds Team Inner, which holds Team Core), selected
// - by evaluating the condition on each user (a user block that knows only
//   its DN, as an assignment tests the objects a search found), and
// - by writing the condition into one user search.
// Each iteration uses a new condition, so both include the walk of the
// nested groups. Counters: users tested or found per second, directory
// requests per iteration, users selected. The argument is the number of
// users the server holds.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/classes.h"
#include "directory/conditions/ad_conditions.h"
#include "directory/objects/ad_root.h"
#include "directory/search/search_parms.h"
#include "directory/search/search_run.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "platform/adsi/adsi.h"
#include "platform/win32/paths.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/directory_server.h"

namespace {

// One server per size, started on first use and kept for the run.
testing_directory::DirectoryServer* ServerOf(int users) {
  static std::map<int, std::unique_ptr<testing_directory::DirectoryServer>> servers;
  std::unique_ptr<testing_directory::DirectoryServer>& server = servers[users];
  if (!server) server = std::make_unique<testing_directory::DirectoryServer>(users);
  return server->Running() ? server.get() : nullptr;
}

// The libraries registered, a machine root pointed at the server and an
// application whose directory root is initialised, for one benchmark run.
class CBenchDirectory {
 public:
  explicit CBenchDirectory(testing_directory::DirectoryServer& server) {
    static const bool registered = [] {
      static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                          &SystemClassRecords,    &EngineClassRecords,
                                                          &ServiceClassRecords,   &DirectoryClassRecords};
      RegisterAllClasses(kLibraries);
      InitDirectoryLibrary();
      platform::RegisterAdsiModule();
      return true;
    }();
    (void)registered;
    m_app.Install();
    if (!server.PointMachineRoot() || !m_app.GetAppWideObjects().Initialize()) return;
    m_root = DYNAMIC_DOWNCAST(
        CZIBVOKADRoot, VOKFindByLookup(&m_action, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE));
    m_base = CString::FromUtf8(server.Expect("BASE"));
  }
  ~CBenchDirectory() { m_app.EndApplication(); }
  CBenchDirectory(const CBenchDirectory&) = delete;
  CBenchDirectory& operator=(const CBenchDirectory&) = delete;

  bool Ready() const { return m_root != nullptr; }
  CVOKAction& Action() { return m_action; }
  CZIBVOKADRoot* Root() const { return m_root; }

  // The condition: members of Team Outer and of the groups nested below it.
  std::unique_ptr<CZCVOKADUserBelongsToADGroup> MakeCondition() const {
    auto condition = std::make_unique<CZCVOKADUserBelongsToADGroup>();
    CZIBVOKADGroup outer;
    outer.SetDN(CString(u"CN=Team Outer,OU=Teams,") + m_base);
    condition->GetSelected().AddAssociatedFrom(&outer);
    return condition;
  }

  // A user search of the whole domain, with the condition written in when
  // given; FALSE when the condition or the search fails.
  bool SearchUsers(CZCVOKADUserBelongsToADGroup* condition, CZIBVOKADObjectsAssociated& found) {
    CZIBVOKADSearchParmsADUsers parms;
    parms.SetIncludeSubcontainers(TRUE);
    if (parms.AddRoot(m_root) == nullptr) return false;
    if (condition != nullptr) {
      BOOL applied = FALSE;
      BOOL testEach = FALSE;
      if (!condition->EvaluateValue(&parms, &applied, &testEach) || !applied || testEach) return false;
    }
    return ADSearchRun(&m_action, &parms, &found) != FALSE;
  }

 private:
  platform::ScopedMachineRoot m_machine;
  CVOKApp m_app;
  CVOKAction m_action;
  CZIBVOKADRoot* m_root = nullptr;
  CString m_base;
};

void BM_GroupCondition_EachObject(benchmark::State& state) {
  testing_directory::DirectoryServer* server = ServerOf(static_cast<int>(state.range(0)));
  if (server == nullptr) {
    state.SkipWithError("no directory server");
    return;
  }
  CBenchDirectory directory(*server);
  CZIBVOKADObjectsAssociated everyone;
  if (!directory.Ready() || !directory.SearchUsers(nullptr, everyone)) {
    state.SkipWithError("the users cannot be listed");
    return;
  }
  std::vector<CString> dns;
  for (INT i = 0; i < everyone.GetCount(); ++i) dns.push_back(everyone.GetEntry(i)->m_dn.GetCString());
  size_t tested = 0;
  size_t selected = 0;
  const unsigned long long before = platform::DirectoryRequestCount();
  for (auto _ : state) {
    std::unique_ptr<CZCVOKADUserBelongsToADGroup> condition = directory.MakeCondition();
    selected = 0;
    for (const CString& dn : dns) {
      CZIBVOKADUser user;
      user.SetDN(dn);
      BOOL holds = FALSE;
      if (!condition->EvaluateObject(&user, &holds)) {
        state.SkipWithError("evaluation failed");
        return;
      }
      if (holds) ++selected;
      ++tested;
    }
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(tested), benchmark::Counter::kIsRate);
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - before),
                                                  benchmark::Counter::kAvgIterations);
  state.counters["selected"] = benchmark::Counter(static_cast<double>(selected));
}

void BM_GroupCondition_OneSearch(benchmark::State& state) {
  testing_directory::DirectoryServer* server = ServerOf(static_cast<int>(state.range(0)));
  if (server == nullptr) {
    state.SkipWithError("no directory server");
    return;
  }
  CBenchDirectory directory(*server);
  if (!directory.Ready()) {
    state.SkipWithError("the directory root does not initialise");
    return;
  }
  size_t selected = 0;
  const unsigned long long before = platform::DirectoryRequestCount();
  for (auto _ : state) {
    std::unique_ptr<CZCVOKADUserBelongsToADGroup> condition = directory.MakeCondition();
    CZIBVOKADObjectsAssociated found;
    if (!directory.SearchUsers(condition.get(), found)) {
      state.SkipWithError("the search failed");
      return;
    }
    selected = static_cast<size_t>(found.GetCount());
  }
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - before),
                                                  benchmark::Counter::kAvgIterations);
  state.counters["selected"] = benchmark::Counter(static_cast<double>(selected));
}

}  // namespace

BENCHMARK(BM_GroupCondition_EachObject)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_GroupCondition_OneSearch)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
