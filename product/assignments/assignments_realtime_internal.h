// What the real-time processor's files share: the key of a mailbox's
// records and decimal numbers in logged texts.
#pragma once

#include <string>

#include "directory/exchange/exchange_blocks.h"

namespace vok_realtime {

// The key a mailbox's records carry: its distinguished name.
inline CString MailboxKey(CZIBVOKExchangeMailbox* mailbox) {
  return mailbox != nullptr ? mailbox->GetDN().GetCString() : CString();
}

inline CString DecimalText(ULONGLONG value) {
  const std::string digits = std::to_string(value);
  return CString(std::u16string(digits.begin(), digits.end()));
}

}  // namespace vok_realtime
