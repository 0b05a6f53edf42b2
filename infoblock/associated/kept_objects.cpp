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
