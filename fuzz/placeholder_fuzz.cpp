// The placeholder expander over arbitrary texts: never a crash or a hang; a
// text without "<%" comes back unchanged, a literal text always does, a
// failed expansion leaves nothing behind, and the text expanded again (its
// parsed placeholders kept from the first time) answers the same.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/placeholders.h"
#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/classes.h"

namespace {

// Turns the input into one text and expands it several times against a block tree that lives as
// long as the process, aborting when the answers disagree. Building the tree initialises the
// library and installs the application object, so it has to exist before the first expansion. That
// application object calls the same expander for its own texts.
CString TextOf(const uint8_t* data, size_t size) {
  std::u16string text;
  // Two bytes make one character, low byte first, and an odd last byte is dropped: 3C 00 25 00 41
  // gives "<%".
  for (size_t i = 0; i + 1 < size; i += 2) text += static_cast<char16_t>(data[i] | (data[i + 1] << 8));
  return CString(std::move(text));
}

// Resources whose expansion is the one under test.
class Resources : public IVOKApplication {
 public:
  BOOL HasResources() const override { return TRUE; }
  BOOL GetText(DWORD textId, CVOKString& out) const override {
    // Text 2 names itself, as the item Again does, so an expansion that follows either has to end
    // on its own.
    out = textId == 1 ? CString(u"one <%Name%>") : CString(u"self <%Resource=2%>");
    return textId == 1 || textId == 2;
  }
  BOOL ExpandPlaceholders(const CVOKString& text, const CVOKObject* context, CVOKString& out, BOOL html) override {
    VOKPlaceholderResources resources;
    return VOKExpandPlaceholders(text, context, out, html, errors, resources);
  }
  BOOL GetExpandedText(DWORD textId, const CVOKObject* context, CVOKString& out) override {
    CVOKString text;
    return GetText(textId, text) && ExpandPlaceholders(text, context, out, FALSE);
  }
  CVOKErrors errors;
};

struct Tree {
  Tree() {
    InitInfoBlockLibrary();
    SetApplication(&resources);
    root.SetName(u"Root");
    child = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Child", -1);
    child->AddDataItem(&text, u"Text", CVOKInfoBlock::kItemNotSaved);
    child->AddDataItem(&again, u"Again", CVOKInfoBlock::kItemNotSaved);
  }
  Resources resources;
  CVOKInfoBlock root;
  CVOKInfoBlock* child = nullptr;
  CVOKString text{u"<%Parent.Name%> & <b>"};
  CVOKString again{u"<%Again%>"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  if (size > 8192) return 0;
  const CString text = TextOf(data, size);
  // The flag shares its byte with the first character: "<" (3C) selects plain output, "=" (3D)
  // selects HTML.
  const BOOL html = size > 0 && (data[0] & 1) != 0;
  CVOKString out;
  VOKPlaceholderResources plain;
  CVOKErrors errors;
  const BOOL expanded = VOKExpandPlaceholders(CVOKString(text), tree.child, out, html, errors, plain);
  if (!expanded && !out.GetCString().IsEmpty()) std::abort();
  if (text.Find(u"<%") < 0 && (!expanded || out.GetCString().Compare(text) != 0)) std::abort();
  CVOKString again;
  CVOKErrors againErrors;
  // A fresh error list keeps this count to the second pass alone, so it can be compared with the
  // first.
  if (VOKExpandPlaceholders(CVOKString(text), tree.child, again, html, againErrors, plain) != expanded ||
      again.GetCString().Compare(out.GetCString()) != 0 || againErrors.GetErrorCount() != errors.GetErrorCount()) {
    std::abort();
  }
  const CVOKStringLiteral literal(text);
  CVOKString same;
  // Errors may go into the first list here because its count has already been compared.
  if (!VOKExpandPlaceholders(literal, tree.child, same, html, errors, plain) || same.GetCString().Compare(text) != 0) {
    std::abort();
  }
  return 0;
}
