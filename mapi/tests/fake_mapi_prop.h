// A mail object for tests: answers the property interface (as a profile
// section), keeps one extended-error record and counts the calls it gets.
#pragma once

#include "platform/mapi/mapi_interfaces.h"

// Stands in for a mail object whose one working call is GetLastError; the other property calls
// here answer MAPI_E_NO_SUPPORT, so code that strays into them gets a failure. GetLastError notes
// its arguments in public fields and hands out the address of a record that lives inside the
// object. The receiver must therefore not free it as heap memory, and the object must outlive the
// use of the record.
class CFakeMapiProp : public platform::ComObject<IProfSect> {
 public:
  HRESULT GetLastError(HRESULT result, ULONG flags, LPMAPIERROR* record) override {
    ++lastErrorCalls;
    lastResult = result;
    lastFlags = flags;
    *record = &m_record;
    return S_OK;
  }
  HRESULT SaveChanges(ULONG) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetProps(LPSPropTagArray, ULONG, ULONG*, LPSPropValue*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT GetPropList(ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT OpenProperty(ULONG, LPCIID, ULONG, ULONG, LPUNKNOWN*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT SetProps(ULONG, LPSPropValue, LPSPropProblemArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT DeleteProps(LPSPropTagArray, LPSPropProblemArray*) override { return MAPI_E_NO_SUPPORT; }
  HRESULT CopyTo(ULONG, LPCIID, LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG,
                 LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT CopyProps(LPSPropTagArray, ULONG_PTR, LPMAPIPROGRESS, LPCIID, LPVOID, ULONG, LPSPropProblemArray*) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetNamesFromIDs(LPSPropTagArray*, LPGUID, ULONG, ULONG*, LPMAPINAMEID**) override {
    return MAPI_E_NO_SUPPORT;
  }
  HRESULT GetIDsFromNames(ULONG, LPMAPINAMEID*, ULONG, LPSPropTagArray*) override { return MAPI_E_NO_SUPPORT; }

  int lastErrorCalls = 0;
  HRESULT lastResult = 0;
  ULONG lastFlags = 0;

 private:
  char16_t m_error[16] = u"Store offline";
  char16_t m_component[8] = u"Store";
  // Points into the two arrays above, so the texts stay valid only as long as the object itself.
  MAPIERROR m_record{0, m_error, m_component, 0, 0};
};
