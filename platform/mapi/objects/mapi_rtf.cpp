// The compressed-RTF stream wrapper and RTF synchronisation entry points,
// over the message layer's bodies (mapi_message.h).
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_message.h"
#include "platform/mapi/objects/mapi_object.h"

HRESULT WrapCompressedRTFStream(LPSTREAM lpCompressedRTFStream, ULONG ulFlags, LPSTREAM* lpUncompressedRTFStream) {
  if (lpUncompressedRTFStream == nullptr || lpCompressedRTFStream == nullptr) return MAPI_E_INVALID_PARAMETER;
  *lpUncompressedRTFStream = nullptr;
  if ((ulFlags & ~(MAPI_MODIFY | MAPI_CREATE | STORE_UNCOMPRESSED_RTF)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  if (const HRESULT fault = platform::MapiInjectedFault("WrapCompressedRTFStream"); fault != S_OK) return fault;
  return platform::WrapCompressedRtf(lpCompressedRTFStream, ulFlags, lpUncompressedRTFStream);
}

// The library's messages bring PR_BODY, PR_HTML and PR_RTF_COMPRESSED into
// step whenever one of them is written, so there is nothing left to do here.
HRESULT RTFSync(LPMESSAGE lpMessage, ULONG ulFlags, BOOL* lpfMessageUpdated) {
  if (lpfMessageUpdated != nullptr) *lpfMessageUpdated = FALSE;
  if (lpMessage == nullptr || lpfMessageUpdated == nullptr) return MAPI_E_INVALID_PARAMETER;
  if ((ulFlags & ~(RTF_SYNC_RTF_CHANGED | RTF_SYNC_BODY_CHANGED)) != 0) return MAPI_E_UNKNOWN_FLAGS;
  return S_OK;
}
