// The template engine over arbitrary templates (UTF-8 bytes; the first byte's
// low bit sets the HTML flag): never a crash or a hang; a template without
// "<%" and "$$" (nor a replacement pair) comes back unchanged, and a rendered HTML template holds the
// tree's values only escaped, their "$" signs kept.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "core/seams.h"
#include "infoblock/classes.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"

namespace {

// A report block with a list of two rows whose values need escaping.
struct Tree {
  Tree() {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    CVOKArrayString lines;
    lines.Add(CString(u"15000001;;;<b>text</b>"));
    resources.SetResourceLines(lines);
    SetApplication(&app);
    rows = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Rows", -1);
    rows->SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1);
    for (const char16_t* name : {u"one", u"two"}) {
      CVOKInfoBlock* row = rows->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, name, -1);
      row->AddDataItem(&value, u"Value", CVOKInfoBlock::kItemNotSaved);
    }
  }
  platform::ScopedMachineRoot machine;
  CZIBVOKResources resources;
  CVOKResourcesApplication app{&resources};
  CVOKInfoBlock root;
  CVOKInfoBlock* rows = nullptr;
  CVOKString value{u"<script>&\"'$$"};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Tree tree;
  if (size == 0 || size > 4096) return 0;
  const BOOL html = (data[0] & 1) != 0;
  const CString text = CString::FromUtf8(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));
  CZAVOKResourceFileFormat action;
  action.SetResources(&tree.resources);
  action.SetHtml(html);
  action.SetTemplateText(text);
  const BOOL done = action.FormatText(&tree.root);
  const CString out = action.GetTemplateText().GetCString();
  if (!done && action.GetErrorCount() == 0) std::abort();
  const bool plain = text.Find(u"<%") < 0 && text.Find(u"$$") < 0 && text.Find(u'{') < 0;
  if (plain && (!done || out.Compare(text) != 0)) std::abort();
  // A value is placed into HTML escaped: the raw value appears only where
  // the template itself wrote it.
  if (done && html && text.Find(u"$$") < 0 && text.Find(u"<script>") < 0 && out.Find(u"<script>") >= 0) std::abort();
  // Nor does a "$" of a value: it is written as a reference, so the removal
  // of the template's "$$" markers never takes a value's.
  if (done && html && text.Find(u'$') < 0 && out.Find(u'$') >= 0) std::abort();
  return 0;
}
