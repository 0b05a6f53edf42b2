// Message bodies: an RTF text (a text file block whose text is RTF, with the
// hyperlinks and the program's own sections found in it), the program's own
// sections of a body, and the body of a message, whose data is read from the
// message's RTF on demand.
#pragma once

#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/files/file_blocks.h"

// The program's own sections found in a body: their RTF and Unicode texts,
// the header and footer texts, and whether they come from an earlier
// version. Nothing of it is saved.
class CZIBVOKRTFBrindlecove : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKRTFBrindlecove)

 public:
  static constexpr DWORD kClassID = 13000288;
  explicit CZIBVOKRTFBrindlecove(DWORD classId = kClassID);
  ~CZIBVOKRTFBrindlecove() override;

  CVOKString& GetTextRTF() { return m_textRTF; }
  CVOKString& GetTextUnicode() { return m_textUnicode; }
  mBOOL& GetEarlierVersion() { return m_earlierVersion; }
  // The list of sections (made by its class when the registry has it).
  CVOKInfoBlock* GetSections() const { return m_sections; }

 private:
  CVOKString m_textRTF;
  CVOKString m_textUnicode;
  mBOOL m_earlierVersion;
  CVOKString m_textRTFHeader;
  CVOKString m_textUnicodeHeader;
  CVOKString m_textRTFFooter;
  CVOKString m_textUnicodeFooter;
  CVOKInfoBlock* m_sections = nullptr;
};

// An RTF text: "TextRTF" is the text of the file-text base, "TextUnicode"
// the same body as plain Unicode text. The hyperlinks list and the own
// sections are unnamed sub-blocks filled by their get actions when a lookup
// steps into them. Nothing of it is saved.
class CZIBVOKRTF : public CZIBVOKFileText {
  DECLARE_DYNCREATE(CZIBVOKRTF)

 public:
  static constexpr DWORD kClassID = 13000262;
  explicit CZIBVOKRTF(DWORD classId = kClassID);
  ~CZIBVOKRTF() override;

  CVOKString& GetTextUnicode() { return m_textUnicode; }
  CVOKString& GetTextRTF() { return m_text; }
  // The hyperlinks list (made by its class when the registry has it).
  CVOKInfoBlock* GetHyperlinks() const { return m_hyperlinks; }
  CZIBVOKRTFBrindlecove& GetBrindlecove() { return m_brindlecove; }

 private:
  CVOKInfoBlock* m_hyperlinks = nullptr;
  CZIBVOKRTFBrindlecove m_brindlecove;
  CVOKString m_textUnicode;
};

// The body of a message. It holds no interface of its own; fetching its
// "Data" reads the message's RTF ("ActionMailMessageBodyReadRTF"). "NoRTF"
// is set when the message has no RTF body. Its content never lives on disk.
class CZIBVOKMapiMessageBody : public CZIBVOKRTF {
  DECLARE_DYNCREATE(CZIBVOKMapiMessageBody)

 public:
  static constexpr DWORD kClassID = 13000045;
  CZIBVOKMapiMessageBody();
  ~CZIBVOKMapiMessageBody() override;

  mBOOL& GetNoRTF() { return m_noRTF; }

 private:
  mBOOL m_noRTF;
};
