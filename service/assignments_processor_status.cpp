// The two status files the assignments processor writes for the console:
// its scheduled assignments (each with its next start and end, its status
// and its kind of schedule) and its running workers (each with its object,
// the assignments it carries and its start). Each write replaces the file
// whole ("ConfigID" 1 under the processor's folder); the stop deletes both.
// It promises to read of a running worker only what the worker offers
// other threads: what it noted of its object before it started, and the
// names of the running copies its copies stand for.
#include "core/strings/resource.h"
#include "service/assignments_processor.h"
#include "service/assignments_processor_internal.h"

// Turns the processor's live state into two lists of status items and saves them as config files.
// Both writers work alike: a list block is built on the stack, linked to the processor, filled
// from the configured assignments or the worker list, and saved by one call at the end. A return
// with an error before that call therefore saves nothing of the half-built list. The items store
// plain values such as times, status numbers and icon indexes; the texts a list shows are worked
// out from them on request in GetComputedValue, and the icons in GetImageIndex.
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignment, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataAssignments, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadRunning, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CZIBVOKAssignmentsProcessorDataThreadsRunning, CVOKInfoBlock)

using vok_assignments_processor::MakeInvalid;
using vok_assignments_processor::NameOf;
using vok_assignments_processor::TimeItem;

namespace {

// Status texts of the console's lists.
constexpr DWORD kTextAssignmentRunning = 15000861;
constexpr DWORD kTextAssignmentDisabled = 15000862;
constexpr DWORD kTextAssignmentNotRunning = 15000863;
constexpr DWORD kTextThreadStatus0 = 15000875;
constexpr DWORD kTextThreadStatus1 = 15000876;
constexpr DWORD kTextThreadAssignments = 15000883;

// Reads a number by item name. A missing item and one of another type both read as 0, so a caller
// can't tell them from a stored 0.
DWORD DwordItem(const CVOKInfoBlock* block, const char16_t* name) {
  const auto* value = DYNAMIC_DOWNCAST(mDWORD, block->GetDataItem(name));
  return value != nullptr ? value->GetValue() : 0;
}

}  // namespace

// --- Status data ----------------------------------------------------------------------------

CZIBVOKAssignmentsProcessorDataAssignment::CZIBVOKAssignmentsProcessorDataAssignment(DWORD classId)
    : CVOKInfoBlock(classId) {
  // The members are registered by address, so a value set on a member is what a save writes under
  // the name given here.
  AddDataItem(&m_nextStart, CVOKString(u"NextStart"), kItemSaved);
  AddDataItem(&m_nextEnd, CVOKString(u"NextEnd"), kItemSaved);
  AddDataItem(&m_previousStart, CVOKString(u"PreviousStart"), kItemSaved);
  AddDataItem(&m_previousEnd, CVOKString(u"PreviousEnd"), kItemSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemSaved);
  AddDataItem(&m_scheduleType, CVOKString(u"ScheduleType"), kItemSaved);
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  // Times start out invalid so that one never filled in can be told from a real time; the writer
  // tests NextStart this way before it derives NextEnd.
  for (CVOKTime* time : {&m_nextStart, &m_nextEnd, &m_previousStart, &m_previousEnd}) MakeInvalid(*time);
}

// Answers SummaryStatus from the stored status and leaves other names to the base class. A status
// that is neither running nor disabled gets the "not running" text.
BOOL CZIBVOKAssignmentsProcessorDataAssignment::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummaryStatus") != 0) return CVOKInfoBlock::GetComputedValue(name, holder);
  DWORD textId = kTextAssignmentNotRunning;
  if (m_status.GetValue() == kStatusRunning) textId = kTextAssignmentRunning;
  if (m_status.GetValue() == kStatusDisabled) textId = kTextAssignmentDisabled;
  holder.HoldObject(new CVOKStringResource(textId), TRUE);
  return TRUE;
}

int CZIBVOKAssignmentsProcessorDataAssignment::GetImageIndex(BOOL /*selected*/) const {
  // Disabled is tested first, so a disabled recurring assignment gets 41 and not 42.
  if (m_status.GetValue() == kStatusDisabled) return 41;
  switch (m_scheduleType.GetValue()) {
    case CZCVOKSchedule::kRecurring: return 42;
    case CZCVOKSchedule::kRealTime: return 39;
    default: return 38;
  }
}

CZIBVOKAssignmentsProcessorDataAssignments::CZIBVOKAssignmentsProcessorDataAssignments(DWORD classId)
    : CVOKInfoBlock(classId) {
  SetConfigID(1);
  // The class set here is what CreateSubBlock makes when the writer passes null for the class.
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataAssignment), 1);
}

CZIBVOKAssignmentsProcessorDataThreadRunning::CZIBVOKAssignmentsProcessorDataThreadRunning(DWORD classId)
    : CVOKInfoBlock(classId) {
  AddDataItem(&m_displayName, CVOKString(u"DisplayName"), kItemSaved);
  AddDataItem(&m_assignmentNames, CVOKString(u"AssignmentDisplayNames"), kItemSaved);
  AddDataItem(&m_startTime, CVOKString(u"StartTime"), kItemSaved);
  AddDataItem(&m_objectClass, CVOKString(u"ObjectClass"), kItemSaved);
  AddDataItem(&m_objectIcon, CVOKString(u"ObjectIcon"), kItemSaved);
  AddDataItem(&m_status, CVOKString(u"Status"), kItemSaved);
  MakeInvalid(m_startTime);
}

BOOL CZIBVOKAssignmentsProcessorDataThreadRunning::GetComputedValue(const CString& name,
                                                                    CVOKPtrAutoDeleteObject& holder) {
  if (name.CompareNoCase(u"SummaryStatus") == 0) {
    // Texts exist for status 0 and 1 alone; a higher value yields an empty text, and the name
    // still counts as answered.
    if (m_status.GetValue() > 1) {
      holder.HoldObject(new CVOKString(), TRUE);
    } else {
      holder.HoldObject(new CVOKStringResource(m_status.GetValue() == 0 ? kTextThreadStatus0 : kTextThreadStatus1),
                        TRUE);
    }
    return TRUE;
  }
  if (name.CompareNoCase(u"SummaryAssignments") == 0) {
    holder.HoldObject(new CVOKStringResource(kTextThreadAssignments), TRUE);
    return TRUE;
  }
  return CVOKInfoBlock::GetComputedValue(name, holder);
}

int CZIBVOKAssignmentsProcessorDataThreadRunning::GetImageIndex(BOOL /*selected*/) const {
  // The index was taken from the object's own block before its worker started, so it is handed
  // back as it is.
  return m_objectIcon.GetValue();
}

CZIBVOKAssignmentsProcessorDataThreadsRunning::CZIBVOKAssignmentsProcessorDataThreadsRunning(DWORD classId)
    : CVOKInfoBlock(classId) {
  SetConfigID(1);
  SetSubBlockClass(RUNTIME_CLASS(CZIBVOKAssignmentsProcessorDataThreadRunning), 1);
}

// --- Status files ------------------------------------------------------------------------------------

BOOL CZPVOKAssignmentsProcessor::WriteScheduledAssignmentsData(CZIBVOKAssignments* configured) {
  if (configured == nullptr) return ErrorFail();
  CZIBVOKAssignmentsProcessorDataAssignments data;
  // StopWorkers sets the same link on an empty list before it deletes the file, so the write and
  // the delete address the same place.
  data.SetParentLink(this);
  // The file is the processor's alone: each write replaces it.
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < configured->GetSubBlockCountDirect(); ++i) {
    // A stop or pause request ends the filling but not the write: the items gathered so far are
    // still saved below.
    if (CheckPauseAndStop()) break;
    auto* assignment = DYNAMIC_DOWNCAST(CZPVOKAssignment, configured->GetSubBlockAt(i));
    if (assignment == nullptr) continue;
    CZCVOKSchedule& schedule = assignment->GetSchedule();
    const DWORD type = schedule.GetScheduleType();
    // Real-time schedules and other kinds get no item; the code below works out a start for these
    // two kinds only.
    if (type != CZCVOKSchedule::kOnce && type != CZCVOKSchedule::kRecurring) continue;
    auto* item =
        DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataAssignment, data.CreateSubBlock(nullptr, 1, CString(), -1));
    if (item == nullptr) return ErrorFail();
    item->SetConfigID(assignment->GetConfigID());
    item->SetDisplayNameValue(NameOf(assignment));
    item->SetScheduleType(type);
    // A disabled assignment is still listed, but its schedule is not evaluated and its times stay
    // invalid.
    if (!assignment->ConditionsCheckBeforeRun()) {
      item->SetStatus(CZIBVOKAssignmentsProcessorDataAssignment::kStatusDisabled);
      continue;
    }
    const CVOKTime now = CVOKTime::GetCurrentTime();
    BOOL inWindow = FALSE;
    // The error is passed to the processor before the schedule's own errors are cleared; the other
    // order would lose it. One schedule that fails ends the whole write.
    if (!schedule.EvaluateObject(this, &inWindow)) {
      ErrorFailFrom(&schedule);
      schedule.ClearErrors();
      return FALSE;
    }
    CVOKTime next;
    MakeInvalid(next);
    BOOL timeOfDay = FALSE;
    if (type == CZCVOKSchedule::kRecurring) {
      // Inside its window a recurring schedule reports the occurrence now under way, so NextStart
      // may lie in the past. A search can succeed and still leave the time invalid, which means
      // there is no start to show.
      const BOOL found = inWindow ? schedule.FindCurrentOccurrence(now, next) : schedule.FindNextOccurrence(now, next);
      if (!found) {
        ErrorFailFrom(&schedule);
        schedule.ClearErrors();
        return FALSE;
      }
      timeOfDay = next.IsValid();
    } else {
      const CVOKTime* startDate = TimeItem(&schedule, u"StartDate");
      // A one-time start counts while its window is open or when StartDate lies after now.
      // Otherwise NextStart stays invalid, and NextEnd with it.
      if (startDate != nullptr && startDate->IsValid() && (inWindow || startDate->IsAfter(now))) {
        next = *startDate;
        timeOfDay = TRUE;
      }
    }
    // The date and the time of day are separate schedule items and are joined here, with the
    // seconds set to 0: 5 March with a TimeStart of 22:30:45 gives 5 March 22:30:00. Without a
    // valid TimeStart the date keeps the time it came with.
    if (timeOfDay) {
      const CVOKTime* timeStart = TimeItem(&schedule, u"TimeStart");
      if (timeStart != nullptr && timeStart->IsValid())
        next.SetTimeOfDay(timeStart->GetHour(), timeStart->GetMinute(), 0);
      item->GetNextStart() = next;
    }
    // An end is derived from the duration only for TimeEndType 0, which a missing item also reads
    // as. A start of 5 March 22:30 with a duration of three hours ends on 6 March at 01:30. With
    // other types NextEnd stays invalid.
    if (DwordItem(&schedule, u"TimeEndType") == 0 && item->GetNextStart().IsValid()) {
      CVOKTime end = item->GetNextStart();
      if (const auto* duration = DYNAMIC_DOWNCAST(CVOKTimeSpan, schedule.GetDataItem(u"TimeDuration"))) {
        end.AddSpan(*duration);
        item->GetNextEnd() = end;
      }
    }
    // Running means that the processor holds a running copy, whatever the schedule's window says.
    item->SetStatus(FindRunning(assignment) != nullptr ? CZIBVOKAssignmentsProcessorDataAssignment::kStatusRunning
                                                       : CZIBVOKAssignmentsProcessorDataAssignment::kStatusNotRunning);
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}

BOOL CZPVOKAssignmentsProcessor::WriteThreadsRunningData() {
  CZIBVOKAssignmentsProcessorDataThreadsRunning data;
  data.SetParentLink(this);
  data.SetReplacesConfigFile(TRUE);
  for (INT i = 0; i < m_threads.GetSubBlockCountDirect(); ++i) {
    CZPVOKAssignmentsProcessorThread* thread = m_threads.GetThreadAt(i);
    // A kept worker is no longer the processor's work.
    if (thread == nullptr || thread->IsKeptAtStop()) continue;
    CVOKArrayPtr objects;
    // A worker without an object copy has nothing to show. Its error is cleared and the worker
    // skipped, so it doesn't fail the write for the others.
    if (!thread->GetThreadObjects(objects)) {
      thread->ClearErrors();
      continue;
    }
    const CZIBVOKThreadInfo* info = thread->GetThreadInfo();
    // The start time comes from the thread info, so a worker without one is left out.
    if (info == nullptr) continue;
    // The worker's object and copies are its own while it runs: the item
    // takes what the thread noted of its object before it started, and the
    // names of the running assignments its copies stand for.
    for (INT n = 0; n < objects.GetCount(); ++n) {
      if (DYNAMIC_DOWNCAST(CVOKInfoBlock, static_cast<CVOKObject*>(objects.GetAt(n))) == nullptr) continue;
      auto* item = DYNAMIC_DOWNCAST(CZIBVOKAssignmentsProcessorDataThreadRunning,
                                    data.CreateSubBlock(nullptr, 1, CString(), -1));
      if (item == nullptr) return ErrorFail();
      item->SetConfigID(thread->GetConfigID());
      item->SetDisplayNameValue(thread->GetObjectDisplayName().GetCString());
      item->SetObjectIcon(thread->GetObjectIcon());
      item->SetObjectClass(thread->GetObjectClassID());
      item->GetStartTime() = info->GetStarted();
      for (INT j = 0; j < thread->GetThreadAssignments().GetSubBlockCountDirect(); ++j) {
        const CZPVOKAssignment* copy = thread->GetThreadAssignmentAt(j);
        CZPVOKAssignment* running = nullptr;
        // A copy is matched to its running assignment by ConfigID, which StartObjectThread carried
        // over when it made the copy. With running assignments 7 and 12, a copy numbered 12 passes
        // over 7 and stops at 12. A null copy skips the search.
        for (INT r = 0; copy != nullptr && running == nullptr && r < m_running.GetSubBlockCountDirect(); ++r) {
          CZPVOKAssignment* candidate = GetRunningAt(r);
          if (candidate != nullptr && candidate->GetConfigID() == copy->GetConfigID()) running = candidate;
        }
        // A copy whose running assignment is no longer in the list adds no name, and the item is
        // written without it.
        if (running != nullptr) item->GetAssignmentDisplayNames().Add(NameOf(running));
      }
    }
  }
  if (!data.SaveConfig(FALSE)) return ErrorFailFrom(&data);
  return TRUE;
}
