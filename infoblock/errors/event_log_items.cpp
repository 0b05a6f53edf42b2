// Event-log items: how blocks write them, how actions write log messages, and
// how processes show and keep them on their way up the block tree.
#include <memory>

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/strings/resource.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/action_process.h"
#include "infoblock/file_services.h"
#include "infoblock/block/infoblock.h"
#include "platform/ui/listbox.h"

namespace {

// The text with every "$$" marker removed.
CVOKString WithoutMarkers(const CVOKString& text) {
  // The markers are stripped from a copy, so the caller's text, usually an item's display name,
  // keeps them.
  CVOKString plain(text);
  plain.Replace(CVOKString(u"$$"), FALSE, CVOKString(), FALSE);
  return plain;
}

// The path of the log file of an event-log file block; empty when it has
// none.
CString LogFilePath(const CVOKInfoBlock* eventLogFile) {
  if (eventLogFile == nullptr) return CString();
  const CVOKInfoBlock* reportFile =
      eventLogFile->FindSubBlockOfClass(FileServices().eventLogReportFileClass, TRUE, TRUE);
  if (reportFile == nullptr) return CString();
  const CVOKObject* path = reportFile->GetDataItem(u"FullPath");
  // The class check is what makes the static cast below valid; a value of another class counts as
  // no path.
  if (path == nullptr || !path->IsKindOf(RUNTIME_CLASS(CVOKString))) return CString();
  return static_cast<const CVOKString*>(path)->GetCString();
}

// The control of the ID among the window's descendants (a guide's page is a
// dialog within the guide's); null when there is none.
HWND FindControl(HWND window, int controlId) {
  // GetDlgItem sees direct children only, so a control on a nested page needs the enumeration
  // below, which also visits grandchildren.
  HWND list = GetDlgItem(window, controlId);
  if (list != nullptr) return list;
  struct Search {
    int id;
    HWND found;
  } search{controlId, nullptr};
  EnumChildWindows(
      window,
      [](HWND child, LPARAM data) -> BOOL {
        auto* wanted = reinterpret_cast<Search*>(data);
        // TRUE continues the enumeration; FALSE ends it at the first match.
        if (GetDlgCtrlID(child) != wanted->id) return TRUE;
        wanted->found = child;
        return FALSE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// Adds the text as a line to the list box with the control ID in the window;
// nothing when the window has no such control or it is no list box.
void AddListText(HWND window, int controlId, const CVOKString& text) {
  HWND list = FindControl(window, controlId);
  if (list == nullptr) return;
  char16_t className[16];
  // LB_ADDSTRING has its meaning only for list boxes, so a control of another class that happens
  // to share the ID must not receive it.
  if (GetClassNameW(list, className, 16) <= 0 || CString(className) != CString(kListBoxClassName)) return;
  SendMessageW(list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text.GetCString().GetString()));
}

}  // namespace

// --- Actions ------------------------------------------------------------------------

BOOL CVOKAction::LogEventText(const CVOKString& text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue) {
  // Without an explicit object, the event is logged against the action's own object.
  if (object == nullptr) object = GetActionObject();
  return CVOKThread::LogEventText(text, logType, object, extraValue);
}

// The other log writers of the action end here, so a change to this method affects them all.
BOOL CVOKAction::WriteLogText(CVOKString text, DWORD logType, CVOKObject* object, const CVOKObject* extraValue) {
  return LogEventText(text, logType, object, extraValue);
}

BOOL CVOKAction::WriteLogTextOfKind(DWORD textKind, DWORD logType, CVOKObject* object) {
  // A kind without a text (ID 0) is not an error: nothing is logged and the answer is TRUE.
  const DWORD textId = GetTextResourceID(textKind);
  if (textId == 0) return TRUE;
  return WriteLogText(CVOKStringResource(textId), logType, object);
}

BOOL CVOKAction::WriteLogMessage(DWORD textId, CVOKObject* object) {
  return WriteLogText(CVOKStringResource(textId), 0, object);
}

BOOL CVOKAction::WriteLogResourceText(const CVOKString& text, CVOKObject* object) {
  return WriteLogText(CVOKStringResource(text), 0, object);
}

// --- Processes ----------------------------------------------------------------------

CVOKInfoBlock* CVOKProcess::GetEventLogFile(BOOL create) {
  const CRuntimeClass* logClass = FileServices().eventLogFileClass;
  if (logClass == nullptr) return nullptr;
  if (create) return GetOrCreateSubBlockOfClass(logClass, TRUE);
  return FindSubBlockOfClass(logClass, TRUE, TRUE);
}

// The order is keep, show, write to disk, then pass to the base class. Each failure returns at
// once, so a failed disk write leaves the line in the list box but the item goes no further up.
BOOL CVOKProcess::WriteEventLog(CVOKEventLogItem* item) {
  HWND window = GetWindow();
  CVOKInfoBlock* logFile = GetEventLogFile(FALSE);
  // With neither a window nor a log path, this process has nothing to do and only hands the item
  // on.
  if (window == nullptr && LogFilePath(logFile).IsEmpty()) return CVOKInfoBlock::WriteEventLog(item);
  if (item == nullptr) return ErrorFail();
  // Reached only with a window, because a missing log file has an empty path and would have
  // returned above.
  if (logFile == nullptr) {
    logFile = GetEventLogFile(TRUE);
    if (logFile == nullptr) return ErrorFail();
  }

  const CVOKObject* keep = logFile->GetDataItem(u"EventLogItemsKeepInternal");
  if (keep != nullptr && keep->IsKindOf(RUNTIME_CLASS(mBOOL)) && static_cast<const mBOOL*>(keep)->GetValue()) {
    auto* events = DYNAMIC_DOWNCAST(CVOKEventLogItems, logFile->GetDataItem(u"Events"));
    if (events == nullptr || !events->Add(item)) return ErrorFail();
    // The element just added is the last one: after adding to two events the count is 3 and the
    // index 2.
    auto* copy =
        DYNAMIC_DOWNCAST(CVOKEventLogItem, const_cast<CVOKObject*>(events->GetElementValue(events->GetCount() - 1)));
    if (copy == nullptr) return ErrorFail();
    // From here on the kept element stands in for the caller's item, also in the call to the base
    // class.
    item = copy;
  }

  const CVOKObject* displayName = item->GetValue(u"DisplayName");
  if (displayName == nullptr || !displayName->IsKindOf(RUNTIME_CLASS(CVOKString))) return ErrorFail();
  // An item without a display name ends here as a success: it is not shown, written or passed up,
  // though a copy kept above stays in the list.
  if (static_cast<const CVOKString*>(displayName)->IsEmpty()) return TRUE;
  const CVOKString text = WithoutMarkers(*static_cast<const CVOKString*>(displayName));

  if (window != nullptr) {
    // Both list IDs are tried; one the window lacks is skipped silently.
    AddListText(window, kLogListControlID, text);
    AddListText(window, kRunPageListControlID, text);
  }

  const CString path = LogFilePath(logFile);
  if (!path.IsEmpty()) {
    const VOKFileServices& files = FileServices();
    // The file-system object is created at the first write and reused for later ones.
    if (m_fileSystem == nullptr && files.fileSystemClass != nullptr) {
      std::unique_ptr<CObject> made(files.fileSystemClass->CreateObject());
      if (auto* block = DYNAMIC_DOWNCAST(CVOKInfoBlock, made.get())) {
        // Ownership moves to the member only once the cast has succeeded; an object of another
        // class is deleted with its holder, and the check below then fails.
        made.release();
        m_fileSystem.reset(block);
      }
    }
    if (m_fileSystem == nullptr || files.fileWriteText == nullptr) return ErrorFail();
    // TRUE appends, so earlier lines stay. The failure is recorded on the file-system object, so
    // its errors are taken over from there.
    if (!files.fileWriteText(m_fileSystem.get(), path, text, TRUE)) return ErrorFailFrom(m_fileSystem.get());
  }
  return CVOKInfoBlock::WriteEventLog(item);
}
