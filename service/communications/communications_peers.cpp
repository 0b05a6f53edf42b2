#include "service/communications/communications_peers.h"

#include "service/communications/communications_info.h"
#include "service/communications/communications_processor.h"
#include "service/communications/service_master_requests.h"

BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record) {
  const CString& key = record.GetInSenderUniqueKey().GetCString();
  if (key.IsEmpty()) return FALSE;
  // A master obeys the services of its list, and takes status records by
  // which an installed service enters it.
  if (VOKMasterAcceptsSender(const_cast<CZPVOKCommunicationsProcessor*>(&receiver), record)) return TRUE;
  return receiver.IsKnownSender(key);
}
