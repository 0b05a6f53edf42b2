// A scope guard on a 32-bit variable of its owner: it puts back the value the
// variable had when the guard was made, whatever way the scope is left.
#include "core/scoped_value.h"

IMPLEMENT_DYNCREATE(CVOKScopedValue, CVOKObject)

CVOKScopedValue::~CVOKScopedValue() {
  if (m_variable != nullptr) *m_variable = m_value;
}
