// The process over the messages of a folder: it opens the folder and its
// contents table, walks the table 100 rows at a time into one reused
// message block, and runs the process it is given on each message, with a
// progress block that counts the messages done.
#pragma once

#include "core/containers/ptr.h"
#include "core/values.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/rules/progress.h"
#include "mapi/tables/mapi_table_block.h"

class CZPVOKMapiFolderMessages : public CZPVOKMapiTableRows {
  DECLARE_DYNCREATE(CZPVOKMapiFolderMessages)

 public:
  static constexpr DWORD kClassID = 12000004;
  // The message block each row fills, made by its class ID.
  static constexpr DWORD kMessageClassID = 13000005;
  // The text resources of the progress block and of the process (kind 6).
  static constexpr DWORD kProgressTextID = 15000496;
  static constexpr DWORD kProcessTextID = 15000494;
  // The service-log lines of each message.
  static constexpr char16_t kLogProcessing[] = u"Processing Message...";
  static constexpr char16_t kLogDone[] = u"Processing Message Done";
  static constexpr char16_t kLogError[] = u"Processing Message Error!";

  explicit CZPVOKMapiFolderMessages(DWORD classId = kClassID);
  ~CZPVOKMapiFolderMessages() override;

  // Opens the folder and its contents table and walks the messages; the
  // table and the message block are gone afterwards on every path.
  BOOL RunProcess(CVOKObject* object) override;
  // Runs the per-message process on the message between the log lines; its
  // failure leaves its errors on this process.
  BOOL RunItem(CVOKInfoBlock* item) override;
  // Resets the progress block's counters and reports it.
  BOOL RunForSubBlocks(CVOKObject* object) override;
  DWORD GetTextResourceID(DWORD textKind) const override;

  // The process run on each message; with owns the process deletes it.
  void SetMessageProcess(CVOKProcess* process, BOOL owns);
  CVOKProcess* GetMessageProcess() const;
  // The progress of the walk: "ProgressID" 12000004, named by text 15000496.
  CZIBVOKProgress& GetProgress() { return m_progress; }

 private:
  CVOKPtrAutoDeleteObject m_messageProcess;
  CZIBVOKProgress m_progress;
};
