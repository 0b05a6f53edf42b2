// Arrays of 8-bit strings and of either-form strings.
//
// CVOKArrayStringASCII's run-time record names CVOKObject as its base: it
// implements the array operations but does not pass the kind test for
// CVOKArray.
#pragma once

#include "core/containers/array.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"

struct VOKUnicodeOrASCIIElement {
  static void Store(CVOKStringUnicodeOrASCII& slot, const CVOKObject& value) {
    slot = static_cast<const CVOKStringUnicodeOrASCII&>(value);
  }
  static const CVOKObject* AsValue(const CVOKStringUnicodeOrASCII& element, CVOKStringUnicodeOrASCII&) {
    return &element;
  }
  static bool Equal(const CVOKStringUnicodeOrASCII& a, const CVOKStringUnicodeOrASCII& b) {
    return a.IsEqualTo(b) != FALSE;
  }
  static constexpr bool kObjectElements = true;
};

class CVOKArrayStringUnicodeOrASCII
    : public CVOKArrayTyped<CVOKStringUnicodeOrASCII, CVOKStringUnicodeOrASCII, VOKUnicodeOrASCIIElement> {
  DECLARE_DYNCREATE(CVOKArrayStringUnicodeOrASCII)

 public:
  CVOKArrayStringUnicodeOrASCII() = default;
};

// Byte-for-byte equality of 8-bit elements.
struct VOKASCIIElement {
  static void Store(CVOKStringASCII& slot, const CVOKObject& value) {
    slot = static_cast<const CVOKStringASCII&>(value);
  }
  static const CVOKObject* AsValue(const CVOKStringASCII& element, CVOKStringASCII&) { return &element; }
  static bool Equal(const CVOKStringASCII& a, const CVOKStringASCII& b) { return a.GetText() == b.GetText(); }
  static constexpr bool kObjectElements = true;
};

class CVOKArrayStringASCII : public CVOKArrayTyped<CVOKStringASCII, CVOKStringASCII, VOKASCIIElement> {
  DECLARE_DYNCREATE(CVOKArrayStringASCII)

 public:
  CVOKArrayStringASCII() = default;
  using CVOKArrayTyped<CVOKStringASCII, CVOKStringASCII, VOKASCIIElement>::GetAt;

  // Only another 8-bit string array is copied; FALSE and an empty array for
  // anything else.
  BOOL SetFrom(const CVOKObject* source) override;
  // A copy of the element; the empty 8-bit text for an invalid index.
  CVOKStringASCII GetAt(INT index) const;
  INT Add(const CVOKStringASCII& text) { return AppendElement(text); }
  using CVOKArrayTyped<CVOKStringASCII, CVOKStringASCII, VOKASCIIElement>::Add;
};
