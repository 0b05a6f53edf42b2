// The analyser's rule copy window and the window of a rule's attachment
// report.
//
// This file defines what report_windows.h declares. The windows' controls are
// bound to data items of the block they edit (VOKEditedPath): OK writes what
// was typed into that block, whose configuration file keeps it once the block
// is saved; Cancel leaves the block as it was. The dialog templates of its
// windows are in the resource scripts of windows/product/resources/.
#include "windows/product/report_windows.h"

#include "core/containers/ptr.h"
#include "product/reports/attachment_report.h"
#include "config/filesystem/file_system.h"
#include "windows/window_lookups.h"

IMPLEMENT_DYNCREATE(CZWQJAnalyzeRuleCopy, CZWIBVOKCopy)
IMPLEMENT_DYNCREATE(CZWAQJReport, CVOKWindow)

namespace {

// TRUE when the list holds a column that is switched on.
BOOL HasEnabledColumn(const CZIBVOKReportColumns& columns) {
  for (INT i = 0; i < columns.GetSubBlockCount(); ++i) {
    const auto* column = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, columns.GetSubBlockAt(i));
    if (column != nullptr && column->IsEnabled()) return TRUE;
  }
  return FALSE;
}

// The columns of one form, each shown by its description with its check
// box as the switch.
void AddColumnList(CVOKWindow& window, DWORD controlId, const char16_t* columns) {
  CZZVOKWindowList list;
  list.SetLookupSource(VOKEditedPath(columns));
  list.SetType(4);
  list.SetCheckboxes(TRUE);
  list.SetIcons(FALSE);
  const CVOKPtrRuntimeClass column(RUNTIME_CLASS(CZIBVOKReportColumn));
  list.GetRestrictToDisplay().Add(&column);
  CVOKLookup description;
  description.AddPathText(CString(u"Description"));
  list.GetColumns().AddColumn(CZWAQJReport::kColumnHeading, kColumnText, description);
  window.AddItemList(controlId, list);
}

}  // namespace

CZWQJAnalyzeRuleCopy::CZWQJAnalyzeRuleCopy()
    : CZWIBVOKCopy(kClassID, kTitleTextID, kFirstNoteTextID, kSecondNoteTextID) {}

CZWAQJReport::CZWAQJReport() : CVOKWindow(kClassID, RUNTIME_CLASS(CZAQJReport), kTemplate, kTitleTextID) {
  AddItem(kFolderEdit, VOKEditedPath(u"FileFolder.FullPath"), kVOKNoSelectionIndex);
  AddItemButton(kFolderButton, VOKEditedOfClass(RUNTIME_CLASS(CZIBVOKFileFolder)), 1000, 0, 0, FALSE);
  AddItem(kDetailsCheck, VOKEditedPath(u"Details"), kVOKNoSelectionIndex);
  AddItem(kCSVDetailsCheck, VOKEditedPath(u"CSVDetails"), kVOKNoSelectionIndex);
  AddColumnList(*this, kCSVColumnsList, u"ReportColumnsCSV");
  AddItem(kHTMDetailsCheck, VOKEditedPath(u"HTMDetails"), kVOKNoSelectionIndex);
  AddColumnList(*this, kHTMColumnsList, u"ReportColumnsHTM");
  AddItem(kHTMSummaryCheck, VOKEditedPath(u"HTMSummary"), kVOKNoSelectionIndex);
  CVOKArrayWindowDependsOn& depends = GetDependsOn();
  depends.Add(kCSVDetailsCheck, kDetailsCheck, 0);
  depends.Add(kCSVColumnsList, kCSVDetailsCheck, 0);
  depends.Add(kCSVColumnsLabel, kCSVDetailsCheck, 0);
  depends.Add(kHTMDetailsCheck, kDetailsCheck, 0);
  depends.Add(kHTMColumnsList, kHTMDetailsCheck, 0);
  depends.Add(kHTMColumnsLabel, kHTMDetailsCheck, 0);
  // A report needs a folder.
  depends.Add(IDOK, kFolderEdit, 0);
}

BOOL CZWAQJReport::ReadListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* report = DYNAMIC_DOWNCAST(CZAQJReport, block);
  if (report == nullptr) return ErrorFail();
  CZIBVOKFileFolder& folder = report->GetFileFolder();
  if (folder.GetFullPath().GetCString().IsEmpty()) {
    CVOKPtrAutoDeleteObject proposed;
    if (!report->GetComputedValue(CString(u"DefaultReportFolderPath"), proposed)) return ErrorFailFrom(report);
    if (const auto* text = DYNAMIC_DOWNCAST(CVOKString, proposed.GetPtr())) folder.SetFullPath(text->GetCString());
  }
  return CVOKWindow::ReadListedConfigs(block, parent);
}

BOOL CZWAQJReport::WriteListedConfigs(CVOKInfoBlock* block, CVOKObject* parent) {
  auto* report = DYNAMIC_DOWNCAST(CZAQJReport, block);
  if (report == nullptr) return ErrorFail();
  if (report->GetDetails()) {
    if (!report->GetCSVDetails() && !report->GetHTMDetails()) return ErrorFailCode(kNoDetailsFormCode, 0, report);
    if (report->GetCSVDetails() && !HasEnabledColumn(report->GetReportColumnsCSV()))
      return ErrorFailCode(kNoCSVColumnCode, 0, report);
    if (report->GetHTMDetails() && !HasEnabledColumn(report->GetReportColumnsHTM()))
      return ErrorFailCode(kNoHTMColumnCode, 0, report);
  }
  CVOKFileSystem files;
  if (!files.FolderCreate(&report->GetFileFolder())) return ErrorFailFrom(&files);
  return CVOKWindow::WriteListedConfigs(block, parent);
}
