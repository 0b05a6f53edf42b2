// The data object by which the console knows one node: it answers the
// node's display name, its node type and, for the root of the console, the
// preload flag, in the clipboard formats of the console's protocol.
#pragma once

#include <atomic>

#include "core/binary/guid.h"
#include "core/object.h"
#include "platform/mmc/mmc.h"

class CVOKMMCNode;

// The reference record of the console's COM objects: a count (from 0), a
// static flag that makes the object ignore counting, and the hook that runs
// when the count drops to 0.
class CVOKMMCObject {
 public:
  using Hook = void (*)(void* owner);
  CVOKMMCObject(Hook hook, void* owner) : m_hook(hook), m_owner(owner) {}

  void SetHook(Hook hook, void* owner) {
    m_hook = hook;
    m_owner = owner;
  }
  ULONG AddRef();
  ULONG Release();
  ULONG GetCount() const { return static_cast<ULONG>(m_count.load()); }
  void SetStatic(BOOL on) { m_static = on != FALSE; }

 private:
  Hook m_hook;
  void* m_owner;
  std::atomic<LONG> m_count{0};
  bool m_static = false;
};

// The six clipboard format numbers of the console, registered once per
// console object and kept for the process.
struct VOKMMCClipboardFormats {
  CLIPFORMAT displayName = 0;
  CLIPFORMAT nodeType = 0;
  CLIPFORMAT szNodeType = 0;
  CLIPFORMAT snapinClassId = 0;
  CLIPFORMAT snapinPreloads = 0;
  CLIPFORMAT snapinGuid = 0;  // 0 for the null GUID
};
VOKMMCClipboardFormats VOKMMCGetClipboardFormats();
// Registers the formats (the last with the GUID's text in braces).
void VOKMMCRegisterClipboardFormats(const CVOKGUID& snapinGuid);

class CVOKMMCDataObject : public CObject, public IDataObject {
  DECLARE_DYNAMIC(CVOKMMCDataObject)

 public:
  // Holds one reference of its own, which the console's Destroy releases.
  CVOKMMCDataObject();

  CVOKMMCNode* GetNode() const { return m_node; }
  void SetNode(CVOKMMCNode* node) { m_node = node; }
  ULONG GetReferenceCount() const { return m_refs.GetCount(); }

  // IUnknown
  HRESULT QueryInterface(REFIID iid, void** object) override;
  ULONG AddRef() override { return m_refs.AddRef(); }
  ULONG Release() override { return m_refs.Release(); }
  // IDataObject: only GetDataHere answers.
  HRESULT GetData(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
  HRESULT GetDataHere(FORMATETC* format, STGMEDIUM* medium) override;
  HRESULT QueryGetData(FORMATETC*) override { return E_NOTIMPL; }
  HRESULT GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
  HRESULT SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
  HRESULT EnumFormatEtc(DWORD, IUnknown**) override { return E_NOTIMPL; }
  HRESULT DAdvise(FORMATETC*, DWORD, IUnknown*, DWORD*) override { return E_NOTIMPL; }
  HRESULT DUnadvise(DWORD) override { return E_NOTIMPL; }
  HRESULT EnumDAdvise(IUnknown**) override { return E_NOTIMPL; }

 protected:
  ~CVOKMMCDataObject() override = default;

 private:
  static void FinalRelease(void* owner);
  HRESULT WriteBytes(STGMEDIUM* medium, const void* bytes, ULONG size);

  CVOKMMCObject m_refs;
  CVOKMMCNode* m_node = nullptr;
};
