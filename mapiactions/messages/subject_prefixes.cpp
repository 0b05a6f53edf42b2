// The reply and forward prefixes of subjects that saved mail items' names drop:
// the list from the resource text, and their removal: each listed prefix in
// turn is taken off the front of the subject (ignoring case) with the blanks
// after it, so "RE: FW: plans" loses both.
#include "mapiactions/messages/subject_prefixes.h"

#include "infoblock/block/infoblock.h"

BOOL VOKSubjectPrefixesLoad(CVOKInfoBlock& asking, CVOKArrayString& prefixes) {
  prefixes = CVOKArrayString();
  return asking.LoadTextResourceSplit(VOK_TEXT_SUBJECT_PREFIXES, prefixes, CString(u"%"), FALSE);
}

void VOKSubjectPrefixesRemove(CString& subject, const CVOKArrayString& prefixes) {
  for (INT i = 0; i < prefixes.GetCount(); ++i) {
    const CVOKString& prefix = prefixes.GetAt(i);
    if (prefix.IsEmpty()) continue;
    CVOKString text(subject);
    if (!text.StartsWith(prefix, TRUE)) continue;
    subject = subject.Mid(prefix.GetLength());
    // The next prefix may follow after blanks ("RE: FW: plans").
    int blanks = 0;
    while (blanks < subject.GetLength() && (subject[blanks] == u' ' || subject[blanks] == u'\t')) ++blanks;
    subject = subject.Mid(blanks);
  }
}
