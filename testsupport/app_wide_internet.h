// The application-wide internet session the internet file actions open,
// installed for a test's scope: lookups of the internet class answer it.
// Header-only: the programs that include it link the system library.
#pragma once

#include "infoblock/lookup/lookup_resolution.h"
#include "system/access/internet.h"

namespace platform_test {

class ScopedAppWideInternet {
 public:
  ScopedAppWideInternet() : m_previous(LookupEnvironment().appWideObject) {
    Current() = &m_internet;
    LookupEnvironment().appWideObject = &Find;
  }
  ~ScopedAppWideInternet() {
    LookupEnvironment().appWideObject = m_previous;
    Current() = nullptr;
  }
  ScopedAppWideInternet(const ScopedAppWideInternet&) = delete;
  ScopedAppWideInternet& operator=(const ScopedAppWideInternet&) = delete;

  CZIBVOKInternet& Internet() { return m_internet; }

 private:
  static CZIBVOKInternet*& Current() {
    static CZIBVOKInternet* current = nullptr;
    return current;
  }
  static CVOKInfoBlock* Find(const CRuntimeClass* runtimeClass) {
    return runtimeClass == RUNTIME_CLASS(CZIBVOKInternet) ? Current() : nullptr;
  }

  CZIBVOKInternet m_internet;
  decltype(LookupEnvironment().appWideObject) m_previous;
};

}  // namespace platform_test
