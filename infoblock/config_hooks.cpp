// The info block's configuration hooks, its text form and its byte-block form.
#include <string>

#include "core/binary/binary.h"
#include "core/strings/text_bytes.h"
#include "infoblock/config_services.h"
#include "infoblock/infoblock.h"

namespace {
VOKConfigServices g_configServices;
}  // namespace

VOKConfigServices& ConfigServices() { return g_configServices; }

BOOL CVOKInfoBlock::OnConfigReadBegin() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadSubBlocks() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadSubBlockFiles() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadEnd() { return TRUE; }

BOOL CVOKInfoBlock::SaveToText(CVOKString& out) const {
  out.Clear();
  // Writing records failures on the block: its error list is the block's
  // own bookkeeping, not its value.
  auto* self = const_cast<CVOKInfoBlock*>(this);
  const VOKConfigServices& services = ConfigServices();
  if (services.writeBlockText == nullptr) return self->ErrorFail();
  CString text;
  if (!services.writeBlockText(self, text)) return self->ErrorPropagate();
  if (text.IsEmpty()) return self->ErrorFail();
  out = std::move(text);
  return TRUE;
}

BOOL CVOKInfoBlock::LoadFromText(const CVOKString& text) {
  Clear();
  if (text.GetCString().IsEmpty()) return ErrorFail();
  const VOKConfigServices& services = ConfigServices();
  if (services.readBlockText == nullptr) return ErrorFail();
  CVOKReadSuppressScope suppress(this);
  return services.readBlockText(this, text.GetCString()) ? TRUE : FALSE;
}

BOOL CVOKInfoBlock::SaveToBytes(CVOKBinary& bytes, BOOL utf8) const {
  CVOKString text;
  if (!SaveToText(text)) return FALSE;
  auto* self = const_cast<CVOKInfoBlock*>(this);
  if (text.GetCString().IsEmpty()) return self->ErrorFail();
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
  if (bytes.GetSize() == 0) return self->ErrorFail();
  return TRUE;
}

BOOL CVOKInfoBlock::LoadFromBytes(const CVOKBinary& bytes) {
  Clear();
  if (bytes.GetSize() == 0) return ErrorFail();
  const BYTE* data = bytes.GetData();
  size_t size = static_cast<size_t>(bytes.GetSize());
  CString text;
  if (data[0] == 0) {
    // A leading zero byte marks UTF-8 text after it.
    if (!VOKDecodeTextBytes(data + 1, size - 1, text)) return ErrorFailNullObject();
  } else {
    // UTF-16 with its terminating zero, or UTF-8 as the byte form wrote it
    // without a mark: the text starts with "<", so UTF-16 has a zero second
    // byte and UTF-8 does not.
    if (size >= 2 && data[1] == 0) {
      while (size >= 2 && data[size - 1] == 0 && data[size - 2] == 0) size -= 2;
    }
    if (!VOKDecodeTextBytes(data, size, text)) return ErrorFail();
  }
  if (text.IsEmpty()) return ErrorFail();
  return LoadFromText(CVOKString(text)) ? TRUE : ErrorFail();
}
