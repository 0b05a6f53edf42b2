// The class registry: class IDs, persisted names and linked window classes of
// the run-time class records.
//
// Entries are appended in registration order and never changed; every look-up
// answers the first match in that order. The registry holds a
// fixed number of entries: a registration beyond it is refused and counted,
// never written past the table.
#pragma once

#include <string_view>
#include <unordered_map>
#include <vector>

#include "core/seams.h"

class CVOKClassRegistry final : public IVOKClassRegistry {
 public:
  static constexpr int kCapacity = 2000;

  explicit CVOKClassRegistry(int capacity = kCapacity);

  // Appends one entry. A null class or class ID 0 is ignored (FALSE, nothing
  // counted); a registration beyond the capacity is refused (FALSE) and
  // counted in GetRefusedCount. The name is kept by reference, not copied.
  BOOL Register(const CRuntimeClass* runtimeClass, DWORD classId, const char16_t* persistedName,
                const CRuntimeClass* linkedClass);
  // Empties the registry (start-up binding runs again from the beginning).
  void Reset();

  int GetCount() const { return static_cast<int>(m_entries.size()); }
  int GetCapacity() const { return m_capacity; }
  int GetRefusedCount() const { return m_refused; }

  // Index of the first entry of exactly that record; -1 for none.
  int GetIndex(const CRuntimeClass* runtimeClass) const;
  DWORD GetID(const CRuntimeClass* runtimeClass) const override;
  const CRuntimeClass* GetClass(DWORD classId) const override;
  // Index of the first entry whose persisted name equals the text exactly
  // (case-sensitive, whole text); -1 for none or a null text.
  int FindNameIndex(const char16_t* name) const;
  const CRuntimeClass* FindClass(const CString& text) const override;
  // The ID of the window registered with the class, or with its nearest base
  // class that has one, as linked class; 0 for none.
  DWORD FindLinkedID(const CRuntimeClass* runtimeClass) const override;
  // The one registered class that derives from the class (its own entry
  // aside); null when there is none or more than one.
  const CRuntimeClass* FindDerivedClass(const CRuntimeClass* runtimeClass) const override;
  // The persisted name of the class's entry; null when it has none.
  const char16_t* GetPersistedName(const CRuntimeClass* runtimeClass) const override;

  // The entry at an index (0 to GetCount() - 1); 0 or null outside.
  DWORD GetIDAt(int index) const;
  const CRuntimeClass* GetClassAt(int index) const;
  const CRuntimeClass* GetLinkedClassAt(int index) const;
  const char16_t* GetPersistedNameAt(int index) const;

 private:
  struct Entry {
    DWORD classId;
    const CRuntimeClass* runtimeClass;
    const CRuntimeClass* linkedClass;
    const char16_t* persistedName;
  };
  const Entry* EntryAt(int index) const;

  std::vector<Entry> m_entries;
  // The first entry of each class, class ID, persisted name and linked
  // class, kept as entries are registered: look-ups by any of them take
  // constant time (a configuration read asks for a class per block).
  std::unordered_map<const CRuntimeClass*, int> m_indexByClass;
  std::unordered_map<DWORD, int> m_indexById;
  std::unordered_map<std::u16string_view, int> m_indexByName;
  std::unordered_map<const CRuntimeClass*, int> m_indexByLinkedClass;
  int m_capacity;
  int m_refused = 0;
};

// The process's registry, which RegisterAllClasses fills and installs.
CVOKClassRegistry& TheClassRegistry();

// The registry operations that the core's seam does not carry, on the
// process's registry (ClassRegistryGetClass, ClassRegistryFindClass,
// ClassRegistryGetID and ClassRegistryFindLinkedID are the seam's,
// core/seams.h).
int ClassRegistryGetIndex(const CRuntimeClass* runtimeClass);
int ClassRegistryFindNameIndex(const char16_t* name);
const CRuntimeClass* ClassRegistryFindDerivedClass(const CRuntimeClass* runtimeClass);
const char16_t* ClassRegistryGetPersistedName(const CRuntimeClass* runtimeClass);
