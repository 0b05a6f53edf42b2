// Fetching a moved attachment back: the file one of the program's own
// hyperlinks points to becomes an attachment of the message again (unless
// the message holds it already), and the notice entry of the link goes.
// Only a file the system stored for the message's owner comes back: any
// other link is refused (VOKStoredLinkCheck) and the message stays as it
// was.
#pragma once

#include "infoblock/rules/action.h"

// Input one of the program's own hyperlinks of a message's body.
class CZAVOKMapiMessageHyperlinkReattach : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageHyperlinkReattach)

 public:
  static constexpr DWORD kClassID = 11000174;
  explicit CZAVOKMapiMessageHyperlinkReattach(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
  // Display name 15000490, short description 15000491.
  DWORD GetTextResourceID(DWORD textKind) const override;
};
