// The cache-file reader over any text: a text it accepts fills the block,
// the block's cache text reads back into a fresh block, and from then on
// writing and reading give the same text.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/classes.h"
#include "config/files/config_cache.h"

namespace {

class CCachedBlock : public CVOKInfoBlock {
 public:
  CCachedBlock() : CVOKInfoBlock(13099400) {
    AddDataItem(&m_size, u"Size", kItemSaved);
    AddDataItem(&m_note, u"Note", kItemSaved);
    AddDataItem(&m_when, u"When", kItemSaved);
    AddDataItem(&m_other, u"Other", kItemSaved);
    SetUniqueKeyDataItem(&m_key, kItemSaved);
    SetDataItemMode(&m_size, 0);
    SetDataItemMode(&m_note, 0);
    SetDataItemMode(&m_when, 0);
    SetCacheFlag(TRUE);
  }
  mDWORD m_size;
  CVOKString m_note;
  CVOKTime m_when;
  CVOKString m_other;
  CVOKString m_key;
};

BOOL Build(CVOKInfoBlock& block, CString& text) {
  CVOKErrors errors;
  return VOKBuildCacheText(&block, text, errors);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool initialised = [] {
    InitSystemLibrary();
    return true;
  }();
  (void)initialised;
  std::u16string wide;
  for (size_t i = 0; i + 1 < size; i += 2) wide += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  CCachedBlock block;
  if (!VOKLoadCacheText(&block, CString(wide))) return 0;
  // Only the items the cache keeps can change.
  if (!block.m_other.GetCString().IsEmpty()) std::abort();
  CString first;
  if (!Build(block, first)) return 0;  // a value that names a placeholder
  CCachedBlock second;
  if (!VOKLoadCacheText(&second, first)) std::abort();
  CString again;
  if (!Build(second, again)) std::abort();
  CCachedBlock third;
  if (!VOKLoadCacheText(&third, again)) std::abort();
  CString last;
  if (!Build(third, last) || last.view() != again.view()) std::abort();
  return 0;
}
