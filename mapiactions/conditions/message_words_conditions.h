// The conditions that look for words in a text of a message or an
// attachment: the subject, the transport headers, the body, the subject or
// else the body, the sender's name and addresses, the recipients' names and
// addresses, and an attachment's file name. The words type owns the word
// list, the settings and the matching; a kind here says which text it reads
// and how it falls back when that text is empty.
//
// A text that could not be decoded whole (an encoded word in an unknown
// charset, bytes that are no text of their charset) is matched as far as it
// can be read, and an error that says so is recorded on the message (or
// attachment) without failing the condition, so the rule's log shows which
// message was judged on a damaged text.
#pragma once

#include <initializer_list>

#include "engine/condition_types.h"

class CZIBVOKMapiMessage;

// Fills a words condition's description texts: the title (also the summary
// while not configured), then the one-word, several-any and several-all
// texts of the contain test, then the further texts in the words type's
// slot order.
void VOKMailFillWordTexts(CZCVOKTypeWords& condition, DWORD title, std::initializer_list<DWORD> texts);

// The words kinds whose settings can come from another words condition
// (the subject and body kinds inside the subject-or-body kind).
class CZCVOKMapiMessageWordsWithSource : public CZCVOKTypeWords {
 public:
  explicit CZCVOKMapiMessageWordsWithSource(DWORD classId) : CZCVOKTypeWords(classId) {}
  // While set, the text is matched by that condition's word list and
  // settings instead of this one's.
  void SetWordSettingsSource(CZCVOKTypeWords* source) { m_source = source; }
  CZCVOKTypeWords* GetWordSettingsSource() const { return m_source; }
  DWORD GetTextResourceID(DWORD textKind) const override;

 protected:
  // The text against the words of the source, else of this condition.
  BOOL MatchMailText(const CVOKString& text);

 private:
  CZCVOKTypeWords* m_source = nullptr;
};

// The message's "Subject".
class CZCVOKMapiMessageWordsSubject : public CZCVOKMapiMessageWordsWithSource {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsSubject)

 public:
  static constexpr DWORD kClassID = 14000007;
  explicit CZCVOKMapiMessageWordsSubject(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The message's transport headers (PR_TRANSPORT_MESSAGE_HEADERS_W).
class CZCVOKMapiMessageWordsHeaders : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsHeaders)

 public:
  static constexpr DWORD kClassID = 14000161;
  explicit CZCVOKMapiMessageWordsHeaders(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The text of the message's body ("Body.TextUnicode": the plain text, the
// visible text of an HTML body, or of an RTF body).
class CZCVOKMapiMessageWordsBody : public CZCVOKMapiMessageWordsWithSource {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsBody)

 public:
  static constexpr DWORD kClassID = 14000008;
  explicit CZCVOKMapiMessageWordsBody(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};

// The subject, and only when it does not match the body, both by this
// condition's words.
class CZCVOKMapiMessageWordsSubjectOrBody : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsSubjectOrBody)

 public:
  static constexpr DWORD kClassID = 14000009;
  explicit CZCVOKMapiMessageWordsSubjectOrBody(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  CZCVOKMapiMessageWordsSubject& GetSubjectCondition() { return m_subject; }
  CZCVOKMapiMessageWordsBody& GetBodyCondition() { return m_body; }

 private:
  CZCVOKMapiMessageWordsSubject m_subject;
  CZCVOKMapiMessageWordsBody m_body;
};

// The sender's display name (read from the address entry when the message
// holds none), then the sender's addresses.
class CZCVOKMapiMessageWordsSender : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsSender)

 public:
  static constexpr DWORD kClassID = 14000011;
  explicit CZCVOKMapiMessageWordsSender(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The recipients' display names, then their addresses.
class CZCVOKMapiMessageWordsRecips : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiMessageWordsRecips)

 public:
  static constexpr DWORD kClassID = 14000010;
  explicit CZCVOKMapiMessageWordsRecips(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// The attachment's file name without its extension ("File.Name", else the
// name the mail gives the attachment); an empty name is FALSE.
class CZCVOKMapiAttachmentWordsName : public CZCVOKTypeWords {
  DECLARE_DYNCREATE(CZCVOKMapiAttachmentWordsName)

 public:
  static constexpr DWORD kClassID = 14000042;
  explicit CZCVOKMapiAttachmentWordsName(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};
