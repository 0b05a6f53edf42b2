// Sets of fixed-size byte blocks held one after another in one buffer, GUID
// sets, and the typed arrays of byte blocks and SIDs. Every element of a set
// has the set's size; an element of another size is refused, so the buffer
// always divides into whole elements.
#include "core/binary/binary_set.h"

#include <cstring>

#include "core/utility.h"

// Stores equal-sized byte blocks back to back in one CVOKBinary, and defines arrays whose elements
// own separate blocks. In a set, an element's position is its index times the element size, and
// the count is derived from the buffer length rather than stored. The object-based operations
// check the runtime class and pass on to the byte-based ones; the GUID set first turns a GUID into
// sixteen bytes and then uses the same path. The element size must therefore be set before
// elements are added, and changing it later regroups the bytes already held.
IMPLEMENT_DYNCREATE(CVOKBinarySet, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKGUIDBinarySet, CVOKBinarySet)
IMPLEMENT_DYNCREATE(CVOKArrayBinary, CVOKArray)
IMPLEMENT_DYNCREATE(CVOKArraySBinary, CVOKArrayBinary)
IMPLEMENT_DYNCREATE(CVOKArraySID, CVOKArray)

// --- CVOKBinarySet ----------------------------------------------------------------

CVOKBinarySet::CVOKBinarySet(const CVOKBinarySet& other)
    : CVOKArray(other), m_data(other.m_data), m_elementSize(other.m_elementSize.GetValue()) {}

// The element size survives, so the emptied set takes the same kind of element as before.
BOOL CVOKBinarySet::Clear() { return m_data.Clear(); }

BOOL CVOKBinarySet::IsEmpty() const { return m_data.IsEmpty(); }

BOOL CVOKBinarySet::SaveToText(CVOKString& out) const { return m_data.SaveToText(out); }

BOOL CVOKBinarySet::LoadFromText(const CVOKString& text) { return m_data.LoadFromText(text); }

BOOL CVOKBinarySet::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  const CVOKBinarySet* other = DYNAMIC_DOWNCAST(CVOKBinarySet, source);
  // The element size is not taken over from the source: a set of size 16 given one of size 4 ends
  // up empty with FALSE.
  if (other == nullptr || other->GetElementSize() != GetElementSize()) return FALSE;
  return m_data.SetFrom(&other->m_data);
}

const CRuntimeClass* CVOKBinarySet::GetElementClass() const { return nullptr; }

INT CVOKBinarySet::GetCount() const {
  const DWORD size = GetElementSize();
  // The division drops an incomplete tail: 35 bytes at size 16 count as 2 elements. Size 0 is
  // answered first to avoid dividing by zero.
  return size == 0 ? 0 : static_cast<INT>(m_data.GetSize() / static_cast<INT_PTR>(size));
}

BOOL CVOKBinarySet::SetCount(INT count) {
  SetElementCount(count);
  // SetElementCount reports nothing, so success is read from the resulting count. A negative count
  // changes nothing and gives FALSE.
  return GetCount() == count ? TRUE : FALSE;
}

BOOL CVOKBinarySet::RemoveAt(INT index) {
  if (index < 0 || index >= GetCount()) return FALSE;
  RemoveElementAt(index);
  return TRUE;
}

BOOL CVOKBinarySet::Remove(const CVOKObject* value) {
  const CVOKBinary* bytes = DYNAMIC_DOWNCAST(CVOKBinary, value);
  if (bytes == nullptr) return FALSE;
  RemoveElement(*bytes);
  // TRUE says that the value was a byte block, not that an equal element was found.
  return TRUE;
}

BOOL CVOKBinarySet::Add(const CVOKObject* value) {
  const CVOKBinary* bytes = DYNAMIC_DOWNCAST(CVOKBinary, value);
  return (bytes != nullptr && AddElement(*bytes) >= 0) ? TRUE : FALSE;
}

BOOL CVOKBinarySet::Find(const CVOKObject* value) const {
  const CVOKBinary* bytes = DYNAMIC_DOWNCAST(CVOKBinary, value);
  return (bytes != nullptr && IndexOf(*bytes) != -1) ? TRUE : FALSE;
}

INT CVOKBinarySet::IndexOf(const CVOKBinary& bytes) const {
  const INT_PTR size = GetElementSize();
  // The test for empty bytes matters when the element size is 0: an empty block would then pass
  // the size comparison.
  if (bytes.GetSize() != size || m_data.IsEmpty() || bytes.IsEmpty()) return -1;
  const INT count = GetCount();
  for (INT i = 0; i < count; ++i) {
    // Comparison happens at element boundaries only. With size 2 and data 01 02 03 04, the block
    // 02 03 is not found.
    if (std::memcmp(m_data.GetData() + i * size, bytes.GetData(), static_cast<size_t>(size)) == 0) return i;
  }
  return -1;
}

// The byte-block test of this class, whatever a derived set's Find takes.
BOOL CVOKBinarySet::Contains(const CVOKObject* object) const { return CVOKBinarySet::Find(object); }

INT CVOKBinarySet::AddElement(const CVOKBinary& bytes) {
  const DWORD size = GetElementSize();
  if (bytes.GetSize() != static_cast<INT_PTR>(size)) return -1;
  if (size == 0) return 0;
  // With 18 bytes held at size 16 the count is 1, so the buffer is cut to 16 and the new element
  // fills bytes 16 to 31.
  const INT index = GetCount();
  // Bytes past the last whole element (from a text of another length) are
  // dropped first, so the new element starts at its own boundary.
  m_data.SetSize(static_cast<INT_PTR>(index) * size);
  if (m_data.Append(bytes.GetData(), size) != static_cast<INT_PTR>(size)) return -1;
  return index;
}

void CVOKBinarySet::RemoveElement(const CVOKBinary& bytes) {
  const INT index = IndexOf(bytes);
  if (index != -1) RemoveElementAt(index);
}

void CVOKBinarySet::RemoveElementAt(INT index) {
  if (index < 0 || index >= GetCount()) return;
  const INT_PTR size = GetElementSize();
  const INT_PTR total = m_data.GetSize();
  BYTE* data = m_data.GetData();
  // Closes the gap and keeps the order. Removing element 0 of three 4-byte elements moves 8 bytes
  // down by 4; source and target overlap, hence memmove and not memcpy.
  std::memmove(data + index * size, data + (index + 1) * size, static_cast<size_t>(total - (index + 1) * size));
  m_data.SetSize(total - size);
}

void CVOKBinarySet::SetElementCount(INT count) {
  if (count < 0) return;
  m_data.SetSize(static_cast<INT_PTR>(count) * GetElementSize());
}

// --- CVOKGUIDBinarySet --------------------------------------------------------------

namespace {

bool GuidBytes(const CVOKObject* value, CVOKBinary& bytes) {
  const CVOKGUID* guid = DYNAMIC_DOWNCAST(CVOKGUID, value);
  if (guid == nullptr) return false;
  guid->ToBinary(bytes);
  return true;
}

}  // namespace

BOOL CVOKGUIDBinarySet::Remove(const CVOKObject* value) {
  CVOKBinary bytes;
  // The call names the base class because a virtual call would return to this override, which
  // refuses byte blocks. Add and Find do the same.
  return GuidBytes(value, bytes) ? CVOKBinarySet::Remove(&bytes) : FALSE;
}

BOOL CVOKGUIDBinarySet::Add(const CVOKObject* value) {
  CVOKBinary bytes;
  return GuidBytes(value, bytes) ? CVOKBinarySet::Add(&bytes) : FALSE;
}

BOOL CVOKGUIDBinarySet::Find(const CVOKObject* value) const {
  CVOKBinary bytes;
  return GuidBytes(value, bytes) ? CVOKBinarySet::Find(&bytes) : FALSE;
}

CVOKGUID CVOKGUIDBinarySet::GetGUIDAt(INT index) const {
  CVOKGUID guid;
  if (index < 0 || index >= GetCount()) return guid;
  CVOKBinary bytes;
  // Relies on the element size of 16 set by the constructor: index 2 reads bytes 32 to 47.
  bytes.SetData(m_data.GetData() + static_cast<INT_PTR>(index) * 16, 16);
  guid.SetFromBinary(bytes);
  return guid;
}

// --- Arrays of byte blocks and SIDs ------------------------------------------------

BOOL CVOKArrayBinary::SetFrom(const CVOKObject* source) {
  if (source == this) return TRUE;
  Clear();
  const CVOKArrayBinary* other = DYNAMIC_DOWNCAST(CVOKArrayBinary, source);
  if (other == nullptr) return FALSE;
  const INT count = other->GetCount();
  // If the elements cannot be created, the array is emptied so that no partly sized copy remains.
  if (!SetCount(count)) {
    Clear();
    return FALSE;
  }
  for (INT i = 0; i < count; ++i) ElementAt(i).Copy(other->ElementAt(i));
  return TRUE;
}

// The entry list is deliberately not copied: its addresses point into the other array's elements.
// It starts empty and GetEntries builds it.
CVOKArraySBinary::CVOKArraySBinary(const CVOKArraySBinary& other) : CVOKArrayBinary(other) {}

const VOKBinaryEntry* CVOKArraySBinary::GetEntries(ULONG& count) {
  const INT elements = GetCount();
  m_entries.SetSize(elements);
  for (INT i = 0; i < elements; ++i) {
    CVOKBinary& element = ElementAt(i);
    m_entries[i].cb = static_cast<ULONG>(element.GetSize());
    // The entry borrows the element's buffer, so the receiver must not free it.
    m_entries[i].lpb = element.GetData();
  }
  count = static_cast<ULONG>(m_entries.GetSize());
  return m_entries.GetData();
}

CVOKSID CVOKArraySID::GetSIDAt(INT index) const {
  if (!IsIndex(index)) return CVOKSID();
  return ElementAt(index);
}
