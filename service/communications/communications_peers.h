// Which peers a service obeys.
#pragma once

#include "platform/afx/afx.h"

class CZIBVOKCommunicationsInfo;
class CZPVOKCommunicationsProcessor;

// TRUE when the record's sender ("InSenderUniqueKey") is a service the
// receiving processor knows: one it was told to obey (its master's list of
// services, or the master itself), or, for a processor whose service obeys
// the services of its master, a service registered with that master. An
// empty key is never known.
BOOL VOKCommunicationsSenderKnown(const CZPVOKCommunicationsProcessor& receiver,
                                  const CZIBVOKCommunicationsInfo& record);

// TRUE when the sender key (the sender's class ID, its server's name and its
// account) names a service registered with the master this machine names:
// the master itself, or a service whose kind registers with that kind of
// master, on a computer of the suite (this one or one its configuration
// lists) whose installation names the same master.
BOOL VOKCommunicationsRegisteredWithMaster(const CString& senderKey);
