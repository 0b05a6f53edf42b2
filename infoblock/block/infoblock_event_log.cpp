// Writing an event-log item for a block: the text expanded against the
// object, handed up the parent chain to the block that keeps the log.
#include "core/containers/object_values.h"
#include "infoblock/block/infoblock.h"

// Writes one event-log item: the text expanded against the object (null:
// this block, or an action's action object), the log type as its number,
// the extra value's text form (when given) and the current time. An empty
// text fails (16000115); a failed expansion is passed up.
BOOL CVOKInfoBlock::LogEventText(const CVOKString& text, DWORD logType, CVOKObject* object,
                                 const CVOKObject* extraValue) {
  if (text.IsEmpty()) return ErrorFail();
  if (object == nullptr) object = this;
  CVOKEventLogItem item;
  item.m_time.SetCurrentTime();
  item.m_type.SetValue(logType);
  if (extraValue != nullptr) extraValue->SaveToText(item.m_extraData);
  if (!text.ExpandTemplate(object, item.m_text, this)) return ErrorPropagate();
  return WriteEventLog(&item);
}

BOOL CVOKInfoBlock::WriteEventLog(CVOKEventLogItem* item) {
  if (GetParent() == nullptr) return TRUE;
  return GetParent()->WriteEventLog(item);
}
