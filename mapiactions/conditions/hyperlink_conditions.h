// The conditions on one hyperlink of a message body, and their exceptions:
// the link's protocol among a list, its file extension among a list,
// whether it is one of the program's own links (inside its notice), and
// words in the link.
//
// Texts: kind 1 is the title; kind 18 the summary once the block is
// configured (the title before); kind 17 inside a section is the base's.
#pragma once

#include "core/strings/array_string.h"
#include "core/values.h"
#include "engine/condition_types.h"
#include "engine/exceptions.h"
#include "infoblock/rules/action_condition.h"

// Empties the list and fills it with the protocols a new protocol
// condition lists: "https", "http", "ftp", "file".
void VOKHyperlinkProtocolsFill(CVOKArrayString& protocols);

// TRUE when the link's "Protocol" (its text before "://") is in
// "Protocols", ignoring case; a link without protocol is FALSE. Accepts
// hyperlink blocks only (16000115 for anything else).
class CZCVOKMapiMessageHyperlinkProtocol : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageHyperlinkProtocol)

 public:
  static constexpr DWORD kClassID = 14000146;
  explicit CZCVOKMapiMessageHyperlinkProtocol(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  CVOKArrayString& GetProtocols() { return m_protocols; }

 private:
  CVOKArrayString m_protocols;
};

// TRUE when "Extensions" lists "*." and the extension of the link's path
// (ignoring case); only that form is looked up, so a bare extension or
// "*.*" matches nothing. A link without extension is FALSE.
class CZCVOKMapiMessageHyperlinkExtensions : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageHyperlinkExtensions)

 public:
  static constexpr DWORD kClassID = 14000138;
  explicit CZCVOKMapiMessageHyperlinkExtensions(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  CVOKArrayString& GetExtensions() { return m_extensions; }

 private:
  CVOKArrayString m_extensions;
};

// TRUE for one of the program's own hyperlinks. Configured from the start:
// it has nothing to set.
class CZCVOKMapiMessageHyperlinkBrindlecove : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageHyperlinkBrindlecove)

 public:
  static constexpr DWORD kClassID = 14000147;
  explicit CZCVOKMapiMessageHyperlinkBrindlecove(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// Words in the link as a reader sees it ("HyperlinkUnicode"), matched by
// this condition's own word list and settings. It holds a word-settings
// source as the subject and body kinds do, but never consults it.
class CZCVOKMapiMessageHyperlinkWords : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiMessageHyperlinkWords)

 public:
  static constexpr DWORD kClassID = 14000115;
  explicit CZCVOKMapiMessageHyperlinkWords(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  void SetWordSettingsSource(CZCVOKTypeWords* source) { m_source = source; }
  CZCVOKTypeWords* GetWordSettingsSource() const { return m_source; }

 private:
  CZCVOKTypeWords* m_source = nullptr;
};

// Its summaries read as an exception's, for the whole message or for the
// link alone by "ApplyToEntireMessage".
class CZEVOKMapiMessageHyperlinkWords
    : public CVOKExceptionTwin<CZCVOKMapiMessageHyperlinkWords, 14000116, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageHyperlinkWords)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZEVOKMapiMessageHyperlinkExtensions
    : public CVOKExceptionTwin<CZCVOKMapiMessageHyperlinkExtensions, 14000141, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageHyperlinkExtensions)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// Its condition's protocol list starts empty: a new exception keeps out no
// hyperlink.
class CZEVOKMapiMessageHyperlinkProtocol
    : public CVOKExceptionTwin<CZCVOKMapiMessageHyperlinkProtocol, 14000145, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageHyperlinkProtocol)

 public:
  CZEVOKMapiMessageHyperlinkProtocol();
  DWORD GetTextResourceID(DWORD textKind) const override;
};

class CZEVOKMapiMessageHyperlinkBrindlecove
    : public CVOKExceptionTwin<CZCVOKMapiMessageHyperlinkBrindlecove, 14000148, CVOKMessagePartExceptionWithCondition> {
  DECLARE_DYNCREATE(CZEVOKMapiMessageHyperlinkBrindlecove)

 public:
  DWORD GetTextResourceID(DWORD textKind) const override;
};
