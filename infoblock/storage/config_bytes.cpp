// The configuration layer's services seam, and a block's text form as a
// byte block for requests.
#include <string>

#include "core/binary/binary.h"
#include "core/numbers.h"
#include "core/strings/array_string.h"
#include "core/strings/text_bytes.h"
#include "infoblock/config_services.h"
#include "infoblock/storage/config_road.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config.h"

namespace {
VOKConfigServices g_configServices;
}  // namespace

VOKConfigServices& ConfigServices() { return g_configServices; }

BOOL VOKSaveToBytes(CVOKInfoBlock& block, CVOKBinary& bytes, BOOL utf8) {
  CVOKString text;
  if (!block.SaveToText(text)) return FALSE;
  if (text.GetCString().IsEmpty()) return block.ErrorFail();
  if (utf8) {
    const std::string converted = text.GetCString().ToUtf8();
    bytes.Append(reinterpret_cast<const BYTE*>(converted.data()), static_cast<INT_PTR>(converted.size()));
  } else {
    const std::u16string_view view = text.GetCString().view();
    std::string raw;
    raw.reserve(view.size() * 2 + 2);
    for (const char16_t ch : view) {
      raw.push_back(static_cast<char>(ch & 0xFF));
      raw.push_back(static_cast<char>(ch >> 8));
    }
    raw.append(2, '\0');
    bytes.Append(reinterpret_cast<const BYTE*>(raw.data()), static_cast<INT_PTR>(raw.size()));
  }
  if (bytes.GetSize() == 0) return block.ErrorFail();
  return TRUE;
}

BOOL VOKLoadFromBytes(CVOKInfoBlock& block, const CVOKBinary& bytes) {
  if (bytes.GetSize() == 0) return block.ErrorFail();
  const BYTE* data = bytes.GetData();
  size_t size = static_cast<size_t>(bytes.GetSize());
  CString text;
  if (data[0] == 0) {
    // A leading zero byte marks UTF-8 text after it.
    if (!VOKDecodeTextBytes(data + 1, size - 1, text)) return block.ErrorFailNullObject();
  } else {
    // UTF-16 with its terminating zero, or UTF-8 as the byte form wrote it
    // without a mark: the text starts with "<", so UTF-16 has a zero second
    // byte and UTF-8 does not.
    if (size >= 2 && data[1] == 0) {
      while (size >= 2 && data[size - 1] == 0 && data[size - 2] == 0) size -= 2;
    }
    if (!VOKDecodeTextBytes(data, size, text)) return block.ErrorFail();
  }
  if (text.IsEmpty()) return block.ErrorFail();
  return block.LoadFromText(CVOKString(text)) ? TRUE : block.ErrorFail();
}
