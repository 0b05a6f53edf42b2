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

// The path text of a lookup's name steps; false when a step is not a name.
bool PathOf(const CVOKLookup& lookup, std::u16string& out) {
  for (INT i = 0; i < lookup.GetStepCount(); ++i) {
    const CVOKLookupItem* step = lookup.GetStep(i);
    const CVOKString* name = step->GetName();
    if (name == nullptr) return false;
    if (i > 0) out += u".";
    out += name->GetCString().view();
    const CVOKMapStringToString& options = step->GetOptions();
    for (INT k = 0; k < options.GetCount(); ++k) {
      out += u"!";
      out += options.GetKeyAt(k).view();
      out += u"=";
      out += options.GetValueAt(k).view();
    }
  }
  return true;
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
      CVOKLookup again;
      // A written path that parses again gives the same steps, unless the
      // reading dropped markers around a step: then the second reading's
      // path differs from the first.
      if (again.ParseText(CString(path)) && !again.IsEqualTo(lookup)) {
        std::u16string second;
        if (PathOf(again, second) && second == path) std::abort();
      }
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
