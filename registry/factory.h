// Factories that pass constructor arguments.
//
// IMPLEMENT_DYNCREATE gives a class a factory that runs its default
// constructor. A class whose factory passes fixed arguments (its class ID, the
// class it edits, its dialog template, its title text) uses
// IMPLEMENT_DYNCREATE_ARGS instead, so that the arguments stand at the one
// place that makes the run-time class record:
//
//   IMPLEMENT_DYNCREATE_ARGS(CZPVOKPolicy, CVOKProcess, 12000090, 0)
//
// The factory answers null when memory runs out or the constructor fails; it
// never throws.
#pragma once

#include "platform/afx/object.h"

template <class T, class... Args>
CObject* VOKCreateObjectWith(Args&&... args) noexcept {
  try {
    return new T(static_cast<Args&&>(args)...);
  } catch (...) {
    return nullptr;
  }
}

#define IMPLEMENT_DYNCREATE_ARGS(class_name, base_record_class, ...)                           \
  CObject* class_name::CreateObject() { return VOKCreateObjectWith<class_name>(__VA_ARGS__); } \
  IMPLEMENT_RUNTIMECLASS(class_name, base_record_class, 0xFFFF, class_name::CreateObject)
