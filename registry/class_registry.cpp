// The class registry: class IDs, persisted names and linked window classes of
// the run-time class records. Entries are appended in registration order and
// never changed, and every look-up answers the first match in that order. The
// registry holds a fixed number of entries: a registration beyond it is refused
// and counted, never written past the table. Each registration bumps the change
// count after the change, so a cache keyed by that count never keeps what it
// worked out before.
#include "registry/class_registry.h"

#include <algorithm>

#include "core/class_registry_changes.h"
#include "core/numbers.h"

CVOKClassRegistry::CVOKClassRegistry(int capacity) : m_capacity(std::max(capacity, 0)) {
  m_entries.reserve(static_cast<size_t>(m_capacity));
}

BOOL CVOKClassRegistry::Register(const CRuntimeClass* runtimeClass, DWORD classId, const char16_t* persistedName,
                                 const CRuntimeClass* linkedClass) {
  if (runtimeClass == nullptr || classId == 0) return FALSE;
  if (GetCount() >= m_capacity) {
    ++m_refused;
    return FALSE;
  }
  const int index = GetCount();
  m_entries.push_back(Entry{classId, runtimeClass, linkedClass, persistedName});
  m_indexByClass.emplace(runtimeClass, index);
  m_indexById.emplace(classId, index);
  if (persistedName != nullptr) m_indexByName.emplace(std::u16string_view(persistedName), index);
  if (linkedClass != nullptr) m_indexByLinkedClass.emplace(linkedClass, index);
  // Counted after the change, so whatever reads the count first and then the
  // registry keeps nothing worked out from the registry before it.
  ClassRegistryNoteChange();
  return TRUE;
}

void CVOKClassRegistry::Reset() {
  m_entries.clear();
  m_indexByClass.clear();
  m_indexById.clear();
  m_indexByName.clear();
  m_indexByLinkedClass.clear();
  m_refused = 0;
  ClassRegistryNoteChange();
}

const CVOKClassRegistry::Entry* CVOKClassRegistry::EntryAt(int index) const {
  return (index >= 0 && index < GetCount()) ? &m_entries[static_cast<size_t>(index)] : nullptr;
}

int CVOKClassRegistry::GetIndex(const CRuntimeClass* runtimeClass) const {
  if (runtimeClass == nullptr) return -1;
  const auto found = m_indexByClass.find(runtimeClass);
  return found != m_indexByClass.end() ? found->second : -1;
}

DWORD CVOKClassRegistry::GetID(const CRuntimeClass* runtimeClass) const { return GetIDAt(GetIndex(runtimeClass)); }

const CRuntimeClass* CVOKClassRegistry::GetClass(DWORD classId) const {
  if (classId == 0) return nullptr;
  const auto found = m_indexById.find(classId);
  return found != m_indexById.end() ? GetClassAt(found->second) : nullptr;
}

int CVOKClassRegistry::FindNameIndex(const char16_t* name) const {
  if (name == nullptr) return -1;
  const auto found = m_indexByName.find(std::u16string_view(name));
  return found != m_indexByName.end() ? found->second : -1;
}

const CRuntimeClass* CVOKClassRegistry::FindClass(const CString& text) const {
  if (text.GetLength() > 0 && text[0] >= u'0' && text[0] <= u'9') {
    return GetClass(StringToNumber(text.GetString(), 10));
  }
  return GetClassAt(FindNameIndex(text.GetString()));
}

DWORD CVOKClassRegistry::FindLinkedID(const CRuntimeClass* runtimeClass) const {
  for (const CRuntimeClass* c = runtimeClass; c != nullptr; c = c->m_pBaseClass) {
    const auto found = m_indexByLinkedClass.find(c);
    if (found != m_indexByLinkedClass.end()) return GetIDAt(found->second);
  }
  return 0;
}

const CRuntimeClass* CVOKClassRegistry::FindDerivedClass(const CRuntimeClass* runtimeClass) const {
  if (runtimeClass == nullptr) return nullptr;
  const CRuntimeClass* found = nullptr;
  for (const Entry& entry : m_entries) {
    if (entry.runtimeClass == nullptr || entry.runtimeClass == runtimeClass) continue;
    if (entry.runtimeClass->IsDerivedFrom(runtimeClass)) {
      if (found != nullptr) return nullptr;
      found = entry.runtimeClass;
    }
  }
  return found;
}

const char16_t* CVOKClassRegistry::GetPersistedName(const CRuntimeClass* runtimeClass) const {
  return GetPersistedNameAt(GetIndex(runtimeClass));
}

DWORD CVOKClassRegistry::GetIDAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->classId : 0;
}

const CRuntimeClass* CVOKClassRegistry::GetClassAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->runtimeClass : nullptr;
}

const CRuntimeClass* CVOKClassRegistry::GetLinkedClassAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->linkedClass : nullptr;
}

const char16_t* CVOKClassRegistry::GetPersistedNameAt(int index) const {
  const Entry* entry = EntryAt(index);
  return entry != nullptr ? entry->persistedName : nullptr;
}

CVOKClassRegistry& TheClassRegistry() {
  // Never destroyed: the core's seam may be asked until the process ends.
  static CVOKClassRegistry* const registry = new CVOKClassRegistry();
  return *registry;
}

int ClassRegistryGetIndex(const CRuntimeClass* runtimeClass) { return TheClassRegistry().GetIndex(runtimeClass); }

int ClassRegistryFindNameIndex(const char16_t* name) { return TheClassRegistry().FindNameIndex(name); }

const CRuntimeClass* ClassRegistryFindDerivedClass(const CRuntimeClass* runtimeClass) {
  return TheClassRegistry().FindDerivedClass(runtimeClass);
}

const char16_t* ClassRegistryGetPersistedName(const CRuntimeClass* runtimeClass) {
  return TheClassRegistry().GetPersistedName(runtimeClass);
}
