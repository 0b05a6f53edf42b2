// Associated-object records of files: the record of a file-system object (its
// full path and name) and the record of a file (with its size and times). The
// file blocks of a higher layer are recognised by class name and read through
// their data items by name, so this library does not depend on that layer. Two
// records match when their paths do, compared as the file layer compares them.
#include "infoblock/associated/file_records.h"

#include "core/strings/array_string.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/file_services.h"
#include "infoblock/block/names.h"
#include "platform/win32/ascii.h"

IMPLEMENT_DYNCREATE(CZIBVOKFileObjectAssociated, CVOKInfoBlockAssociated)
IMPLEMENT_DYNCREATE(CZIBVOKFileAssociated, CZIBVOKFileObjectAssociated)

// --- File objects ---------------------------------------------------------------------------------

BOOL CZIBVOKFileObjectAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  const CRuntimeClass* fileObjectClass = FileServices().fileObjectClass;
  if (block == nullptr || fileObjectClass == nullptr || !block->IsKindOf(fileObjectClass)) return FALSE;
  return block->SetDataItemValue(u"FullPath", &m_fullPath);
}

BOOL CZIBVOKFileAssociated::SetFromInfoBlock(CVOKInfoBlock* block) {
  const CRuntimeClass* fileClass = FileServices().fileClass;
  if (block == nullptr || fileClass == nullptr || !block->IsKindOf(fileClass)) return FALSE;
  if (!block->SetDataItemValue(u"Size", &m_size) || !block->SetDataItemValue(u"CreationTime", &m_creationTime)) {
    return FALSE;
  }
  return CZIBVOKFileObjectAssociated::SetFromInfoBlock(block);
}

void CZIBVOKFileObjectAssociated::GetValueNames(CVOKArrayString& names) const {
  names.Add(u"FullPath");
  names.Add(u"Name");
  CVOKInfoBlockAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKFileObjectAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBVOKFileObjectAssociated*>(this);
  if (VOKIsSameName(name, u"FullPath")) return &self->m_fullPath;
  if (VOKIsSameName(name, u"Name")) return &self->m_name;
  return CVOKInfoBlockAssociated::GetValue(name);
}

BOOL CZIBVOKFileObjectAssociated::Clear() {
  m_fullPath.Clear();
  m_name.Clear();
  return CVOKInfoBlockAssociated::Clear();
}

BOOL CZIBVOKFileObjectAssociated::Compare(const CVOKObject* other, int& outcome) const {
  if (other == nullptr || !other->IsKindOf(RUNTIME_CLASS(CZIBVOKFileObjectAssociated))) return FALSE;
  const auto* record = static_cast<const CZIBVOKFileObjectAssociated*>(other);
  // Kinds with keys of their own compare by them; a path is compared as a path.
  const CVOKObject* key = GetUniqueKey();
  const CVOKObject* otherKey = record->GetUniqueKey();
  if (key != &m_fullPath && otherKey != &record->m_fullPath && key != nullptr && otherKey != nullptr &&
      !key->IsEmpty() && !otherKey->IsEmpty()) {
    outcome = AreObjectsEqual(key, otherKey) ? 1 : 0;
    return TRUE;
  }
  const CString& path = m_fullPath.GetCString();
  const CString& otherPath = record->m_fullPath.GetCString();
  if (path.IsEmpty() || otherPath.IsEmpty()) return FALSE;
  outcome = VOKIsSameName(path, otherPath) ? 1 : 0;
  return TRUE;
}

BOOL CZIBVOKFileObjectAssociated::GetMatchKey(std::u16string& out) const {
  out.clear();
  if (GetUniqueKey() != &m_fullPath || m_fullPath.GetCString().IsEmpty()) return FALSE;
  for (const char16_t ch : m_fullPath.GetCString().view()) out.push_back(platform::FoldAscii(ch));
  return TRUE;
}

// --- Files ----------------------------------------------------------------------------------------------

void CZIBVOKFileAssociated::GetValueNames(CVOKArrayString& names) const {
  for (const char16_t* name : {u"Size", u"CreationTime", u"LastModified", u"ExtraData"}) names.Add(name);
  CZIBVOKFileObjectAssociated::GetValueNames(names);
}

CVOKObject* CZIBVOKFileAssociated::GetValue(const CString& name) const {
  auto* self = const_cast<CZIBVOKFileAssociated*>(this);
  if (VOKIsSameName(name, u"Size")) return &self->m_size;
  if (VOKIsSameName(name, u"CreationTime")) return &self->m_creationTime;
  if (VOKIsSameName(name, u"LastModified")) return &self->m_lastModified;
  if (VOKIsSameName(name, u"ExtraData")) return &self->m_extraData;
  return CZIBVOKFileObjectAssociated::GetValue(name);
}

BOOL CZIBVOKFileAssociated::Clear() {
  m_size.Clear();
  m_creationTime.Clear();
  m_lastModified.Clear();
  m_extraData.Clear();
  return CZIBVOKFileObjectAssociated::Clear();
}
