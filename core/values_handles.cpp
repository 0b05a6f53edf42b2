// The handle wrappers: mHANDLE, mHANDLEClose, mHMODULE, mHINTERNET, and the pointer-sized
// mLONGPTR.
#include "core/utility.h"
#include "core/values.h"
#include "platform/win32/handles.h"

// The second name in each line makes CVOKObject the direct run-time base, so a kind test for one
// of these wrappers does not accept another.
IMPLEMENT_DYNCREATE(mHANDLE, CVOKObject)
IMPLEMENT_DYNCREATE(mHANDLEClose, CVOKObject)
IMPLEMENT_DYNCREATE(mHMODULE, CVOKObject)
IMPLEMENT_DYNCREATE(mLONGPTR, CVOKObject)

// --- mHANDLE, mHANDLEClose ----------------------------------------------------------

mHANDLE::~mHANDLE() { CloseOwnedHandle(); }

// Closes only when m_close is set, but forgets the handle in both cases, so a second call, such as
// the destructor's after Clear, finds null and closes nothing.
void mHANDLE::CloseOwnedHandle() {
  if (m_close.GetValue() != FALSE && m_handle != nullptr) CloseHandle(m_handle);
  m_handle = nullptr;
}

void mHANDLE::SetValue(HANDLE handle) {
  // Without this test, setting the handle already held would close it and then store the closed
  // handle.
  if (handle == m_handle) return;
  CloseOwnedHandle();
  m_handle = handle;
}

BOOL mHANDLE::Clear() {
  CloseOwnedHandle();
  return TRUE;
}

BOOL mHANDLE::IsNumber() const { return TRUE; }

// The root rule: clearing first closes an owned handle.
BOOL mHANDLE::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  // Must come before the root's assignment, which would otherwise clear, and so close, the very
  // handle being copied.
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}

// Null alone counts as zero: INVALID_HANDLE_VALUE is not null and gives FALSE.
BOOL mHANDLE::IsZero() const { return m_handle == nullptr ? TRUE : FALSE; }

BOOL mHANDLE::IsEqualTo(HANDLE handle) const { return m_handle == handle ? TRUE : FALSE; }

BOOL mHANDLE::IsNotEqualTo(HANDLE handle) const { return m_handle != handle ? TRUE : FALSE; }

// --- mHMODULE ---------------------------------------------------------------------

mHMODULE::~mHMODULE() { FreeModule(); }

void mHMODULE::FreeModule() {
  if (m_module != nullptr) FreeLibrary(m_module);
  m_module = nullptr;
}

// Takes over one loader reference from the caller. The reference held so far is released first,
// even for the same module, so each call must bring a reference of its own.
void mHMODULE::SetModule(HMODULE module) {
  FreeModule();
  m_module = module;
}

BOOL mHMODULE::Clear() {
  FreeModule();
  return TRUE;
}

BOOL mHMODULE::IsNumber() const { return TRUE; }

BOOL mHMODULE::IsEmpty() const { return m_module == nullptr ? TRUE : FALSE; }

// The root rule: clearing first releases the module held.
BOOL mHMODULE::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}

// --- mHINTERNET -------------------------------------------------------------------

IMPLEMENT_DYNCREATE(mHINTERNET, CVOKObject)

mHINTERNET::~mHINTERNET() { Clear(); }

void mHINTERNET::SetValue(HINTERNET handle) {
  Clear();
  m_handle = handle;
}

// The handle is nulled after closing, so the destructor, which also comes through here, does not
// close it twice.
BOOL mHINTERNET::Clear() {
  if (m_handle != nullptr) InternetCloseHandle(m_handle);
  m_handle = nullptr;
  return TRUE;
}

BOOL mHINTERNET::IsNumber() const { return TRUE; }

BOOL mHINTERNET::IsEmpty() const { return m_handle == nullptr ? TRUE : FALSE; }

// A handle is never shared: only the root rule's assignments apply.
BOOL mHINTERNET::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}

// --- mLONGPTR -----------------------------------------------------------------------

BOOL mLONGPTR::Clear() {
  m_value = 0;
  return TRUE;
}

BOOL mLONGPTR::SetFrom(const CVOKObject* source) {
  if (!IsValidPointer(source)) return FALSE;
  // Assigning the object to itself succeeds and leaves the number as it is.
  if (source == this) return TRUE;
  return CVOKObject::SetFrom(source);
}
