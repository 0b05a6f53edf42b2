// Objects kept by address by someone who does not own them.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "core/object.h"

// The objects a holder keeps by address (the rows and items of the selection
// controls), each with the instance number of the object it was kept for
// (VOKInstanceNumberOf). An object made later at the address of one that is
// gone has another number: it is not taken for the object that was kept.
// Only live objects are looked at; a kept address is never read through.
class CVOKKeptObjects {
 public:
  // Keeps the address for this object.
  void Keep(const CVOKObject* object);
  // TRUE when the address was kept for an earlier object than this one: what
  // holds the address stands for an object that is gone.
  BOOL IsStale(const CVOKObject* object) const;
  void Forget(const CVOKObject* object);
  void Clear();

 private:
  std::unordered_map<const CVOKObject*, std::uint64_t> m_numbers;
};
