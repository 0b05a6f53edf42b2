// Error records and the blocks around them.
//
// CZIBVOKError is one error on an info block's error list: its code, where
// the code comes from ("CodeType"), an extra number and the texts shown for
// it. CZIBVOKErrors is the block behind the lookup name "Errors". The two
// description blocks carry the extended error of a MAPI or COM object; the
// text of code 16000109 is expanded against the MAPI one.
#pragma once

#include "core/containers/ptr.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKError : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKError)

 public:
  static constexpr DWORD kClassID = 13000107;

  // Declares "Code", "CodeType", "CodeExtra", "ErrorTranslation",
  // "ErrorEnglish" (saved) and "DisplayName" (the translation, not saved).
  explicit CZIBVOKError(DWORD code = 0);

  DWORD GetCode() const { return m_code.GetValue(); }
  void SetCode(DWORD code) { m_code.SetValue(code); }
  DWORD GetCodeType() const { return m_codeType.GetValue(); }
  void SetCodeType(DWORD codeType) { m_codeType.SetValue(codeType); }
  DWORD GetCodeExtra() const { return m_codeExtra.GetValue(); }
  void SetCodeExtra(DWORD extra) { m_codeExtra.SetValue(extra); }
  const CVOKString& GetTranslation() const { return m_translation; }
  CVOKString& Translation() { return m_translation; }
  const CVOKString& GetEnglish() const { return m_english; }
  void SetEnglish(const CString& text) { m_english = text; }

  // The short code form shown beside the text: decimal for framework codes
  // (and Win32 and HTTP codes below 65535), uppercase hexadecimal for the
  // others, empty for supplied texts and COM results. FALSE when the code
  // type has no form (the text is then left as it was).
  BOOL GetCodeDisplay(CVOKString& out) const;
  // "CodeDisplay" (names compared exactly, then ignoring case): the code
  // form, TRUE also for a code type without one (the holder is left as it
  // was). Other names: FALSE.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  // Copies the code, type, extra and texts of another error record.
  BOOL SetFrom(const CVOKObject* source) override;

 protected:
  CZIBVOKError(DWORD classId, DWORD code);

 private:
  void DeclareItems();

  mDWORD m_code;
  mDWORD m_codeType;
  mDWORD m_codeExtra;
  CVOKString m_translation;
  CVOKString m_english;
};

// An error record created only through the class registry (registered as
// 13000218); it carries the class ID of CZIBVOKError and starts as a general
// failure (16000115).
class CZIBVOKErrorInternal : public CZIBVOKError {
  DECLARE_DYNCREATE(CZIBVOKErrorInternal)

 public:
  static constexpr DWORD kRegisteredID = 13000218;
  CZIBVOKErrorInternal();
};

// The block behind "Errors": its sub-blocks are copies of the records.
class CZIBVOKErrors : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKErrors)

 public:
  static constexpr DWORD kClassID = 13000212;
  CZIBVOKErrors();
};

// The extended error of a MAPI object: "MapiErrorComponent", "MapiErrorText".
class CZIBVOKErrorMapiDescription : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKErrorMapiDescription)

 public:
  static constexpr DWORD kClassID = 13000109;
  CZIBVOKErrorMapiDescription();

  // TRUE when both texts are empty.
  virtual BOOL IsDescriptionEmpty() const;

  CVOKString m_component;
  CVOKString m_text;
};

// The extended error of a COM object: "COMErrorSource", "COMErrorDescription".
class CZIBVOKErrorCOMDescription : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKErrorCOMDescription)

 public:
  static constexpr DWORD kClassID = 13000384;
  CZIBVOKErrorCOMDescription();

  // TRUE when both texts are empty.
  virtual BOOL IsDescriptionEmpty() const;

  CVOKString m_source;
  CVOKString m_description;
};
