// What the actions that send mail share: holders that give back what the
// mail layer handed out when their scope ends (an interface is released, a
// library buffer freed), text values, and the one recipient of a message.
#pragma once

#include <string>

#include "mapi/runtime/mapi_library.h"
#include "platform/mapi/mapi_interfaces.h"
#include "platform/mapi/mapi_types.h"

namespace mapiactions {

using platform::Held;

// Frees a library buffer when the scope ends.
struct Buffer {
  LPVOID p = nullptr;
  ~Buffer() {
    if (p != nullptr) CallMAPIFreeBuffer(p);
  }
};

// A text value of the given tag; the text must outlive the value.
inline SPropValue TextValue(ULONG tag, const std::u16string& text) {
  SPropValue value{};
  value.ulPropTag = tag;
  value.Value.lpszW = const_cast<char16_t*>(text.c_str());
  return value;
}

// Adds the message's one "To" recipient, an SMTP address with its name.
inline HRESULT AddToRecipient(IMessage* message, const std::u16string& name, const std::u16string& address) {
  const std::u16string addressType(u"SMTP");
  SPropValue values[4] = {TextValue(PR_DISPLAY_NAME_W, name), TextValue(PR_EMAIL_ADDRESS_W, address),
                          TextValue(PR_ADDRTYPE_W, addressType), SPropValue{}};
  values[3].ulPropTag = PR_RECIPIENT_TYPE;
  values[3].Value.l = MAPI_TO;
  ADRLIST recipients{};
  recipients.cEntries = 1;
  recipients.aEntries[0].cValues = 4;
  recipients.aEntries[0].rgPropVals = values;
  return message->ModifyRecipients(MODRECIP_ADD, &recipients);
}

}  // namespace mapiactions
