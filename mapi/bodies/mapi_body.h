// Message bodies: an RTF text (a text file block whose text is RTF, with the
// hyperlinks and the program's own sections found in it), the program's own
// sections of a body, and the body of a message, whose data is read from the
// message's RTF on demand.
#pragma once

#include <string_view>

#include "core/strings/literal.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "system/access/internet.h"
#include "config/files/file_blocks.h"

// Kinds of body text.
constexpr DWORD kBodyKindNotRtf = 0;    // no "\rtf" in it
constexpr DWORD kBodyKindRtf = 1;       // ordinary RTF
constexpr DWORD kBodyKindFromText = 2;  // RTF made from a plain-text body ("\fromtext")
constexpr DWORD kBodyKindFromHtml = 3;  // HTML carried in RTF ("\fromhtml")

// The kind of a body text, every search ignoring case: 0 without "\rtf",
// else 2 with "\fromtext", else 3 with "\fromhtml", else 1.
DWORD VOKBodyKindOfText(std::u16string_view text);

// One hyperlink found in a body. "HyperlinkUnicode" is the link as a reader
// sees it, and is the block's "FullPath" and "DisplayName" too (text from
// mail: literal, never expanded); "HyperlinkRTF" the link as the RTF source
// writes it, "HyperlinkRTFFormatted" the construct around it, "Type" its
// kind (1 to 4) and "Index" the construct's length.
class CZIBVOKRTFHyperlink : public CZIBVOKInternetFile {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlink)

 public:
  static constexpr DWORD kClassID = 13000266;
  explicit CZIBVOKRTFHyperlink(DWORD classId = kClassID);
  ~CZIBVOKRTFHyperlink() override;

  // "Protocol": the link's text before its first "://" (empty when it has
  // none). "FullPath": a "file://" link (any case) loses that prefix and has
  // every "%20" made a blank, in the block itself; then the link.
  // "DisplayName": the link. Other names as an internet file answers them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  CVOKStringLiteral& GetHyperlinkUnicode() { return m_hyperlinkUnicode; }
  CVOKString& GetHyperlinkRTF() { return m_hyperlinkRTF; }
  CVOKString& GetHyperlinkRTFFormatted() { return m_hyperlinkRTFFormatted; }
  mDWORD& GetType() { return m_type; }
  mDWORD& GetIndex() { return m_index; }

 private:
  CVOKStringLiteral m_hyperlinkUnicode;
  CVOKString m_hyperlinkRTF;
  CVOKString m_hyperlinkRTFFormatted;
  mDWORD m_type;
  mDWORD m_index;
};

// The hyperlinks of one RTF text, one CZIBVOKRTFHyperlink each.
class CZIBVOKRTFHyperlinks : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKRTFHyperlinks)

 public:
  static constexpr DWORD kClassID = 13000267;
  explicit CZIBVOKRTFHyperlinks(DWORD classId = kClassID);
  // The hyperlink at the index; null out of range or for another class.
  CZIBVOKRTFHyperlink* GetHyperlinkAt(INT index) const;
};

// One of the program's own sections of a body: its RTF and its plain text.
// Each section alive has its own non-zero ConfigID from the moment it is
// made, so that a hyperlink can name the section it lies in.
class CZIBVOKRTFBrindlecoveSection : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKRTFBrindlecoveSection)

 public:
  static constexpr DWORD kClassID = 13000272;
  explicit CZIBVOKRTFBrindlecoveSection(DWORD classId = kClassID);

  CVOKString& GetTextRTF() { return m_textRTF; }
  const CVOKString& GetTextRTF() const { return m_textRTF; }
  CVOKString& GetTextUnicode() { return m_textUnicode; }

 private:
  CVOKString m_textRTF;
  CVOKString m_textUnicode;
};

// The program's own sections of a body, in body order.
class CZIBVOKRTFBrindlecoveSections : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKRTFBrindlecoveSections)

 public:
  static constexpr DWORD kClassID = 13000274;
  explicit CZIBVOKRTFBrindlecoveSections(DWORD classId = kClassID);
  // The section at the index; null out of range or for another class.
  CZIBVOKRTFBrindlecoveSection* GetSectionAt(INT index) const;
  // The index of the first section whose "TextRTF" holds the text (ignoring
  // case); the walk stops at the first sub-block that is no section. -1
  // when none does.
  INT FindSection(const CString& text) const;
  // TRUE when the "TextRTF" of a section holds "://" (other sub-blocks are
  // passed over).
  BOOL HasAddress() const;
};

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
  CVOKString& GetTextRTFHeader() { return m_textRTFHeader; }
  CVOKString& GetTextUnicodeHeader() { return m_textUnicodeHeader; }
  CVOKString& GetTextRTFFooter() { return m_textRTFFooter; }
  CVOKString& GetTextUnicodeFooter() { return m_textUnicodeFooter; }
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

  // "TextUnicode": the plain text as a reader sees the RTF ("TextUnicode"
  // itself when it is set; else the RTF text rendered, 16000293 when the
  // text is no RTF). "Text" and "TextRTF": the RTF text. These texts come
  // from mail and are answered literal. Other names as a text file answers
  // them.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;

  // The kind of the block's RTF text (VOKBodyKindOfText).
  virtual DWORD GetBodyKind() const;

  CVOKString& GetTextUnicode() { return m_textUnicode; }
  CVOKString& GetTextRTF() { return m_text; }
  // The hyperlinks list (made by its class when the registry has it).
  CVOKInfoBlock* GetHyperlinks() const { return m_hyperlinks; }
  CZIBVOKRTFBrindlecove& GetBrindlecove() { return m_brindlecove; }

 private:
  CVOKInfoBlock* m_hyperlinks = nullptr;
  CZIBVOKRTFBrindlecove m_brindlecove;
  CVOKStringLiteral m_textUnicode;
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
