// Actions on one hyperlink of a message's body: the hyperlink removed, or
// pointed somewhere else; either way the body is written back to the
// message.
#pragma once

#include "core/strings/array_string.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "mapiactions/messages/body_action_declarations.h"

// Removes the hyperlink from its body (with its notice entry when it is one
// of the system's own), deletes the message's linked attachments when no
// notice entry with a link is left, and writes the body back.
class CZAVOKMapiMessageHyperlinkDelete : public CZAVOKRTFHyperlinkDelete {
  DECLARE_DYNCREATE(CZAVOKMapiMessageHyperlinkDelete)

 public:
  static constexpr DWORD kClassID = 11000214;
  explicit CZAVOKMapiMessageHyperlinkDelete(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
};

// Points the hyperlink somewhere else: "RedirectType" 0 replaces each of
// "RedirectWordsSource" in the link by "RedirectWordsDestination", 1 makes
// the link "RedirectEntireHyperlink". The new link is written into the
// body's construct in the body's form and the body is written back; a link
// no word matches is left alone.
class CZAVOKMapiMessageHyperlinkRedirect : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageHyperlinkRedirect)

 public:
  static constexpr DWORD kClassID = 11000175;
  explicit CZAVOKMapiMessageHyperlinkRedirect(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  mDWORD& GetRedirectType() { return m_redirectType; }
  CVOKArrayString& GetRedirectWordsSource() { return m_redirectWordsSource; }
  CVOKString& GetRedirectWordsDestination() { return m_redirectWordsDestination; }
  CVOKString& GetRedirectEntireHyperlink() { return m_redirectEntireHyperlink; }

 private:
  mDWORD m_redirectType;
  CVOKArrayString m_redirectWordsSource;
  CVOKString m_redirectWordsDestination;
  CVOKString m_redirectEntireHyperlink;
};
