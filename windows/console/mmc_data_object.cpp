// The data object by which the console knows one node: it answers the node's
// display name, its node type and, for the root of the console, the preload
// flag, in the clipboard formats of the console's protocol.
//
// This file defines what mmc_data_object.h declares.
#include "windows/console/mmc_data_object.h"

#include <mutex>

#include "core/lock.h"
#include "infoblock/errors/error_list.h"
#include "platform/com/global.h"
#include "platform/ui/clipboard.h"
#include "windows/console/mmc_node.h"

IMPLEMENT_DYNAMIC(CVOKMMCDataObject, CObject)

namespace {

// Guards the formats registered. Held while they are registered.
CVOKLock g_formatsLock{kVOKLockTable, "g_formatsLock"};
VOKMMCClipboardFormats g_formats VOK_GUARDED_BY(g_formatsLock);

// A framework code answered by a platform call counts as a failure.
bool StreamCallFailed(HRESULT result) { return IsFailedResult(result) != FALSE; }

}  // namespace

// --- The reference record ----------------------------------------------------------------------

ULONG CVOKMMCObject::AddRef() {
  if (m_static) return 1;
  return static_cast<ULONG>(m_count.fetch_add(1) + 1);
}

ULONG CVOKMMCObject::Release() {
  if (m_static) return 1;
  const LONG left = m_count.fetch_sub(1) - 1;
  if (left == 0) {
    if (m_hook != nullptr) m_hook(m_owner);
    return 0;
  }
  return static_cast<ULONG>(left);
}

// --- Clipboard formats -------------------------------------------------------------------------

VOKMMCClipboardFormats VOKMMCGetClipboardFormats() {
  const CVOKLockGuard guard(g_formatsLock);
  return g_formats;
}

void VOKMMCRegisterClipboardFormats(const CVOKGUID& snapinGuid) {
  VOKMMCClipboardFormats formats;
  formats.displayName = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CCF_DISPLAY_NAME));
  formats.nodeType = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CCF_NODETYPE));
  formats.szNodeType = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CCF_SZNODETYPE));
  formats.snapinClassId = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CCF_SNAPIN_CLASSID));
  formats.snapinPreloads = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(CCF_SNAPIN_PRELOADS));
  CVOKString text;
  snapinGuid.GetText(text);
  formats.snapinGuid = static_cast<CLIPFORMAT>(RegisterClipboardFormatW(text.GetCString().GetString()));
  const CVOKLockGuard guard(g_formatsLock);
  g_formats = formats;
}

// --- The data object ---------------------------------------------------------------------------

CVOKMMCDataObject::CVOKMMCDataObject() : m_refs(&CVOKMMCDataObject::FinalRelease, this) { m_refs.AddRef(); }

void CVOKMMCDataObject::FinalRelease(void* owner) {
  auto* object = static_cast<CVOKMMCDataObject*>(owner);
  // The node must not keep a pointer to a data object that is gone.
  if (object->m_node != nullptr && object->m_node->GetDataObjectHolder().Get() == object) {
    object->m_node->GetDataObjectHolder().Set(nullptr);
  }
  delete object;
}

HRESULT CVOKMMCDataObject::QueryInterface(REFIID iid, void** object) {
  if (object == nullptr) return E_POINTER;
  *object = nullptr;
  if (iid != IID_IUnknown && iid != IID_IDataObject) return E_NOINTERFACE;
  *object = static_cast<IDataObject*>(this);
  AddRef();
  return S_OK;
}

HRESULT CVOKMMCDataObject::WriteBytes(STGMEDIUM* medium, const void* bytes, ULONG size) {
  IStream* stream = nullptr;
  const HRESULT created = CreateStreamOnHGlobal(medium->hGlobal, FALSE, &stream);
  if (StreamCallFailed(created)) return created;
  if (stream == nullptr) return E_FAIL;
  ULONG written = 0;
  const HRESULT result = stream->Write(bytes, size, &written);
  stream->Release();
  return StreamCallFailed(result) ? result : S_OK;
}

HRESULT CVOKMMCDataObject::GetDataHere(FORMATETC* format, STGMEDIUM* medium) {
  if (m_node == nullptr || format == nullptr || medium == nullptr) return E_FAIL;
  const VOKMMCClipboardFormats formats = VOKMMCGetClipboardFormats();
  const CLIPFORMAT wanted = format->cfFormat;
  if (wanted == 0) return E_NOTIMPL;
  if (wanted == formats.displayName) {
    CVOKString text;
    m_node->GetColumnText(0, text);
    const CString& name = text.GetCString();
    return WriteBytes(medium, name.GetString(), static_cast<ULONG>((name.GetLength() + 1) * sizeof(char16_t)));
  }
  if (wanted == formats.nodeType) {
    const GUID guid = m_node->GetNodeGUID().GetGUID();
    return WriteBytes(medium, &guid, sizeof(GUID));
  }
  if (wanted == formats.snapinPreloads) {
    if (!m_node->IsConsoleRoot()) return E_NOTIMPL;
    const DWORD preload = TRUE;
    return WriteBytes(medium, &preload, sizeof(preload));
  }
  return E_NOTIMPL;
}
