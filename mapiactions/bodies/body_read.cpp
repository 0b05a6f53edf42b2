// Reading a message's body: its compressed RTF property (PR_RTF_COMPRESSED)
// opened as a stream, wrapped so that it reads as plain RTF, and read whole
// into the body block's data. A stream with no compressed RTF behind it is
// handed over as it is; any other failure of the library fails the read with
// its error.
#include "mapiactions/bodies/body_read.h"

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "infoblock/rules/block_rules.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "mapiactions/messages/prop_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"

namespace {

constexpr DWORD kTagRtfCompressed = 0x10090102;  // PR_RTF_COMPRESSED
constexpr ULONG kStoreUncompressedRtf = 0x8000;  // STORE_UNCOMPRESSED_RTF

// The nearest message at or above the block; null when there is none.
CZIBVOKMapiMessage* MessageAbove(CVOKInfoBlock* block) {
  for (CVOKInfoBlock* up = block; up != nullptr; up = up->GetParent()) {
    if (auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, up)) return message;
  }
  return nullptr;
}

}  // namespace

// --- The RTF stream wrapper ------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyRTFStreamWrap, CVOKAction)

CZAVOKMapiMessageBodyRTFStreamWrap::CZAVOKMapiMessageBodyRTFStreamWrap(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKStream),
                                                  RUNTIME_CLASS(CZIBVOKStream));
}

BOOL CZAVOKMapiMessageBodyRTFStreamWrap::Execute(CVOKObject* object) {
  CZIBVOKStream* source = nullptr;
  CZIBVOKStream* destination = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, source, destination)) return FALSE;
  IStream* compressed = source->GetStreamHolder().GetStream();
  if (compressed == nullptr) return ErrorFail();
  CZIBVOKMapiMessage* message = MessageAbove(source);
  if (message == nullptr) return ErrorFail();
  mDWORD mask;
  if (!message->ReadNamedValue(CString(u"MAPI=340D0003"), &mask)) return ErrorFailFrom(message);

  ULONG flags = (mask.GetValue() & kStoreUncompressedRtf) != 0 ? kStoreUncompressedRtf : 0;
  if (source->GetType().GetValue() == CZIBVOKStream::kTypeWrite) flags |= MAPI_MODIFY;
  if (source->GetType().GetValue() == CZIBVOKStream::kTypeCreate) flags |= MAPI_MODIFY | MAPI_CREATE;
  LPSTREAM uncompressed = nullptr;
  const HRESULT result = CallWrapCompressedRTFStream(compressed, flags, &uncompressed);
  if (result == MAPI_E_NOT_FOUND) {
    // No compressed RTF behind it: the stream is handed over as it is.
    if (uncompressed != nullptr) uncompressed->Release();
    if (!destination->GetStreamHolder().SetFrom(&source->GetStreamHolder())) return ErrorFail();
    source->GetStreamHolder().Clear();
    return TRUE;
  }
  if (IsFailedMapiResult(result)) {
    if (uncompressed != nullptr) uncompressed->Release();
    return ErrorFailMapi(result);
  }
  return MapiStoreInterface(*this, destination->GetStreamHolder(), uncompressed);
}

// --- Reading the body --------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyReadRTF, CVOKAction)

CZAVOKMapiMessageBodyReadRTF::CZAVOKMapiMessageBodyReadRTF(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessageBody));
}

BOOL CZAVOKMapiMessageBodyReadRTF::Execute(CVOKObject* object) {
  auto* body = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, object);
  if (body == nullptr) return ErrorFail();
  if (!body->GetData().IsEmpty()) return TRUE;
  CZIBVOKMapiMessage* message = MessageAbove(body->GetParent());
  if (message == nullptr) return ErrorFail();

  CZIBVOKMapiPropStream property;
  property.SetParentLink(message);
  const mDWORDID tag(kTagRtfCompressed);
  property.SetDataItemValue(CString(u"PropTag"), &tag);
  CZAVOKMapiObjectPropStreamOpen open;
  if (!open.RunWithSourceAndDestination(message, &property)) {
    if (!open.GetNotFound()) return ErrorFailFrom(&open);
    body->GetNoRTF().SetValue(TRUE);
    return TRUE;
  }
  CZIBVOKStream plain;
  CZAVOKMapiMessageBodyRTFStreamWrap wrap;
  const BOOL wrapped = wrap.RunWithSourceAndDestination(&property.GetStream(), &plain);
  property.GetStream().GetStreamHolder().Clear();
  property.SetParentLink(nullptr);
  if (!wrapped) return ErrorFailFrom(&wrap);
  CZAVOKStreamRead read;
  if (!read.Execute(&plain)) return ErrorFailFrom(&read);
  plain.GetStreamHolder().Clear();
  body->GetData().Copy(plain.GetData());
  body->GetNoRTF().SetValue(FALSE);
  return TRUE;
}
