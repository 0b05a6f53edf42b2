// The records a body's hyperlink scan works with, and the hyperlink kinds of
// the program's own notice: the program's own hyperlink (which names the
// notice entry that holds it), the list of own hyperlinks, the working
// record of one hyperlink and the list of such records.
#pragma once

#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/associated/associated.h"
#include "mapi/bodies/mapi_body.h"

// A hyperlink inside one of the entries of the program's own notice. The
// entry's ConfigID is kept in the block (not as a data item); 0 when no
// entry is named.
class CZIBVOKRTFHyperlinkBrindlecove : public CZIBVOKRTFHyperlink {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlinkBrindlecove)

 public:
  static constexpr DWORD kClassID = 13000289;
  explicit CZIBVOKRTFHyperlinkBrindlecove(DWORD classId = kClassID);

  mDWORDID& GetSectionConfigID() { return m_sectionConfigID; }
  const mDWORDID& GetSectionConfigID() const { return m_sectionConfigID; }

 private:
  mDWORDID m_sectionConfigID;
};

// A list of the program's own hyperlinks.
class CZIBVOKRTFHyperlinksBrindlecove : public CZIBVOKRTFHyperlinks {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlinksBrindlecove)

 public:
  static constexpr DWORD kClassID = 13000290;
  explicit CZIBVOKRTFHyperlinksBrindlecove(DWORD classId = kClassID);
};

// The working record of one hyperlink of a scan: "Type", "Index",
// "HyperlinkUnicode", "HyperlinkRTF", "HyperlinkRTFFormatted" (in this
// order, then the names of every record).
class CZIBVOKRTFHyperlinkAssociated : public CVOKInfoBlockAssociated {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlinkAssociated)

 public:
  static constexpr DWORD kClassID = 13000419;
  CZIBVOKRTFHyperlinkAssociated() = default;

  void GetValueNames(CVOKArrayString& names) const override;
  CVOKObject* GetValue(const CString& name) const override;
  BOOL Clear() override;
  // Into a hyperlink block: its "Type", "Index", "HyperlinkUnicode" (also
  // its "FullPath" and "DisplayName"), "HyperlinkRTFFormatted" and
  // "HyperlinkRTF". FALSE, writing nothing, for any other block.
  BOOL SetFromInfoBlock(CVOKInfoBlock* block) override;

  mDWORD m_type;
  mDWORD m_index;
  CVOKString m_hyperlinkUnicode;
  CVOKString m_hyperlinkRTFFormatted;
  CVOKString m_hyperlinkRTF;
};

// The records of a scan, for hyperlink blocks.
class CZIBVOKRTFHyperlinksAssociated : public CVOKInfoBlocksAssociated {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlinksAssociated)

 public:
  static constexpr DWORD kClassID = 13000420;
  explicit CZIBVOKRTFHyperlinksAssociated(DWORD classId = kClassID);

  // The record at the index; null out of range or for another class.
  CZIBVOKRTFHyperlinkAssociated* GetHyperlinkAt(INT index) const;
};

// A new unnamed sub-block of the class below the parent, answered when it
// is a hyperlink (a notice entry); else null (a block made of another
// class stays).
CZIBVOKRTFHyperlink* VOKCreateHyperlinkSubBlock(CVOKInfoBlock& parent, const CRuntimeClass* runtimeClass);
CZIBVOKRTFBrindlecoveSection* VOKCreateSectionSubBlock(CVOKInfoBlock& parent, const CRuntimeClass* runtimeClass);
