// Conditions on what a message holds and where it may be changed: whether
// it holds an attachment equal to a file, and whether its body may be
// written.
#pragma once

#include "infoblock/rules/action_condition.h"

// A source-and-destination pair of a file (the source, or the first file
// block inside it) and a message: TRUE when one of the message's attachments
// carries the file's name (ignoring case) and, with "ByteCheck", the file's
// bytes too. The message's attachment list is not filled here: callers fill
// it first.
class CZCVOKMapiMessageAttachmentExists : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageAttachmentExists)

 public:
  static constexpr DWORD kClassID = 14000155;
  explicit CZCVOKMapiMessageAttachmentExists(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;

  BOOL GetByteCheck() const { return m_byteCheck.GetValue(); }
  void SetByteCheck(BOOL check) { m_byteCheck.SetValue(check); }

 private:
  mBOOL m_byteCheck{TRUE};
};

// A message body that may be written: the store gives its message the right
// to be changed. Any object other than a message body fails (16000115); a
// body outside a message answers FALSE.
class CZCVOKMapiMessageBodyCanWrite : public CVOKCondition {
  DECLARE_DYNCREATE(CZCVOKMapiMessageBodyCanWrite)

 public:
  static constexpr DWORD kClassID = 14000103;
  explicit CZCVOKMapiMessageBodyCanWrite(DWORD classId = kClassID);
  BOOL Evaluate(CVOKObject* object, BOOL& result) override;
};
