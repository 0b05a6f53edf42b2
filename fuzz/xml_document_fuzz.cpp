// The configuration-document reader on arbitrary bytes: decoding, the
// tokenizer and element parser, and the mapping onto an info block that
// declares itself as its sub-block class (so dynamic elements nest). A
// document the reader accepted is written back; that text must read into a
// fresh block and write the very same text again, and cut short at a line
// end it must be refused.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "config/classes.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/text_bytes.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"

namespace {

constexpr DWORD kFuzzBlockID = 13099201;

class CFuzzBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CFuzzBlock)

 public:
  CFuzzBlock() : CVOKInfoBlock(kFuzzBlockID) {
    AddDataItem(&m_text, u"Text", kItemSaved);
    AddDataItem(&m_number, u"Number", kItemSaved);
    AddDataItem(&m_list, u"List", kItemSaved);
    SetEnabledDataItem(&m_enabled, kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CFuzzBlock), 1);
  }
  CVOKString m_text;
  mDWORD m_number;
  CVOKArrayString m_list;
  mBOOL m_enabled{TRUE};
};

IMPLEMENT_DYNCREATE(CFuzzBlock, CVOKInfoBlock)

class CFuzzRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == kFuzzBlockID ? RUNTIME_CLASS(CFuzzBlock) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    return runtimeClass == RUNTIME_CLASS(CFuzzBlock) ? kFuzzBlockID : 0;
  }
};

BOOL ReadText(CVOKInfoBlock& block, const CString& text) {
  std::vector<std::u16string_view> lines;
  SplitLinesView(text.view(), lines);
  CVOKErrors errors;
  return VOKReadBlockFromLines(errors, &block, lines);
}

CString WriteText(CVOKInfoBlock& block) {
  CVOKErrors errors;
  CString text;
  if (!VOKWriteBlockText(errors, &block, text)) std::abort();
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static CFuzzRegistry registry;
  static const bool installed = [] {
    SetClassRegistry(&registry);
    InitConfigLibrary();
    return true;
  }();
  (void)installed;

  CString text;
  if (!VOKDecodeTextBytes(data, size, text)) return 0;

  CFuzzBlock first;
  if (!ReadText(first, text)) return 0;
  const CString written = WriteText(first);

  CFuzzBlock second;
  if (!ReadText(second, written)) std::abort();
  if (WriteText(second).view() != written.view()) std::abort();

  // The written text cut short at a line end (a file written only in part)
  // is refused, never read as a smaller block.
  const std::u16string_view whole = written.view();
  const size_t cut = whole.rfind(u"\r\n", whole.size() / 2);
  if (cut != std::u16string_view::npos) {
    CFuzzBlock third;
    if (ReadText(third, CString(whole.substr(0, cut + 2)))) std::abort();
  }
  return 0;
}
