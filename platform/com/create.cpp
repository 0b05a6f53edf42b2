// CoCreateInstance over a process-wide table of in-process classes: each
// library that offers creatable objects registers a factory per class ID at
// start-up (and again after a test unregistered it). An unregistered class ID
// answers REGDB_E_CLASSNOTREG, never a stand-in object.
#include "platform/com/create.h"

#include <mutex>
#include <vector>

namespace {

struct ClassEntry {
  CLSID clsid;
  platform::ComClassFactory factory;
};

std::mutex g_classLock;

std::vector<ClassEntry>& Classes() {
  static std::vector<ClassEntry> classes;
  return classes;
}

}  // namespace

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** object) noexcept {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (outer != nullptr) return CLASS_E_NOAGGREGATION;
  if ((context & CLSCTX_INPROC_SERVER) == 0) return REGDB_E_CLASSNOTREG;
  platform::ComClassFactory factory = nullptr;
  {
    std::lock_guard<std::mutex> guard(g_classLock);
    for (const ClassEntry& entry : Classes()) {
      if (entry.clsid == clsid) factory = entry.factory;
    }
  }
  if (factory == nullptr) return REGDB_E_CLASSNOTREG;
  try {
    const HRESULT result = factory(iid, object);
    if (result < 0) *object = nullptr;
    return result;
  } catch (...) {
    *object = nullptr;
    return E_OUTOFMEMORY;
  }
}

namespace platform {

void RegisterComClass(REFCLSID clsid, ComClassFactory factory) {
  std::lock_guard<std::mutex> guard(g_classLock);
  std::vector<ClassEntry>& classes = Classes();
  for (auto it = classes.begin(); it != classes.end(); ++it) {
    if (it->clsid == clsid) {
      classes.erase(it);
      break;
    }
  }
  if (factory != nullptr) classes.push_back({clsid, factory});
}

}  // namespace platform
