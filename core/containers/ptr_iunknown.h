// The COM interface holder.
//
// CVOKPtrIUnknown holds one interface pointer with the interface ID it stands
// for, a release flag and the result code of its last query. Every reference
// the holder takes (by a query, or by adding one to a copied pointer) it
// releases exactly once: when it is cleared, reassigned or destroyed.
//
// The release is guarded: a simulated access violation raised inside an
// interface's Release (platform::SimulatedFault with the code 0xC0000005) is
// reported to the service log through the seam of the info-block layer and
// survived. Other faults travel on; a real memory fault is never caught.
#pragma once

#include "core/binary/guid.h"
#include "core/containers/ptr.h"
#include "core/values.h"
#include "platform/com/unknown.h"

using CVOKPtrTypedIUnknown = CVOKPtrTyped<IUnknown>;

class CVOKPtrIUnknown : public CVOKPtrTypedIUnknown {
  DECLARE_DYNCREATE(CVOKPtrIUnknown)

 public:
  // A holder for IUnknown (the factory's form).
  CVOKPtrIUnknown();
  explicit CVOKPtrIUnknown(GUID interfaceId);
  // The copy holds the same interface with a reference of its own.
  CVOKPtrIUnknown(const CVOKPtrIUnknown& other);
  // Assignment goes through SetFrom.
  CVOKPtrIUnknown& operator=(const CVOKPtrIUnknown&) = delete;
  ~CVOKPtrIUnknown() override;

  // The guarded release of the held reference (when the release flag is
  // set); the holder is empty afterwards. The release flag keeps its value.
  BOOL Clear() override;
  // Another holder of exactly this class: the same pointer with a reference
  // of its own. Another interface holder: a query of its interface for this
  // holder's ID (TRUE also when that holds nothing or the query fails). An
  // mNULL: TRUE and empty. Anything else: FALSE and empty.
  BOOL SetFrom(const CVOKObject* source) override;
  // Queries the given interface for this holder's ID and consumes the
  // reference handed in. Answers the interface now held (null when the query
  // failed or the pointer was null).
  IUnknown* Attach(IUnknown* source) override;

  // Clears, then asks the source's QueryInterface for this holder's ID and
  // keeps the new reference; with `releaseSource` the source is released
  // afterwards whatever the query gave. FALSE for a null source or a failed
  // query (a negative code, a code from 16000001 to 16000049, or no
  // interface); the code is kept as the last result.
  BOOL QueryInterfaceFrom(IUnknown* source, BOOL releaseSource);

  GUID GetInterfaceID() const { return m_interfaceId.GetGUID(); }
  HRESULT GetLastResult() const { return m_lastResult.GetValue(); }
  BOOL GetReleaseFlag() const { return m_release.GetValue(); }

 protected:
  CVOKGUID m_interfaceId;
  mBOOL m_release{TRUE};
  mHRESULT m_lastResult;
};

// A holder kind over the interface type I: the typed accessor gives the held
// interface as I. Kinds derive from it and add their run-time record.
template <class I>
class CVOKPtrInterface : public CVOKPtrIUnknown {
 public:
  CVOKPtrInterface() : CVOKPtrIUnknown(IIDOf<I>()) {}
  I* GetInterface() const { return static_cast<I*>(m_ptr); }
};
