// The part of the library's interfaces the holders call: every interface a
// holder keeps begins, after IUnknown, with GetLastError.
#pragma once

#include "mapi/holders/mapi_holders.h"
#include "platform/com/unknown.h"

struct IVOKMapiErrorInterface : IUnknown {
  virtual HRESULT GetLastError(HRESULT result, ULONG flags, VOKMapiErrorRecord** record) = 0;
};
