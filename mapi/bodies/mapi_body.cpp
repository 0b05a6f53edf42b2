#include "mapi/bodies/mapi_body.h"

#include "core/seams.h"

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

}  // namespace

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

// --- Message bodies ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZIBVOKMapiMessageBody, CZIBVOKRTF)

CZIBVOKMapiMessageBody::CZIBVOKMapiMessageBody() : CZIBVOKRTF(kClassID) {
  RemoveDataItem(CString(u"Interface"));
  SetDataItemClass(&m_data, ClassRegistryFindClass(CString(u"ActionMailMessageBodyReadRTF")));
  AddDataItem(&m_noRTF, CVOKString(u"NoRTF"), kItemNotSaved);
  m_contentOnDisk.SetValue(FALSE);
}

CZIBVOKMapiMessageBody::~CZIBVOKMapiMessageBody() = default;
