// CVOKServiceAutoCloseHandle: the owning holder of a handle of the service
// control manager (a manager or a service handle), closed with
// CloseServiceHandle when the holder lets it go.
#pragma once

#include "core/object.h"
#include "core/values.h"
#include "platform/scm/winsvc.h"

class CVOKServiceAutoCloseHandle : public CVOKObject {
  DECLARE_DYNCREATE(CVOKServiceAutoCloseHandle)

 public:
  CVOKServiceAutoCloseHandle() = default;
  ~CVOKServiceAutoCloseHandle() override;
  CVOKServiceAutoCloseHandle(const CVOKServiceAutoCloseHandle&) = delete;
  CVOKServiceAutoCloseHandle& operator=(const CVOKServiceAutoCloseHandle&) = delete;

  // Closes an owned handle; the holder is empty afterwards.
  BOOL Clear() override;
  // Closes the held handle as Clear does and takes the new one.
  void SetHandle(SC_HANDLE handle);
  SC_HANDLE GetHandle() const { return m_handle; }
  BOOL IsEmpty() const override { return m_handle == nullptr ? TRUE : FALSE; }
  BOOL GetOwns() const { return m_owns.GetValue(); }
  void SetOwns(BOOL owns) { m_owns.SetValue(owns); }

 private:
  SC_HANDLE m_handle = nullptr;
  mBOOL m_owns{TRUE};
};
