// The thread that handles one communications record, as the handlers of the
// status and file-folder report records (service_status.h) see it: an
// action that takes their errors and log lines and counts the files it
// passes on ("SummaryFilesTotal"). The communications thread
// (communications_processor.h) is one; the handlers need nothing else of it.
#pragma once

#include "core/values.h"
#include "infoblock/rules/action.h"

class CVOKCommunicationsRequestThread : public CVOKAction {
 public:
  INT GetSummaryFilesTotal() const { return m_summaryFilesTotal.GetValue(); }
  void SetSummaryFilesTotal(INT total) { m_summaryFilesTotal.SetValue(total); }

 protected:
  explicit CVOKCommunicationsRequestThread(DWORD classId) : CVOKAction(classId) {}

  // The thread adds it to its data items.
  mINT m_summaryFilesTotal;
};
