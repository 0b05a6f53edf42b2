// A small class registry for tests: it knows the classes it is given by class
// ID, no persisted names and no IDs of classes, and it is the process's
// registry for as long as it lives.
#pragma once

#include <initializer_list>
#include <utility>
#include <vector>

#include "core/seams.h"

class CFakeClassRegistry : public IVOKClassRegistry {
 public:
  CFakeClassRegistry(std::initializer_list<std::pair<DWORD, const CRuntimeClass*>> classes) : m_classes(classes) {}
  CFakeClassRegistry(const CFakeClassRegistry&) = delete;
  CFakeClassRegistry& operator=(const CFakeClassRegistry&) = delete;

  const CRuntimeClass* GetClass(DWORD classId) const override {
    for (const auto& [id, runtimeClass] : m_classes) {
      if (id == classId) return runtimeClass;
    }
    return nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }

 private:
  std::vector<std::pair<DWORD, const CRuntimeClass*>> m_classes;
  CVOKScopedClassRegistry m_installed{this};
};
