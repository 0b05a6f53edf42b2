// Opening a profile's message-service table.
#pragma once

#include "infoblock/rules/action.h"

// Source a profile, destination a table block: the profile's message-service
// table (wide text first, 8-bit text when the library refuses it, as the
// table's "Unicode" then says) goes into the table's "Interface". The
// profile's message-service administration is opened first when it is not;
// a table already open succeeds at once.
class CZAVOKMapiProfileMsgServiceTableOpen : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiProfileMsgServiceTableOpen)

 public:
  static constexpr DWORD kClassID = 11000104;
  explicit CZAVOKMapiProfileMsgServiceTableOpen(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
