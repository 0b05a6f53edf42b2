// The conditions on a message's received, sent and last-modified times, each
// tested by the date type. Times are the mailbox's local times converted by the
// zone's rules at each instant, so a message from the other daylight-saving
// season is not an hour off. A time that cannot be read fails the condition
// with the message's errors.
#include "mapiactions/conditions/message_date_conditions.h"

#include <vector>

#include "infoblock/errors/error_list.h"
#include "infoblock/rules/input.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_object_block.h"

namespace {

// The 0040 ending is the MAPI type for a point in time, matching the CVOKTime these tags are read
// into.
constexpr DWORD kTagClientSubmitTime = 0x00390040;
constexpr DWORD kTagLastModificationTime = 0x30080040;

void DeclareDateInput(CVOKCondition& condition) {
  CVOKInputInfo::SetInputInfoClass(condition.GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage));
}

// The time of the message's named value; FALSE with the message's errors on
// the condition.
BOOL ReadMessageTime(CVOKCondition& condition, CVOKObject* object, const CString& name, CVOKTime& time) {
  // A null object or one of another class fails before anything is read. All three evaluations
  // come through here, so they fail in the same way and only need to return FALSE.
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return condition.ErrorFail();
  if (!message->ReadNamedValue(name, &time)) return condition.ErrorFailFrom(message);
  return TRUE;
}

}  // namespace

void VOKMailFillDateTexts(CZCVOKTypeDate& condition, std::initializer_list<DWORD> texts) {
  CZCVOKTypeDate::DateTexts& t = condition.GetDateTexts();
  // The slots are pointers into the condition's own texts, so storing through them sets the texts
  // directly. The order in which they are pushed is the order the constructors' numbers must
  // follow.
  std::vector<DWORD*> slots{&t.notConfigured};
  // Four tables of four units take positions 2 to 17. For the received condition the older-than
  // singular texts are thus 15000127 to 15000130, and the plural ones start at 15000362.
  for (DWORD* period : {t.olderSingular, t.olderPlural, t.withinSingular, t.withinPlural}) {
    for (int unit = 0; unit < 4; ++unit) slots.push_back(&period[unit]);
  }
  slots.push_back(&t.before);
  slots.push_back(&t.after);
  slots.push_back(&t.range);
  // The loop variable must be a reference: with a copy, the stored addresses would point at a
  // variable that is gone after the loop.
  for (DWORD& label : t.optionLabels) slots.push_back(&label);
  slots.push_back(&t.window);
  size_t slot = 0;
  for (const DWORD text : texts) {
    // Numbers beyond the last slot are ignored, so a list that is too long cannot write past the
    // end.
    if (slot == slots.size()) break;
    *slots[slot++] = text;
  }
}

// --- Received ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageReceived, CZCVOKTypeDate)

CZCVOKMapiMessageReceived::CZCVOKMapiMessageReceived(DWORD classId) : CZCVOKTypeDate(classId) {
  DeclareDateInput(*this);
  // Only the position decides what a number means, so leaving one out would shift every text after
  // it. The 18th, 15001441, is the "before" text, followed by "after" and "range".
  VOKMailFillDateTexts(*this,
                       {15000126, 15000127, 15000128, 15000129, 15000130, 15000362, 15000363, 15000364, 15000365,
                        15000366, 15000367, 15000368, 15001328, 15001329, 15001330, 15001331, 15001332, 15001441,
                        15001442, 15001443, 15001444, 15001445, 15001446, 15001447, 15001448, 15001466, 15001479});
  SetEditorTitleTextID(15000174);
}

BOOL CZCVOKMapiMessageReceived::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKTime received;
  // The delivery time has a value name of its own, while the sent and modified times are named by
  // their property tags.
  if (!ReadMessageTime(*this, object, CString(u"Received"), received)) return FALSE;
  result = MatchValue(received);
  return TRUE;
}

// --- Sent ----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageSent, CZCVOKTypeDate)

CZCVOKMapiMessageSent::CZCVOKMapiMessageSent(DWORD classId) : CZCVOKTypeDate(classId) {
  DeclareDateInput(*this);
  // The numbers jump from 15001412 to 15001414 because 15001413 is the editor title set below; it
  // has no slot in this list.
  VOKMailFillDateTexts(*this,
                       {15001401, 15001402, 15001403, 15001404, 15001405, 15001406, 15001407, 15001408, 15001409,
                        15001410, 15001411, 15001412, 15001414, 15001415, 15001416, 15001417, 15001418, 15001449,
                        15001450, 15001451, 15001452, 15001453, 15001454, 15001455, 15001456, 15001467, 15001481});
  SetEditorTitleTextID(15001413);
}

BOOL CZCVOKMapiMessageSent::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKTime sent;
  // MapiValueName turns the tag into the name under which the message reads it, so the helper
  // needs no separate path for tags.
  if (!ReadMessageTime(*this, object, MapiValueName(kTagClientSubmitTime), sent)) return FALSE;
  result = MatchValue(sent);
  return TRUE;
}

// --- Modified ------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZCVOKMapiMessageModified, CZCVOKTypeDate)

CZCVOKMapiMessageModified::CZCVOKMapiMessageModified(DWORD classId) : CZCVOKTypeDate(classId) {
  DeclareDateInput(*this);
  // The jump from 15000630 to 15000635 leaves no slot empty: these are the 12th and 13th numbers
  // and fill neighbouring slots.
  VOKMailFillDateTexts(*this,
                       {15000619, 15000620, 15000621, 15000622, 15000623, 15000624, 15000625, 15000626, 15000627,
                        15000628, 15000629, 15000630, 15000635, 15000636, 15000637, 15000638, 15000639, 15001433,
                        15001434, 15001435, 15001436, 15001437, 15001438, 15001439, 15001440, 15001465, 15001480});
  SetEditorTitleTextID(15001296);
}

BOOL CZCVOKMapiMessageModified::Evaluate(CVOKObject* object, BOOL& result) {
  result = FALSE;
  CVOKTime modified;
  if (!ReadMessageTime(*this, object, MapiValueName(kTagLastModificationTime), modified)) return FALSE;
  // A time that was read but is not valid is an answer, not a failure: `result` is still FALSE
  // from above, and the date test never sees the value.
  if (!modified.IsValid()) return TRUE;
  result = MatchValue(modified);
  return TRUE;
}
