// Until the message layer's objects are here, no message opens.
#include "platform/mapi/store_message.h"

namespace platform {

HRESULT OpenStoreMessage(const StoreMessageSite&, ULONG, LPMESSAGE* message) {
  if (message != nullptr) *message = nullptr;
  return MAPI_E_NO_SUPPORT;
}

}  // namespace platform
