// The usage report of a single-share server: the days of all its mailbox
// stores merged by date, for a range of days, as an HTML report.
#pragma once

#include "core/time/time.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"

class CZIBQJSingleShareUsageDataMailboxStore;

// Input a single-share server: builds the report of its saved usage data
// into "ResultReport" (a file of the private temporary folder).
class CZAQJSingleShareUsageDataReportCreate : public CVOKAction {
  DECLARE_DYNCREATE(CZAQJSingleShareUsageDataReportCreate)

 public:
  static constexpr DWORD kClassID = 21000023;
  static constexpr const char16_t* kDefinition = u"QK Report Single Share Usage Data HTM.dat";
  explicit CZAQJSingleShareUsageDataReportCreate(DWORD classId = kClassID);
  ~CZAQJSingleShareUsageDataReportCreate() override;

  BOOL Execute(CVOKObject* object) override;

  // The first and last day of the report (inclusive by day); a time that is
  // not valid sets no bound.
  CVOKTime& GetStartDate() { return m_startDate; }
  CVOKTime& GetEndDate() { return m_endDate; }
  CZIBVOKResourceFileData& GetResultReport() { return m_resultReport; }

  // Removes, from the last day to the first, the entries without a valid
  // date and those outside the bounds.
  void FilterDays(CZIBQJSingleShareUsageDataMailboxStore& record) const;

 protected:
  // The report of the server's usage data into "ResultReport".
  BOOL CreateReport(CVOKObject* object);

 private:
  CVOKTime m_startDate;
  CVOKTime m_endDate;
  CZIBVOKResourceFileData m_resultReport;
};

// Builds the report and shows it with the program registered for HTML.
class CZAQJSingleShareUsageDataReportView : public CZAQJSingleShareUsageDataReportCreate {
  DECLARE_DYNCREATE(CZAQJSingleShareUsageDataReportView)

 public:
  static constexpr DWORD kClassID = 21000022;
  explicit CZAQJSingleShareUsageDataReportView(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
