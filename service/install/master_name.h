// The master that a machine's services report to, named by its sender key
// (the master block's class ID, its server and its account, as the master's
// records carry them). The name is kept in the registry value
// "CommunicationsMaster" under the product key of the machine, beside the
// reference of the installation key; it is no secret.
//
// The installation of a master records its name on its own server and on
// the installing machine; the installation of any other service hands the
// installing machine's master on to the server it installs on. A
// communications processor obeys the master its machine names.
#pragma once

#include <string>

#include "platform/afx/afx.h"

class CZIBVOKService;

// The registry value that keeps the master's name.
inline constexpr const char16_t* kVOKCommunicationsMasterValue = u"CommunicationsMaster";

// The master this machine names; FALSE with the last error set
// (ERROR_FILE_NOT_FOUND when it names none).
BOOL VOKCommunicationsMasterGet(CString& master);
// The same for the machine whose root folder is given.
BOOL VOKCommunicationsMasterGetOnMachine(const std::string& machineRoot, CString& master);
// Records the master's name on the machine whose root folder is given,
// replacing a name it had. FALSE with the last error set.
BOOL VOKCommunicationsMasterSetOnMachine(const std::string& machineRoot, const CString& master);
// The name a master installed as the block will send with: its class ID,
// the display name of its server and the account it runs under (without a
// domain). FALSE when the block names no server or no account.
BOOL VOKCommunicationsMasterNameOf(CZIBVOKService* master, CString& name);
