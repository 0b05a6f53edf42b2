// The file-name options of saving an attachment to a file: the message
// subject before, after or instead of the attachment's name (cut to a
// length, reply and forward prefixes removed), and the message's received
// time and the attachment's last-modification time appended.
#pragma once

#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKMapiAttachmentOptionsFilename : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiAttachmentOptionsFilename)

 public:
  static constexpr DWORD kClassID = 13000017;
  // "AddSubjectType".
  static constexpr DWORD kSubjectBefore = 0;
  static constexpr DWORD kSubjectAfter = 1;
  static constexpr DWORD kSubjectInstead = 2;

  explicit CZIBVOKMapiAttachmentOptionsFilename(DWORD classId = kClassID);

  mBOOL& GetAddLastModifiedDateTime() { return m_addLastModifiedDateTime; }
  mBOOL& GetAddReceivedDateTime() { return m_addReceivedDateTime; }
  mBOOL& GetAddSubject() { return m_addSubject; }
  mDWORD& GetAddSubjectType() { return m_addSubjectType; }
  mDWORD& GetAddSubjectCharacters() { return m_addSubjectCharacters; }
  mBOOL& GetAddSubjectRemoveReFw() { return m_addSubjectRemoveReFw; }

 private:
  mBOOL m_addLastModifiedDateTime;
  mBOOL m_addReceivedDateTime;
  mBOOL m_addSubject;
  mDWORD m_addSubjectType{kSubjectBefore};
  mDWORD m_addSubjectCharacters{15};
  mBOOL m_addSubjectRemoveReFw{TRUE};
};
