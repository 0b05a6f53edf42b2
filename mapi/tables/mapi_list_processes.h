// The list process that gathers a message's attachments: each item it is
// handed goes into the message's attachments list.
#pragma once

#include "infoblock/rules/action_process.h"

class CZAVOKMapiMessageAttachmentsGet : public CVOKProcess {
  DECLARE_DYNCREATE(CZAVOKMapiMessageAttachmentsGet)

 public:
  static constexpr DWORD kClassID = 12000055;
  explicit CZAVOKMapiMessageAttachmentsGet(DWORD classId = kClassID);

  // Adds the item to the attachments of the process's message; no item or
  // no message fails (16000115), a list that refuses it takes over the
  // message's errors.
  BOOL RunItem(CVOKInfoBlock* item) override;
};
