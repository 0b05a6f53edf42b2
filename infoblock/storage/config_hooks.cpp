// The info block's configuration hooks, its text form and its byte-block form.
#include <string>

#include "core/binary/binary.h"
#include "core/numbers.h"
#include "core/strings/array_string.h"
#include "core/strings/text_bytes.h"
#include "infoblock/config_services.h"
#include "infoblock/block/infoblock.h"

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

// The block is emptied only once the text has parsed (by the reader the
// configuration library installs): a text that cannot be read is an error and
// leaves the block as it was.
BOOL CVOKInfoBlock::LoadFromText(const CVOKString& text) {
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

BOOL CVOKInfoBlock::GetConfigFileNameWithDataItems(CVOKString& out) {
  out.Clear();
  if (GetClassID() == 0 || GetConfigID() == 0) return ErrorFail();
  std::u16string name(FormatUnsignedDecimal(GetClassID(), 8).GetCString().view());
  name.append(FormatUnsignedDecimal(GetConfigID(), 8).GetCString().view());
  const CVOKObject* list = GetDataItem(u"ConfigFilenameAddDataItems");
  if (list != nullptr) {
    if (!list->IsKindOf(RUNTIME_CLASS(CVOKArrayString))) return ErrorFail();
    const auto* names = static_cast<const CVOKArrayString*>(list);
    if (names->GetCount() == 0) return ErrorFail();
    for (INT i = 0; i < names->GetCount(); ++i) {
      const CString& itemName = names->GetAtPtr(i)->GetCString();
      const CVOKObject* value = itemName.IsEmpty() ? nullptr : GetDataItem(itemName);
      if (value == nullptr || value->IsEmpty()) return ErrorFail();
      CVOKString text;
      if (!value->SaveToText(text) || text.GetCString().IsEmpty() ||
          VOKFileNameHasInvalidChars(text.GetCString().view())) {
        return ErrorFail();
      }
      if (i + 1 < names->GetCount() && value->GetFixedTextLength() != text.GetLength()) return ErrorFail();
      name.append(text.GetCString().view());
    }
  }
  out = CString(std::move(name));
  return TRUE;
}

BOOL CVOKInfoBlock::GetClassFilePrefix(const CVOKInfoBlock* block, CVOKString& out) {
  out.Clear();
  if (block == nullptr || block->GetClassID() == 0) return ErrorFail();
  out = FormatUnsignedDecimal(block->GetClassID(), 8);
  return TRUE;
}

BOOL CVOKInfoBlock::ConfigReadItem(CVOKString& name, const CVOKInfoBlock* entry) {
  return GetClassFilePrefix(entry, name);
}

BOOL VOKFileNameHasInvalidChars(std::u16string_view name) {
  for (const char16_t ch : name) {
    if (ch < 0x20 || ch == u'\\' || ch == u'/' || ch == u':' || ch == u'*' || ch == u'?' || ch == u'"' || ch == u'<' ||
        ch == u'>' || ch == u'|') {
      return TRUE;
    }
  }
  return FALSE;
}

BOOL VOKAppendRelativePath(const CString& folder, const CString& relative, CString& out) {
  out = CString();
  const std::u16string_view path = relative.view();
  if (folder.IsEmpty() || path.empty() || path[0] == u'\\' || path[0] == u'/') return FALSE;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find_first_of(u"\\/", start);
    if (end == std::u16string_view::npos) end = path.size();
    const std::u16string_view part = path.substr(start, end - start);
    // Empty parts, "." and ".." (and names of dots only) would leave the
    // folder or name it again; ":" is refused with the other characters, which
    // covers drive forms and streams.
    if (part.empty() || part.find_first_not_of(u'.') == std::u16string_view::npos || VOKFileNameHasInvalidChars(part)) {
      return FALSE;
    }
    start = end + 1;
  }
  std::u16string joined(folder.view());
  if (joined.back() != u'\\') joined.push_back(u'\\');
  for (const char16_t ch : path) joined.push_back(ch == u'/' ? u'\\' : ch);
  out = CString(std::move(joined));
  return TRUE;
}
