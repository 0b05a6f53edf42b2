#include "core/scoped_value.h"

IMPLEMENT_DYNCREATE(CVOKScopedValue, CVOKObject)

CVOKScopedValue::~CVOKScopedValue() {
  if (m_variable != nullptr) *m_variable = m_value;
}
