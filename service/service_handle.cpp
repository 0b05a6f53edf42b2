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
