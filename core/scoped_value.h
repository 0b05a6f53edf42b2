// A scope guard on a 32-bit variable of its owner.
#pragma once

#include "core/object.h"

// Holds the address of a variable and a value; destruction writes the value
// back into the variable (nothing when the address is null). The owner sets
// the variable when it creates the guard, for example a flag to 1 for the
// length of one call.
class CVOKScopedValue : public CVOKObject {
  DECLARE_DYNCREATE(CVOKScopedValue)

 public:
  CVOKScopedValue() = default;
  CVOKScopedValue(INT* variable, INT restoreValue) : m_variable(variable), m_value(restoreValue) {}
  ~CVOKScopedValue() override;
  CVOKScopedValue(const CVOKScopedValue&) = delete;
  CVOKScopedValue& operator=(const CVOKScopedValue&) = delete;

 private:
  INT* m_variable = nullptr;
  INT m_value = 0;
};
