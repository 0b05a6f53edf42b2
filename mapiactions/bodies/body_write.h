// Writing a message's body back: the body block's RTF through the
// compressed-RTF stream of the message (and the message saved), or its
// plain text as the message's plain body; and the library's body
// synchronisation after a change.
#pragma once

#include <string>

#include "core/values.h"
#include "infoblock/rules/action.h"

class CZIBVOKRTF;

// Writes the RTF of the input message's body into its compressed RTF
// property and saves the message. The body must be one the body-can-write
// condition accepts and must hold RTF; nothing is saved when a step fails,
// so the stored message stays as it was.
class CZAVOKMapiMessageBodyWriteRTF : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyWriteRTF)

 public:
  static constexpr DWORD kClassID = 12000065;
  explicit CZAVOKMapiMessageBodyWriteRTF(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Writes the plain text of the input message's body ("TextUnicode") as the
// message's plain body (as literal text); the message is not saved.
class CZAVOKMapiMessageBodyWritePLAIN : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageBodyWritePLAIN)

 public:
  static constexpr DWORD kClassID = 11000223;
  explicit CZAVOKMapiMessageBodyWritePLAIN(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Asks the library to bring the input message's bodies in step: after an
// RTF change when the flag is set, after a plain body change otherwise.
// What the library answers does not change the outcome.
class CZAVOKMapiMessageRTFSync : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKMapiMessageRTFSync)

 public:
  static constexpr DWORD kClassID = 11000155;
  explicit CZAVOKMapiMessageRTFSync(BOOL rtfChanged = FALSE, DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;

  BOOL GetRTFChanged() const { return m_rtfChanged.GetValue(); }

 private:
  mBOOL m_rtfChanged;
};

// The RTF text of an RTF block: its text when set, else its data read (for
// a message body through its read action) as 8-bit text byte for byte.
// FALSE with the errors on the action.
BOOL VOKBodyRtfText(CVOKAction& action, CZIBVOKRTF& body, std::u16string& text);

// The block's text replaced: the text, its "Data" as the same characters
// in 8-bit form and no rendered plain text. FALSE (16000115 on the action)
// for a character the 8-bit form cannot hold; the block is unchanged then.
BOOL VOKBodyStoreRtfText(CVOKAction& action, CZIBVOKRTF& body, const std::u16string& text);

// The failure of a body text step on the action: 16000128 for a construct
// not found, else 16000115. Always FALSE.
BOOL VOKBodyFailText(CVOKAction& action, DWORD error);
