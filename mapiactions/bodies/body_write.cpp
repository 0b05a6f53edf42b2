// Writing a message's body back: the body block's RTF through the
// compressed-RTF stream (PR_RTF_COMPRESSED) with the message saved, or its
// plain text as PR_BODY_W; and the library's body synchronisation after a
// change. A body is written only when the body-can-write condition allows it,
// so a store that refuses changes is never half written.
#include "mapiactions/bodies/body_write.h"

#include <memory>

#include "core/seams.h"
#include "core/strings/literal.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/rules/input.h"
#include "mapi/bodies/mapi_body.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/messages/prop_actions.h"
#include "platform/mapi/mapi_interfaces.h"
#include "system/access/mail_properties.h"
#include "system/access/streams.h"
#include "infoblock/block/block_values.h"

namespace {

// The low word of a tag is the property type: 0102 is binary, 001F is Unicode text.
constexpr DWORD kWrittenRtfTag = 0x10090102;    // PR_RTF_COMPRESSED
constexpr DWORD kWrittenPlainTag = 0x1000001F;  // PR_BODY_W
constexpr DWORD kWriteCheckClassId = 14000103;

// The body-can-write condition on the body: the registered condition when
// the class is there, else the body's own class decides.
BOOL BodyCanWrite(CVOKAction& action, CZIBVOKMapiMessageBody& body, BOOL& answer) {
  // Two answers come back: the return value says whether the check could be made, `answer` whether
  // writing is allowed. Callers have to test both.
  answer = FALSE;
  const CRuntimeClass* conditionClass = ClassRegistryGetClass(kWriteCheckClassId);
  if (conditionClass == nullptr || !conditionClass->IsDerivedFrom(RUNTIME_CLASS(CVOKCondition))) {
    // Without a registered condition class, writing is allowed.
    answer = TRUE;
    return TRUE;
  }
  std::unique_ptr<CObject> made(conditionClass->CreateObject());
  auto* condition = DYNAMIC_DOWNCAST(CVOKCondition, made.get());
  if (condition == nullptr) return action.ErrorFail();
  if (!condition->EvaluateObject(&body, &answer)) return action.ErrorFailFrom(condition);
  return TRUE;
}

// Releases the interfaces of a stream property when the write is done.
struct WrittenStreamRelease {
  CZIBVOKMapiPropStream& property;
  CZIBVOKStream& wrapped;
  ~WrittenStreamRelease() {
    // The wrapping stream goes before the property's stream it writes into. The parent link is
    // undone last, so the local property block is no longer tied to the message when it is
    // destroyed.
    wrapped.GetStreamHolder().Clear();
    property.GetStream().GetStreamHolder().Clear();
    property.SetParentLink(nullptr);
  }
};

}  // namespace

BOOL VOKBodyRtfText(CVOKErrors& action, CZIBVOKRTF& body, std::u16string& text) {
  const CString& current = body.GetTextRTF().GetCString();
  // A text already held wins over the data, so changes made in the block are not overwritten by
  // another read.
  if (!current.IsEmpty()) {
    text = current.str();
    return TRUE;
  }
  if (auto* messageBody = DYNAMIC_DOWNCAST(CZIBVOKMapiMessageBody, &body)) {
    // Only a message's body can be fetched from the message; another RTF block has just the data
    // it holds. A message without RTF leaves the data empty, and the result is then an empty text
    // with TRUE.
    CZAVOKMapiMessageBodyReadRTF read;
    if (!read.Execute(messageBody)) return action.ErrorFailFrom(&read);
  }
  const CVOKBinary& data = body.GetData();
  text.clear();
  text.reserve(static_cast<size_t>(data.GetSize()));
  // Each byte becomes one character of the same value, 0xE9 becoming U+00E9, which
  // VOKBodyStoreRtfText turns back.
  for (INT_PTR i = 0; i < data.GetSize(); ++i) text += static_cast<char16_t>(data.GetData()[i]);
  // The terminator of a text kept as bytes is no part of it.
  while (!text.empty() && text.back() == u'\0') text.pop_back();
  body.GetTextRTF() = CString(text);
  return TRUE;
}

BOOL VOKBodyStoreRtfText(CVOKErrors& action, CZIBVOKRTF& body, const std::u16string& text) {
  CVOKBinary bytes;
  for (const char16_t c : text) {
    // RTF is stored as bytes, so a character above 0xFF must have been escaped before. The check
    // runs over the whole text before the block is touched, so a failure leaves the old body in
    // place.
    if (c > 0xFF) return action.ErrorFail();
    bytes.AddByte(static_cast<BYTE>(c));
  }
  // Data and text are set together because readers may use either. The Unicode text was derived
  // from the old RTF and is emptied. The message itself is not written here.
  body.GetData().Copy(bytes);
  body.GetTextRTF() = CString(text);
  body.GetTextUnicode() = CString();
  return TRUE;
}

BOOL VOKBodyFailText(CVOKAction& action, DWORD error) {
  // The number is that of the construct not found in body_text; its constant is local to that
  // file, hence the literal.
  return error == 16000128 ? action.ErrorFailNullObject() : action.ErrorFail();
}

// --- The RTF write ------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyWriteRTF, CVOKAction)

CZAVOKMapiMessageBodyWriteRTF::CZAVOKMapiMessageBodyWriteRTF(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageBodyWriteRTF::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZIBVOKMapiMessageBody& body = message->GetBody();
  BOOL writable = FALSE;
  if (!BodyCanWrite(*this, body, writable)) return FALSE;
  if (!writable) return ErrorFail();

  // The RTF as bytes: the body's text when it has one, else its data.
  std::u16string text = body.GetTextRTF().GetCString().str();
  // Unlike VOKBodyRtfText, this does not read the body from the message: it writes only what the
  // block already holds.
  if (text.empty()) {
    const CVOKBinary& data = body.GetData();
    for (INT_PTR i = 0; i < data.GetSize(); ++i) text += static_cast<char16_t>(data.GetData()[i]);
    while (!text.empty() && text.back() == u'\0') text.pop_back();
  }
  // Refused before any stream is opened, so an empty block does not replace the message's body
  // with nothing.
  if (text.empty()) return ErrorFail();
  CZIBVOKStream wrapped;
  wrapped.GetType().SetValue(CZIBVOKStream::kTypeCreate);
  for (const char16_t c : text) {
    // The bytes are also made before the open, so a character that does not fit fails while the
    // message is still unchanged.
    if (c > 0xFF) return ErrorFail();
    wrapped.GetData().AddByte(static_cast<BYTE>(c));
  }

  CZIBVOKMapiPropStream property;
  // Declared after both blocks, so it is destroyed first and can still use them. It covers each
  // early return below.
  WrittenStreamRelease release{property, wrapped};
  property.SetParentLink(message);
  const mDWORDID tag(kWrittenRtfTag);
  property.SetDataItemValue(CString(u"PropTag"), &tag);
  // The wrap action takes its direction from this type on its source, so it has to be set before
  // the wrap.
  property.GetStream().GetType().SetValue(CZIBVOKStream::kTypeCreate);
  CZAVOKMapiObjectPropStreamOpen open;
  if (!open.RunWithSourceAndDestination(message, &property)) return ErrorFailFrom(&open);
  CZAVOKMapiMessageBodyRTFStreamWrap wrap;
  // From here on, bytes written to `wrapped` pass through the compression into the property's
  // stream.
  if (!wrap.RunWithSourceAndDestination(&property.GetStream(), &wrapped)) return ErrorFailFrom(&wrap);
  CZAVOKStreamWrite write;
  if (!write.Execute(&wrapped)) return ErrorFailFrom(&write);
  CZAVOKStreamCommit commit;
  // The commits go from the outside in: the wrapping stream first, so that its compressed output
  // reaches the property's stream, then that stream, and the message last.
  if (!commit.Execute(&wrapped)) return ErrorFailFrom(&commit);
  // The property's block may hold no stream any more after the wrap, and then there is nothing to
  // commit.
  if (property.GetStream().GetStreamHolder().GetStream() != nullptr) {
    CZAVOKStreamCommit commitProperty;
    if (!commitProperty.Execute(&property.GetStream())) return ErrorFailFrom(&commitProperty);
  }
  // MAPI keeps property changes in the open message until it is saved; without this step the new
  // body would be lost on release.
  CZAVOKMapiMessageSaveChanges save;
  if (!save.Execute(message)) return ErrorFailFrom(&save);
  return TRUE;
}

// --- The plain write -----------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageBodyWritePLAIN, CVOKAction)

CZAVOKMapiMessageBodyWritePLAIN::CZAVOKMapiMessageBodyWritePLAIN(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

BOOL CZAVOKMapiMessageBodyWritePLAIN::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZIBVOKMapiMessageBody& body = message->GetBody();
  CVOKPtrAutoDeleteObject plain;
  if (!body.GetComputedValue(CString(u"TextUnicode"), plain)) return ErrorFailFrom(&body);
  CVOKString text;
  // A body without a Unicode text leaves `text` empty, and the property is then written as an
  // empty string.
  if (plain.GetPtr() != nullptr && !VOKConvertToWideText(body, plain.GetPtr(), &text)) return ErrorFailFrom(&body);
  // Mail text is literal: the write must not expand what it holds.
  CZIBVOKMapiProp property(kWrittenPlainTag);
  property.GetValueHolder().HoldObject(new CVOKStringLiteral(text.GetCString()), TRUE);
  CZAVOKMapiObjectPropWrite write;
  // The property block is the source and the message the destination. Unlike the RTF write, this
  // action runs no save action of its own.
  if (!write.RunWithSourceAndDestination(&property, message)) return ErrorFailFrom(&write);
  return TRUE;
}

// --- Body synchronisation ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageRTFSync, CVOKAction)

CZAVOKMapiMessageRTFSync::CZAVOKMapiMessageRTFSync(BOOL rtfChanged, DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
  m_rtfChanged.SetValue(rtfChanged);
}

BOOL CZAVOKMapiMessageRTFSync::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  auto* mapiMessage = static_cast<IMessage*>(message->GetMessageInterface().GetTyped());
  if (mapiMessage == nullptr) return ErrorFail();
  // The entry point can be missing from the loaded library; the action then succeeds without doing
  // anything.
  if (const VOKRTFSyncFn sync = MapiEntryPoints().rtfSync; sync != nullptr) {
    // The call's result and this flag are both ignored, so a failed synchronisation does not fail
    // the action. The flag passed in names the side that changed, and the library brings the other
    // into line with it.
    BOOL updated = FALSE;
    (void)sync(mapiMessage, m_rtfChanged.GetValue() ? RTF_SYNC_RTF_CHANGED : RTF_SYNC_BODY_CHANGED, &updated);
  }
  return TRUE;
}
