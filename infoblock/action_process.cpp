#include "infoblock/action_process.h"

#include "infoblock/names.h"

IMPLEMENT_DYNCREATE(CVOKProcess, CVOKAction)

CVOKProcess::CVOKProcess(DWORD classId, DWORD displayNameTextId) : CVOKAction(classId) {
  if (displayNameTextId != 0 && !m_displayName.LoadResourceText(displayNameTextId, nullptr, TRUE)) {
    m_displayName.Clear();
  }
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), 1);
  AddDataItem(&m_description, CVOKString(u"Description"), 1);
}

CVOKProcess::~CVOKProcess() = default;

BOOL CVOKProcess::BeginItemWithObject(CVOKInfoBlock* item) {
  m_currentItem = item;
  return BeginItem(item);
}

BOOL CVOKProcess::BeginItem(CVOKInfoBlock* /*item*/) { return TRUE; }

BOOL CVOKProcess::GetNamedObject(const CString& name, CVOKObject*& out) {
  if (VOKIsSameName(name, CString(u"ProcessItem"))) {
    out = nullptr;
    if (m_currentItem != nullptr) out = m_currentItem;
    return TRUE;
  }
  return CVOKAction::GetNamedObject(name, out);
}
