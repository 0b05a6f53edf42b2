// Which peers a service obeys: the services registered with this machine's
// master. Whether one processor obeys a sender is the processor's own
// question (VOKCommunicationsSenderKnown, communications_processor.h).
#pragma once

#include "platform/afx/afx.h"

// TRUE when the sender key (the sender's class ID, its server's name and its
// account) names a service registered with the master this machine names:
// the master itself, or a service whose kind registers with that kind of
// master, on a computer of the suite (this one or one its configuration
// lists) whose installation names the same master.
BOOL VOKCommunicationsRegisteredWithMaster(const CString& senderKey);
