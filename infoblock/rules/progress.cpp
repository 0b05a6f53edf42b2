// The progress of one running task: the counters a process reports to the
// windows that follow it. The counters are not saved.
#include "infoblock/rules/progress.h"

IMPLEMENT_DYNCREATE(CZIBVOKProgress, CVOKInfoBlock)

CZIBVOKProgress::CZIBVOKProgress() : CVOKInfoBlock(kClassID) {
  AddDataItem(&m_total, u"Total", kItemSaved);
  AddDataItem(&m_position, u"Position", kItemSaved);
  AddDataItem(&m_displayName, u"DisplayName", kItemNotSaved);
  AddDataItem(&m_progressId, u"ProgressID", kItemSaved);
}
