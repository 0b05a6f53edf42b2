// A rectangle of four signed 32-bit coordinates as a value. The all-zero
// rectangle is the empty one, and distances are computed in 64 bits so no
// coordinates overflow.
#include "core/binary/rect.h"

#include <cstdlib>

IMPLEMENT_DYNCREATE(CVOKRect, CVOKObject)

namespace {

// |a - b| without overflow.
LONGLONG Distance(LONG a, LONG b) { return std::llabs(static_cast<LONGLONG>(a) - b); }

}  // namespace

BOOL CVOKRect::Clear() {
  m_left = m_top = m_right = m_bottom = 0;
  return TRUE;
}

BOOL CVOKRect::IsEmpty() const { return (m_left == 0 && m_top == 0 && m_right == 0 && m_bottom == 0) ? TRUE : FALSE; }

void CVOKRect::Copy(const CVOKRect& other) { SetCoordinates(other.m_left, other.m_top, other.m_right, other.m_bottom); }

void CVOKRect::SetCoordinates(LONG left, LONG top, LONG right, LONG bottom) {
  m_left = left;
  m_top = top;
  m_right = right;
  m_bottom = bottom;
}

BOOL CVOKRect::IsBeside(const CVOKRect& other, LONG tolerance, LONG gap) const {
  if (Distance(m_top, other.m_top) > tolerance || Distance(m_bottom, other.m_bottom) > tolerance) return FALSE;
  return (Distance(other.m_left, m_right) <= gap || Distance(m_left, other.m_right) <= gap) ? TRUE : FALSE;
}
