// IDispatch: the automation base interface. Objects of the stand-ins derive
// their automation interfaces from it so that a VT_DISPATCH variant holds
// them; the system reaches them through QueryInterface and their own
// operations only, so late-bound calls (type information, Invoke) are not
// offered.
#pragma once

#include "platform/com/unknown.h"

struct IDispatch : IUnknown {
  static constexpr IID kIID = {0x00020400, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using BaseInterface = IUnknown;

 protected:
  ~IDispatch() = default;
};

inline constexpr IID IID_IDispatch = IDispatch::kIID;

// IEnumVARIANT: an enumeration of variants (Next copies up to count of them
// into the caller's array, which the caller clears; S_FALSE when fewer were
// left).
struct IEnumVARIANT : IUnknown {
  static constexpr IID kIID = {0x00020404, 0x0000, 0x0000, {0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46}};
  using BaseInterface = IUnknown;
  virtual HRESULT Next(ULONG count, struct VARIANT* values, ULONG* fetched) = 0;
  virtual HRESULT Skip(ULONG count) = 0;
  virtual HRESULT Reset() = 0;
  virtual HRESULT Clone(IEnumVARIANT** copy) = 0;

 protected:
  ~IEnumVARIANT() = default;
};

inline constexpr IID IID_IEnumVARIANT = IEnumVARIANT::kIID;
