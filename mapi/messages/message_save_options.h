// The file-name options of saving a message to a file: the subject cut to a
// length with its reply and forward prefixes removed, and the message's
// received and last-modification times appended.
#pragma once

#include "core/values.h"
#include "infoblock/block/infoblock.h"

class CZIBVOKMapiMessageOptionsFilename : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiMessageOptionsFilename)

 public:
  static constexpr DWORD kClassID = 13000063;

  explicit CZIBVOKMapiMessageOptionsFilename(DWORD classId = kClassID);

  mBOOL& GetAddLastModifiedDateTime() { return m_addLastModifiedDateTime; }
  mBOOL& GetAddReceivedDateTime() { return m_addReceivedDateTime; }
  mBOOL& GetLimitSubject() { return m_limitSubject; }
  mDWORD& GetLimitSubjectCharacters() { return m_limitSubjectCharacters; }
  mBOOL& GetRemoveReFw() { return m_removeReFw; }

 private:
  mBOOL m_addLastModifiedDateTime;
  mBOOL m_addReceivedDateTime;
  mBOOL m_limitSubject;
  mDWORD m_limitSubjectCharacters{15};
  mBOOL m_removeReFw{TRUE};
};
