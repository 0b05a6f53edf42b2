// The info block's configuration documents: the reader's hooks, the text
// form through the configuration layer's seam, and the names of its files
// (with the safe forms of a stored relative path).
#include <string>

#include "core/numbers.h"
#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/config_services.h"

// Called by the configuration reader: before the data items, before the
// sub-blocks, before the sub-block files of a block whose declared class
// keeps files of its own, and at the end. FALSE refuses the read (with the
// errors on the block); the base accepts.
BOOL CVOKInfoBlock::OnConfigReadBegin() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadSubBlocks() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadSubBlockFiles() { return TRUE; }
BOOL CVOKInfoBlock::OnConfigReadEnd() { return TRUE; }

// The persisted text form: the block's configuration document (one
// element with its sub-blocks), through the configuration layer's seam
// (infoblock/config_services.h). Errors go to the block.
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

// The configuration file name without extension: the class ID and the
// "ConfigID" as 8 decimal digits each, then the texts of the items listed
// in "ConfigFilenameAddDataItems" (all but the last of fixed text length,
// none empty or holding a character a file name may not hold). Either ID
// 0 fails (16000115).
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

// The name prefix of the files a folder scan of this block takes for the
// entry (the scan's prototype): here the entry's class prefix
// (GetClassFilePrefix). A collection whose files carry more than the class
// in their first characters answers a longer prefix.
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
