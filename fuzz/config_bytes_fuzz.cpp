// The byte form of an info block that requests carry, on arbitrary bytes:
// UTF-16 with its terminating zero, UTF-8 after a zero byte, or UTF-8
// without the mark. A form the reader accepted is written back in both
// forms; each must read into a fresh block and write the very same bytes
// again.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "config/classes.h"
#include "core/binary/binary.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/storage/config_road.h"

namespace {

constexpr DWORD kBytesBlockID = 13099202;

class CBytesBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CBytesBlock)

 public:
  CBytesBlock() : CVOKInfoBlock(kBytesBlockID) {
    AddDataItem(&m_text, u"Text", kItemSaved);
    AddDataItem(&m_number, u"Number", kItemSaved);
    AddDataItem(&m_list, u"List", kItemSaved);
    SetEnabledDataItem(&m_enabled, kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CBytesBlock), 1);
  }
  CVOKString m_text;
  mDWORD m_number;
  CVOKArrayString m_list;
  mBOOL m_enabled{TRUE};
};

IMPLEMENT_DYNCREATE(CBytesBlock, CVOKInfoBlock)

class CBytesRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == kBytesBlockID ? RUNTIME_CLASS(CBytesBlock) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    return runtimeClass == RUNTIME_CLASS(CBytesBlock) ? kBytesBlockID : 0;
  }
};

// The block's bytes in the form; the written bytes must read back into a
// fresh block that writes them again.
void CheckRoundTrip(CVOKInfoBlock& block, BOOL utf8) {
  CVOKBinary written;
  if (!VOKSaveToBytes(block, written, utf8)) std::abort();
  CBytesBlock again;
  if (!VOKLoadFromBytes(again, written)) std::abort();
  CVOKBinary rewritten;
  if (!VOKSaveToBytes(again, rewritten, utf8)) std::abort();
  if (rewritten.GetSize() != written.GetSize() ||
      !std::equal(written.GetData(), written.GetData() + written.GetSize(), rewritten.GetData())) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CBytesRegistry registry;
  static const bool installed = [] {
    SetClassRegistry(&registry);
    InitConfigLibrary();
    return true;
  }();
  (void)installed;

  CVOKBinary bytes;
  if (size > 0) bytes.SetData(data, static_cast<INT_PTR>(size));
  CBytesBlock first;
  if (!VOKLoadFromBytes(first, bytes)) return 0;
  CheckRoundTrip(first, FALSE);
  CheckRoundTrip(first, TRUE);
  return 0;
}
