// Message bodies: an RTF text (a text file block whose text is RTF, with the
// hyperlinks and the program's own sections found in it), the program's own
// sections of a body, and the body of a message, whose data is read from the
// message's RTF only when asked for. The hyperlink and section lists are made
// only when their classes are registered and are never saved with the body, so
// a body written back carries only its text.
#include "mapi/bodies/mapi_body.h"

#include <atomic>
#include <string>

#include "core/seams.h"
#include "core/strings/no_case.h"
#include "infoblock/block/names.h"
#include "infoblock/errors/error_list.h"
#include "platform/richedit/rtf_text.h"

namespace {

// The classes of the lists a body holds; the hyperlink and section records
// come with the body actions, so a list is made only when its class is
// registered.
constexpr DWORD kHyperlinksClassId = 13000267;
constexpr DWORD kSectionsClassId = 13000274;

// A new unnamed sub-block of the registered class, not saved with the
// parent; null when the class is not there.
CVOKInfoBlock* MakeBodyList(CVOKInfoBlock& parent, DWORD classId) {
  const CRuntimeClass* listClass = ClassRegistryGetClass(classId);
  if (listClass == nullptr || !listClass->IsDerivedFrom(RUNTIME_CLASS(CVOKInfoBlock))) return nullptr;
  return parent.CreateSubBlock(listClass, 0, CString(), -1);
}

// The error of a text that is no RTF.
constexpr DWORD kErrorNotRtf = 16000293;

// ConfigIDs of sections: non-zero, and never twice while the process runs
// (a 32-bit count that skips 0 when it wraps).
DWORD NextSectionConfigID() {
  static std::atomic<DWORD> last{0};
  DWORD id = ++last;
  while (id == 0) id = ++last;
  return id;
}

// Text of 8-bit characters (as RTF is read) back to its bytes; FALSE for a
// character above 0xFF.
bool RtfTextToBytes(const CString& text, std::string& bytes) {
  bytes.clear();
  bytes.reserve(static_cast<size_t>(text.GetLength()));
  for (int i = 0; i < text.GetLength(); ++i) {
    const char16_t c = text[i];
    if (c > 0xFF) return false;
    bytes.push_back(static_cast<char>(c));
  }
  return true;
}

}  // namespace

DWORD VOKBodyKindOfText(std::u16string_view text) {
  constexpr size_t kNone = std::u16string_view::npos;
  if (VOKFindNoCase(text, u"\\rtf") == kNone) return kBodyKindNotRtf;
  if (VOKFindNoCase(text, u"\\fromtext") != kNone) return kBodyKindFromText;
  if (VOKFindNoCase(text, u"\\fromhtml") != kNone) return kBodyKindFromHtml;
  return kBodyKindRtf;
}

// --- Hyperlinks -----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlink, CZIBVOKInternetFile)

CZIBVOKRTFHyperlink::CZIBVOKRTFHyperlink(DWORD classId) : CZIBVOKInternetFile(classId) {
  AddDataItem(&m_hyperlinkUnicode, CVOKString(u"HyperlinkUnicode"), kItemSaved);
  AddDataItem(&m_hyperlinkRTF, CVOKString(u"HyperlinkRTF"), kItemSaved);
  AddDataItem(&m_hyperlinkRTFFormatted, CVOKString(u"HyperlinkRTFFormatted"), kItemSaved);
  AddDataItem(&m_type, CVOKString(u"Type"), kItemSaved);
  AddDataItem(&m_index, CVOKString(u"Index"), kItemSaved);
  // The link is the file's path and its name.
  UsePathObject(&m_hyperlinkUnicode);
  ReplaceDataItem(&m_hyperlinkUnicode, CVOKString(u"DisplayName"), kItemSaved);
}

CZIBVOKRTFHyperlink::~CZIBVOKRTFHyperlink() = default;

BOOL CZIBVOKRTFHyperlink::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"Protocol")) {
    const CString& link = m_hyperlinkUnicode.GetCString();
    const int end = link.Find(u"://");
    holder.HoldObject(new CVOKStringLiteral(end >= 0 ? link.Left(end) : CString()), TRUE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"DisplayName")) {
    holder.HoldObject(new CVOKStringLiteral(m_hyperlinkUnicode.GetCString()), TRUE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"FullPath")) {
    CString link = m_hyperlinkUnicode.GetCString();
    if (link.GetLength() >= 7 && link.Left(7).CompareNoCase(CString(u"file://")) == 0) {
      link = link.Mid(7);
      link.Replace(u"%20", u" ");
      m_hyperlinkUnicode = link;
    }
    holder.HoldObject(new CVOKStringLiteral(m_hyperlinkUnicode), TRUE);
    return TRUE;
  }
  return CZIBVOKInternetFile::GetComputedValue(name, holder);
}

IMPLEMENT_DYNCREATE(CZIBVOKRTFHyperlinks, CVOKInfoBlock)

CZIBVOKRTFHyperlinks::CZIBVOKRTFHyperlinks(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKRTFHyperlink), 1);
}

CZIBVOKRTFHyperlink* CZIBVOKRTFHyperlinks::GetHyperlinkAt(INT index) const {
  if (index < 0 || index >= GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKRTFHyperlink, GetSubBlockAt(index));
}

// --- The program's own sections ------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKRTFBrindlecove, CVOKInfoBlock)

CZIBVOKRTFBrindlecove::CZIBVOKRTFBrindlecove(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_textRTF, CVOKString(u"TextRTF"), kItemNotSaved);
  AddDataItem(&m_textUnicode, CVOKString(u"TextUnicode"), kItemNotSaved);
  AddDataItem(&m_earlierVersion, CVOKString(u"EarlierVersion"), kItemNotSaved);
  AddDataItem(&m_textRTFHeader, CVOKString(u"TextRTFHeader"), kItemNotSaved);
  AddDataItem(&m_textUnicodeHeader, CVOKString(u"TextUnicodeHeader"), kItemNotSaved);
  AddDataItem(&m_textRTFFooter, CVOKString(u"TextRTFFooter"), kItemNotSaved);
  AddDataItem(&m_textUnicodeFooter, CVOKString(u"TextUnicodeFooter"), kItemNotSaved);
  m_sections = MakeBodyList(*this, kSectionsClassId);
}

CZIBVOKRTFBrindlecove::~CZIBVOKRTFBrindlecove() = default;

IMPLEMENT_DYNCREATE(CZIBVOKRTFBrindlecoveSection, CVOKInfoBlock)

CZIBVOKRTFBrindlecoveSection::CZIBVOKRTFBrindlecoveSection(DWORD classId) : CVOKInfoBlock(classId) {
  AddDataItem(&m_textRTF, CVOKString(u"TextRTF"), kItemNotSaved);
  AddDataItem(&m_textUnicode, CVOKString(u"TextUnicode"), kItemNotSaved);
  SetConfigID(NextSectionConfigID());
}

IMPLEMENT_DYNCREATE(CZIBVOKRTFBrindlecoveSections, CVOKInfoBlock)

CZIBVOKRTFBrindlecoveSections::CZIBVOKRTFBrindlecoveSections(DWORD classId) : CVOKInfoBlock(classId) {
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKRTFBrindlecoveSection), 1);
}

CZIBVOKRTFBrindlecoveSection* CZIBVOKRTFBrindlecoveSections::GetSectionAt(INT index) const {
  if (index < 0 || index >= GetSubBlockCountDirect()) return nullptr;
  return DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSection, GetSubBlockAt(index));
}

INT CZIBVOKRTFBrindlecoveSections::FindSection(const CString& text) const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    const auto* section = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSection, GetSubBlockAt(i));
    if (section == nullptr) break;
    if (VOKFindNoCase(section->GetTextRTF().GetCString().view(), text.view()) != std::u16string_view::npos) return i;
  }
  return -1;
}

BOOL CZIBVOKRTFBrindlecoveSections::HasAddress() const {
  for (INT i = 0; i < GetSubBlockCountDirect(); ++i) {
    const auto* section = DYNAMIC_DOWNCAST(CZIBVOKRTFBrindlecoveSection, GetSubBlockAt(i));
    if (section != nullptr && section->GetTextRTF().GetCString().Find(u"://") >= 0) return TRUE;
  }
  return FALSE;
}

// --- RTF texts ----------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKRTF, CZIBVOKFileText)

CZIBVOKRTF::CZIBVOKRTF(DWORD classId) : CZIBVOKFileText(classId) {
  AddDataItem(&m_textUnicode, CVOKString(u"TextUnicode"), kItemNotSaved);
  AddDataItem(&m_text, CVOKString(u"TextRTF"), kItemNotSaved);
  m_hyperlinks = MakeBodyList(*this, kHyperlinksClassId);
  if (m_hyperlinks != nullptr) {
    SetMemberSubBlockClass(m_hyperlinks, ClassRegistryFindClass(CString(u"ActionRTFHyperlinksGet")));
  }
  AddSubBlock(&m_brindlecove, 0);
  SetMemberSubBlockClass(&m_brindlecove, ClassRegistryFindClass(CString(u"ActionRTFBrindlecoveGet")));
}

CZIBVOKRTF::~CZIBVOKRTF() = default;

DWORD CZIBVOKRTF::GetBodyKind() const { return VOKBodyKindOfText(m_text.GetCString().view()); }

BOOL CZIBVOKRTF::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  // The texts come from mail: they are answered as literal text, never
  // expanded as placeholders by a named read.
  if (VOKIsSameName(name, u"Text") || VOKIsSameName(name, u"TextRTF")) {
    CVOKPtrAutoDeleteObject read;
    if (!CZIBVOKFileText::GetComputedValue(CString(u"Text"), read)) return ErrorPropagate();
    holder.HoldObject(new CVOKStringLiteral(m_text.GetCString()), TRUE);
    return TRUE;
  }
  if (!VOKIsSameName(name, u"TextUnicode")) return CZIBVOKFileText::GetComputedValue(name, holder);
  if (!m_textUnicode.IsEmpty()) {
    holder.HoldObject(new CVOKStringLiteral(m_textUnicode.GetCString()), TRUE);
    return TRUE;
  }
  // The RTF text, read first when the block has none yet.
  CVOKPtrAutoDeleteObject text;
  if (!CZIBVOKFileText::GetComputedValue(CString(u"Text"), text)) return ErrorPropagate();
  std::string bytes;
  if (!RtfTextToBytes(m_text.GetCString(), bytes)) return ErrorFail();
  const platform::RtfTextResult rendered = platform::RtfToVisibleText(bytes);
  if (rendered.status == platform::RtfTextStatus::kNotRtf) return ErrorFailCode(kErrorNotRtf, 0);
  holder.HoldObject(new CVOKStringLiteral(CString(rendered.text)), TRUE);
  return TRUE;
}

// --- Message bodies ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessageBody, CZIBVOKRTF)

CZIBVOKMapiMessageBody::CZIBVOKMapiMessageBody() : CZIBVOKRTF(kClassID) {
  RemoveDataItem(CString(u"Interface"));
  SetDataItemClass(&m_data, ClassRegistryFindClass(CString(u"ActionMailMessageBodyReadRTF")));
  AddDataItem(&m_noRTF, CVOKString(u"NoRTF"), kItemNotSaved);
  m_contentOnDisk.SetValue(FALSE);
}

CZIBVOKMapiMessageBody::~CZIBVOKMapiMessageBody() = default;
