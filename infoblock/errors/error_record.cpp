// The error record and the blocks around it: the record's code, where the code
// comes from ("CodeType"), an extra number and the texts shown for it, of which
// "Code", "CodeType", "CodeExtra", "ErrorTranslation" and "ErrorEnglish" are
// saved with it and the display name is not; "Errors", the block behind the
// lookup name; and the description blocks of a MAPI or COM object's extended
// error.
#include "infoblock/errors/error_record.h"

#include "core/numbers.h"
#include "core/strings/string.h"
#include "infoblock/block/names.h"

IMPLEMENT_DYNCREATE(CZIBVOKError, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKErrorInternal, CZIBVOKError)
IMPLEMENT_DYNCREATE(CZIBVOKErrors, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKErrorMapiDescription, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKErrorCOMDescription, CVOKInfoBlock)

// --- CZIBVOKError ------------------------------------------------------------------

CZIBVOKError::CZIBVOKError(DWORD code) : CZIBVOKError(kClassID, code) {}

CZIBVOKError::CZIBVOKError(DWORD classId, DWORD code) : CVOKInfoBlock(classId), m_code(code) { DeclareItems(); }

void CZIBVOKError::DeclareItems() {
  AddDataItem(&m_code, u"Code", kItemSaved);
  AddDataItem(&m_codeType, u"CodeType", kItemSaved);
  AddDataItem(&m_codeExtra, u"CodeExtra", kItemSaved);
  AddDataItem(&m_translation, u"ErrorTranslation", kItemSaved);
  AddDataItem(&m_english, u"ErrorEnglish", kItemSaved);
  AddDataItem(&m_translation, u"DisplayName", kItemNotSaved);
}

BOOL CZIBVOKError::GetCodeDisplay(CVOKString& out) const {
  const DWORD code = GetCode();
  switch (GetCodeType()) {
    case VOK_CODETYPE_FRAMEWORK: out = FormatUnsignedDecimal(code, 0); return TRUE;
    case VOK_CODETYPE_WIN32:
    case VOK_CODETYPE_HTTP: out = code < 65535 ? FormatUnsignedDecimal(code, 0) : FormatHex(code, 0); return TRUE;
    case VOK_CODETYPE_INTERNET:
    case 6:
    case 7:
    case VOK_CODETYPE_ADSI:
    case VOK_CODETYPE_MAPI: out = FormatHex(code, 0); return TRUE;
    case VOK_CODETYPE_TEXT:
    case VOK_CODETYPE_COM: out.Clear(); return TRUE;
    default: return FALSE;
  }
}

BOOL CZIBVOKError::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (!VOKIsSameName(name, u"CodeDisplay")) return FALSE;
  CVOKString display;
  if (GetCodeDisplay(display)) holder.SetFrom(&display);
  return TRUE;
}

BOOL CZIBVOKError::SetFrom(const CVOKObject* source) {
  const CZIBVOKError* other = DYNAMIC_DOWNCAST(CZIBVOKError, source);
  if (other == nullptr) return FALSE;
  if (other == this) return TRUE;
  m_code.SetValue(other->GetCode());
  m_codeType.SetValue(other->GetCodeType());
  m_codeExtra.SetValue(other->GetCodeExtra());
  m_translation = other->m_translation;
  m_english = other->m_english;
  return TRUE;
}

CZIBVOKErrorInternal::CZIBVOKErrorInternal() : CZIBVOKError(CZIBVOKError::kClassID, VOK_ERROR_GENERAL) {}

// --- The blocks around the records ------------------------------------------------

CZIBVOKErrors::CZIBVOKErrors() : CVOKInfoBlock(kClassID) {}

CZIBVOKErrorMapiDescription::CZIBVOKErrorMapiDescription() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_component, u"MapiErrorComponent", kItemSaved);
  AddDataItem(&m_text, u"MapiErrorText", kItemSaved);
}

BOOL CZIBVOKErrorMapiDescription::IsDescriptionEmpty() const {
  return (m_component.IsEmpty() && m_text.IsEmpty()) ? TRUE : FALSE;
}

CZIBVOKErrorCOMDescription::CZIBVOKErrorCOMDescription() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_source, u"COMErrorSource", kItemSaved);
  AddDataItem(&m_description, u"COMErrorDescription", kItemSaved);
}

BOOL CZIBVOKErrorCOMDescription::IsDescriptionEmpty() const {
  return (m_source.IsEmpty() && m_description.IsEmpty()) ? TRUE : FALSE;
}
