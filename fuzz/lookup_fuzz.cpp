// The lookup parser and resolver over arbitrary path texts: never a crash or
// a hang, and a parsed lookup written back as a path parses to equal steps.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/classes.h"

namespace {

// Bytes as UTF-16 code units (pairs, little-endian), so every unit occurs.
CString TextOf(const uint8_t* data, size_t size) {
  std::u16string text;
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  return CString(std::move(text));
}

bool Holds(std::u16string_view text, std::u16string_view part) { return text.find(part) != std::u16string_view::npos; }

// A "<", "%" or ">" beside a marker of the written path would join it.
bool HoldsMarkerCharacter(std::u16string_view text) { return text.find_first_of(u"<%>") != std::u16string_view::npos; }

// The path text of a lookup's name steps; false when a step is not a name or
// has no path form. The path is enclosed in markers (the reader drops one
// enclosing pair); a step whose text holds "." or "!" is enclosed in markers
// of its own, as a path text must give it. An empty step, and a name or
// option text that holds a marker character, have no such form.
bool PathOf(const CVOKLookup& lookup, std::u16string& out) {
  out = u"<%";
  for (INT i = 0; i < lookup.GetStepCount(); ++i) {
    const CVOKLookupItem* step = lookup.GetStep(i);
    const CVOKString* name = step->GetName();
    if (name == nullptr) return false;
    const std::u16string_view text = name->GetCString().view();
    if (HoldsMarkerCharacter(text) || Holds(text, u"=")) return false;
    std::u16string written(text);
    const CVOKMapStringToString& options = step->GetOptions();
    for (INT k = 0; k < options.GetCount(); ++k) {
      const CString keyText = options.GetKeyAt(k);
      const CString valueText = options.GetValueAt(k);
      const std::u16string_view key = keyText.view();
      const std::u16string_view value = valueText.view();
      for (const std::u16string_view part : {key, value}) {
        if (HoldsMarkerCharacter(part) || Holds(part, u"!")) return false;
      }
      if (key.empty() || Holds(key, u"=")) return false;
      written += u"!";
      written += key;
      written += u"=";
      written += value;
    }
    if (written.empty()) return false;
    if (i > 0) out += u".";
    if (Holds(written, u".") || Holds(written, u"!")) {
      out += u"<%" + written + u"%>";
    } else {
      out += written;
    }
  }
  out += u"%>";
  return lookup.GetStepCount() > 0;
}

struct Tree {
  Tree() {
    InitInfoBlockLibrary();
    root.SetName(u"Root");
    CVOKInfoBlock* a = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"A", -1);
    CVOKInfoBlock* b = a->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"B", -1);
    a->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"C", -1);
    b->AddDataItem(&text, u"Text", CVOKInfoBlock::kItemNotSaved);
    b->AddDataItem(&number, u"Number", CVOKInfoBlock::kItemNotSaved);
    b->AddDataItem(&loop, u"Loop", CVOKInfoBlock::kItemNotSaved);
    leaf = b;
  }
  CVOKInfoBlock root;
  CVOKInfoBlock* leaf = nullptr;
  CVOKString text{u"value <%Parent.Name%>"};
  mDWORD number{7};
  CVOKLookup loop{CString(u"A.B.Loop")};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  if (size > 8192) return 0;
  const CString text = TextOf(data, size);
  CVOKLookup lookup;
  if (lookup.ParseText(text)) {
    std::u16string path;
    if (PathOf(lookup, path)) {
      // A written path parses again to the same steps.
      CVOKLookup again;
      if (!again.ParseText(CString(path)) || !again.IsEqualTo(lookup)) std::abort();
    }
    lookup.Resolve(tree.leaf, FALSE);
    lookup.ResolveValue(&tree.root, FALSE);
    CVOKString out;
    lookup.GetText(tree.leaf, out);
  }
  CVOKLookup whole(text);
  CVOKString display;
  whole.GetDisplayText(display, CString());
  return 0;
}
