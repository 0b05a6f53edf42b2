// Dialog templates read from the current resource module: an in-memory copy
// of one template that can be rewritten (its rectangle and style) before a
// dialog is made from it, a template's rectangle, and which control object
// class each template item gets.
//
// A template is read only within its resource: a resource whose bytes do not
// hold the whole template they describe is treated as missing.
#pragma once

#include <cstddef>
#include <vector>

#include "core/binary/rect.h"
#include "core/object.h"
#include "platform/ui/dialog.h"

class mDLGTEMPLATE : public CVOKObject {
  DECLARE_DYNCREATE(mDLGTEMPLATE)

 public:
  mDLGTEMPLATE() = default;
  ~mDLGTEMPLATE() override;
  mDLGTEMPLATE(const mDLGTEMPLATE&) = delete;
  mDLGTEMPLATE& operator=(const mDLGTEMPLATE&) = delete;

  // Copies the RT_DIALOG resource with the number from the current resource
  // module. FALSE for number 0, no module, no such resource, a resource that
  // does not hold a whole template, or no memory.
  BOOL Load(UINT templateId);
  // Frees the copy.
  BOOL Clear() override;
  BOOL IsLoaded() const { return m_loaded; }
  BOOL IsExtended() const { return m_extended != nullptr ? TRUE : FALSE; }
  // The copy in either layout (null when none) and its size in bytes.
  const DLGTEMPLATE* GetTemplate() const;
  std::size_t GetSize() const { return m_size; }

  // Writes left, top, right - left and bottom - top into x, y, cx and cy;
  // nothing without a copy.
  void SetRect(const CVOKRect& rect);
  DWORD GetStyle() const;
  void SetStyle(DWORD style);
  short GetHeight() const;
  void SetHeight(short cy);

 private:
  BYTE* Bytes() const;

  BOOL m_loaded = FALSE;
  DLGTEMPLATE* m_standard = nullptr;
  BYTE* m_extended = nullptr;
  std::size_t m_size = 0;
};

// The resource's bytes of the RT_DIALOG template with the number in the
// current resource module, parsed within the resource; nullopt when the
// number is 0, there is no module or resource, or its bytes do not hold the
// whole template.
std::optional<platform::DialogTemplate> FindDialogTemplate(UINT templateId, const BYTE** bytes = nullptr);

// {x, y, x + cx, y + cy} of the template in dialog units; the empty
// rectangle when there is no such template.
CVOKRect LoadDialogTemplateRect(UINT templateId);

// The bytes from the template's start to the end of its last item (for a
// template without items, to where the first item would begin); 0 for null
// or for bytes that do not hold a whole template within `available`.
std::size_t DialogTemplateSize(const BYTE* bytes, std::size_t available);

// The name of the control object class a template item gets: by the button
// style for button items, by the class name's equality, prefix and suffix
// (ignoring case) otherwise; "CVOKDlgCtrl" for anything else.
const char* ControlClassNameOfTemplateItem(const platform::DialogItemTemplate& item);
// The run-time class of that name; the base control class for a kind the
// build does not hold.
const CRuntimeClass* ControlClassOfTemplateItem(const platform::DialogItemTemplate& item);
