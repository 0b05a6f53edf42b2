// The COM interface holder: one interface pointer with the interface ID it
// stands for, a release flag and the result of its last query. Every reference
// the holder takes (by a query, or by adding one to a copied pointer) it
// releases exactly once, when cleared, reassigned or destroyed.
#include "core/containers/ptr_iunknown.h"

#include "core/seams.h"
#include "core/utility.h"
#include "platform/com/fault.h"
#include "platform/win32/fatal_fault.h"

IMPLEMENT_DYNCREATE(CVOKPtrIUnknown, CVOKPtr)

namespace {

// The framework's failure test of a wrapped library call's result.
bool IsFailedCode(HRESULT code) { return code < 0 || (code > 16000000 && code < 16000050); }

// Releases the interface; a simulated access violation inside Release is
// reported and survived, every other fault travels on.
void GuardedRelease(IUnknown* object, const CVOKObject* holder) {
  const platform::FatalFaultContext context("releasing an interface", 0);
  try {
    object->Release();
  } catch (const platform::SimulatedFault& fault) {
    if (fault.code != EXCEPTION_ACCESS_VIOLATION) throw;
    if (auto report = UpperLayerClasses().reportAccessViolation) report(fault.address, holder);
  }
}

}  // namespace

CVOKPtrIUnknown::CVOKPtrIUnknown() : CVOKPtrIUnknown(IID_IUnknown) {}

CVOKPtrIUnknown::CVOKPtrIUnknown(GUID interfaceId) : m_interfaceId(interfaceId) {}

CVOKPtrIUnknown::CVOKPtrIUnknown(const CVOKPtrIUnknown& other)
    : CVOKPtrTypedIUnknown(), m_interfaceId(other.m_interfaceId), m_lastResult(other.m_lastResult.GetValue()) {
  if (other.m_ptr != nullptr) {
    other.m_ptr->AddRef();
    m_ptr = other.m_ptr;
  }
}

CVOKPtrIUnknown::~CVOKPtrIUnknown() { CVOKPtrIUnknown::Clear(); }

BOOL CVOKPtrIUnknown::Clear() {
  IUnknown* held = m_ptr;
  m_ptr = nullptr;
  if (held != nullptr && m_release.GetValue()) GuardedRelease(held, this);
  return TRUE;
}

BOOL CVOKPtrIUnknown::QueryInterfaceFrom(IUnknown* source, BOOL releaseSource) {
  m_lastResult.SetValue(0);
  // The source may be the interface this holder is about to release: keep it
  // alive until the query is done.
  const bool sourceIsHeld = source != nullptr && source == m_ptr;
  if (sourceIsHeld) source->AddRef();
  Clear();
  if (source == nullptr) return FALSE;
  void* queried = nullptr;
  const HRESULT code = source->QueryInterface(m_interfaceId.GetGUID(), &queried);
  m_ptr = static_cast<IUnknown*>(queried);
  m_lastResult.SetValue(code);
  if (sourceIsHeld) GuardedRelease(source, this);
  if (releaseSource) GuardedRelease(source, this);
  // A query that stored an interface gave a reference: it is released once,
  // whatever the code said.
  m_release.SetValue(TRUE);
  if (IsFailedCode(code) || m_ptr == nullptr) return FALSE;
  return TRUE;
}

IUnknown* CVOKPtrIUnknown::Attach(IUnknown* source) {
  QueryInterfaceFrom(source, TRUE);
  return m_ptr;
}

BOOL CVOKPtrIUnknown::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  if (!IsValidPointer(source)) {
    Clear();
    return FALSE;
  }
  if (source->GetRuntimeClass() == GetRuntimeClass()) {
    // The copy takes a reference of its own, added before this holder
    // releases what it held (both may hold the same object).
    IUnknown* shared = static_cast<const CVOKPtrIUnknown*>(source)->m_ptr;
    if (shared != nullptr) shared->AddRef();
    Clear();
    m_ptr = shared;
    m_release.SetValue(TRUE);
    return TRUE;
  }
  if (const CVOKPtrIUnknown* other = DYNAMIC_DOWNCAST(CVOKPtrIUnknown, source)) {
    if (other->m_ptr != nullptr) {
      QueryInterfaceFrom(other->m_ptr, FALSE);
    } else {
      Clear();
    }
    return TRUE;
  }
  Clear();
  return source->IsKindOf(RUNTIME_CLASS(mNULL)) ? TRUE : FALSE;
}
