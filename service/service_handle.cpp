// The owning holder of a service control manager handle: it closes its handle
// exactly once, when cleared, given another handle, or destroyed.
#include "service/service_handle.h"

IMPLEMENT_DYNCREATE(CVOKServiceAutoCloseHandle, CVOKObject)

CVOKServiceAutoCloseHandle::~CVOKServiceAutoCloseHandle() { Clear(); }

BOOL CVOKServiceAutoCloseHandle::Clear() {
  if (m_handle != nullptr && m_owns.GetValue()) CloseServiceHandle(m_handle);
  m_handle = nullptr;
  return TRUE;
}

void CVOKServiceAutoCloseHandle::SetHandle(SC_HANDLE handle) {
  Clear();
  m_handle = handle;
}
