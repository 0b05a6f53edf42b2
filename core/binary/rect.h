// CVOKRect: a rectangle of four signed 32-bit coordinates.
#pragma once

#include "core/object.h"

class CVOKRect : public CVOKObject {
  DECLARE_DYNCREATE(CVOKRect)

 public:
  CVOKRect() = default;
  CVOKRect(LONG left, LONG top, LONG right, LONG bottom) : m_left(left), m_top(top), m_right(right), m_bottom(bottom) {}

  // All four become 0.
  BOOL Clear() override;
  // TRUE when all four are 0.
  BOOL IsEmpty() const override;

  virtual void Copy(const CVOKRect& other);
  // Copies the four coordinates of a platform rectangle (any type with the
  // members left, top, right and bottom).
  template <class Rectangle>
  void SetRect(const Rectangle& r) {
    SetCoordinates(r.left, r.top, r.right, r.bottom);
  }
  void SetCoordinates(LONG left, LONG top, LONG right, LONG bottom);

  // FALSE when the tops or the bottoms differ by more than the tolerance;
  // otherwise TRUE when the gap between the other's left and this right, or
  // between this left and the other's right, is at most `gap`.
  BOOL IsBeside(const CVOKRect& other, LONG tolerance, LONG gap) const;

  LONG GetLeft() const { return m_left; }
  LONG GetTop() const { return m_top; }
  LONG GetRight() const { return m_right; }
  LONG GetBottom() const { return m_bottom; }

 protected:
  LONG m_left = 0;
  LONG m_top = 0;
  LONG m_right = 0;
  LONG m_bottom = 0;
};
