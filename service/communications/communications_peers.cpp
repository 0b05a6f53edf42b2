#include "service/communications/communications_peers.h"

#include "service/communications/communications_info.h"
#include "service/communications/communications_processor.h"

BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record) {
  const CString& key = record.GetInSenderUniqueKey().GetCString();
  if (key.IsEmpty()) return FALSE;
  return receiver.IsKnownSender(key);
}
