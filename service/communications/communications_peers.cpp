// Which peers a service obeys: the services registered with this machine's
// master. A sender key is the service kind's class ID, its server and its
// account: it is obeyed when it is the master itself, or when its kind
// registers with a master of this master's kind and the sender's computer names
// this same master; a key no file name could hold names no service. Whether one
// processor obeys a given sender is the processor's own question
// (communications_processor.cpp).
#include "service/communications/communications_peers.h"

#include <string>

#include "core/seams.h"
#include "infoblock/block/block_pointers.h"
#include "infoblock/block/infoblock_config.h"
#include "platform/winreg/machine_db.h"
#include "service/install/master_name.h"
#include "service/service_block.h"

namespace {

// The class ID at the front of a sender key or master name (its leading
// decimal digits); 0 when there is none or it does not fit.
DWORD LeadingClassID(const CString& key, INT& digits) {
  digits = 0;
  unsigned long long value = 0;
  while (digits < key.GetLength() && key[digits] >= u'0' && key[digits] <= u'9') {
    value = value * 10 + static_cast<unsigned>(key[digits] - u'0');
    if (value > 0xFFFFFFFFull) return 0;
    ++digits;
  }
  return static_cast<DWORD>(value);
}

// The kind of master the service kind of the class ID registers with; 0 for
// a class that is no service kind.
DWORD MasterKindOf(DWORD classId) {
  const CRuntimeClass* kind = ClassRegistryGetClass(classId);
  if (kind == nullptr || !kind->IsDerivedFrom(RUNTIME_CLASS(CZIBVOKService))) return 0;
  CVOKPtrAutoDeleteObjectInfoBlock instance;
  if (!instance.CreateObjectOfClass(CVOKPtrRuntimeClass(kind))) return 0;
  auto* service = DYNAMIC_DOWNCAST(CZIBVOKService, instance.GetPtr());
  return service != nullptr ? service->GetMasterClassID() : 0;
}

}  // namespace

BOOL VOKCommunicationsRegisteredWithMaster(const CString& senderKey) {
  CString master;
  // A key is a part of the request file's name: one with a separator or
  // another character no file name holds names no service.
  if (senderKey.IsEmpty() || VOKFileNameHasInvalidChars(senderKey.view())) return FALSE;
  if (!VOKCommunicationsMasterGet(master)) return FALSE;
  if (senderKey.Compare(master) == 0) return TRUE;
  INT masterDigits = 0;
  INT senderDigits = 0;
  const DWORD masterKind = LeadingClassID(master, masterDigits);
  const DWORD senderKind = LeadingClassID(senderKey, senderDigits);
  if (masterKind == 0 || senderKind == 0 || MasterKindOf(senderKind) != masterKind) return FALSE;
  // The key goes on with the sender's server and its account; the server is
  // the longest front that names a computer of the suite, and that
  // computer's installation must name this machine's master.
  const std::u16string rest(senderKey.view().substr(static_cast<size_t>(senderDigits)));
  for (size_t length = rest.size() - (rest.empty() ? 0 : 1); length > 0; --length) {
    std::string root;
    if (!platform::FindComputerRoot(std::u16string_view(rest).substr(0, length), root)) continue;
    CString named;
    return VOKCommunicationsMasterGetOnMachine(root, named) && named.Compare(master) == 0 ? TRUE : FALSE;
  }
  return FALSE;
}
