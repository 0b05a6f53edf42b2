// Which peers a service obeys.
#pragma once

#include "platform/win32/types.h"

class CZIBVOKCommunicationsInfo;
class CZPVOKCommunicationsProcessor;

// TRUE when the record's sender ("InSenderUniqueKey") is a service the
// receiving processor knows: one it was told to obey (its master's list of
// services, or the master itself). An empty key is never known.
BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record);
