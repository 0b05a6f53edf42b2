// Objects kept by address by a holder that does not own them (the rows and
// items of the selection controls), each with the instance number of the object
// it was kept for. An object made later at the address of one that is gone has
// another number and reads as stale; a kept address is never read through.
#include "infoblock/associated/kept_objects.h"

#include "infoblock/associated/associated.h"

void CVOKKeptObjects::Keep(const CVOKObject* object) {
  if (object != nullptr) m_numbers[object] = VOKInstanceNumberOf(object);
}

BOOL CVOKKeptObjects::IsStale(const CVOKObject* object) const {
  if (object == nullptr) return FALSE;
  auto kept = m_numbers.find(object);
  return kept != m_numbers.end() && kept->second != VOKInstanceNumberOf(object) ? TRUE : FALSE;
}

void CVOKKeptObjects::Forget(const CVOKObject* object) { m_numbers.erase(object); }

void CVOKKeptObjects::Clear() { m_numbers.clear(); }
