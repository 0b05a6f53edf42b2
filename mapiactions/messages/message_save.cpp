// Saving a message's RTF body to a file named by the save's options (control
// characters dropped), moving a message to a file (saved first, then deleted),
// and moving a message into an archive (PST) file: one fixed file, or one per
// month, quarter or year of its received time (a message received before 1982
// is refused), keeping its folder path inside the file. The archive files used
// in a run are kept open in the run's list under those keys.
#include "mapiactions/messages/message_save.h"

#include <string>

#include "core/strings/literal.h"
#include "core/time/time.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/stores/mapi_store_block.h"
#include "mapiactions/bodies/body_read.h"
#include "mapiactions/conditions/message_conditions.h"
#include "mapiactions/messages/message_actions.h"
#include "mapiactions/messages/subject_prefixes.h"
#include "mapiactions/sessions/session_actions.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "config/filesystem/file_system.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The subject's reply and forward prefixes.
constexpr DWORD kTextReFw = 15000299;

// Control characters (NUL among them) have no place in a file name.
void ControlCharsReplace(CString& text) {
  // Every replaced character gives exactly one blank, so the length stays the same: "A", tab, "B"
  // becomes "A B".
  std::u16string out(text.view());
  for (char16_t& ch : out) {
    if (ch < 0x20 || ch == 0x7F) ch = u' ';
  }
  text = CString(std::move(out));
}

// Cuts the text at the end until its UTF-8 form has at most the bytes,
// never between the two halves of a surrogate pair.
void CutToBytes(CString& text, size_t bytes) {
  // The UTF-8 size is measured anew after each cut because one UTF-16 unit may stand for one, two
  // or three bytes, and a surrogate pair for four. With a limit of 4, "aéé" (5 bytes) loses its
  // last letter and ends as "aé" with 3 bytes; a limit of 0 empties the text.
  std::u16string value(text.view());
  while (!value.empty() && CString(value).ToUtf8().size() > bytes) {
    value.pop_back();
    // When the unit just removed was the second half of a pair, its first half (0xD800 to 0xDBFF)
    // is now last and has to go too, or the name would end in half a character. The empty check
    // comes first because back() on an empty string is undefined.
    if (!value.empty() && value.back() >= 0xD800 && value.back() <= 0xDBFF) value.pop_back();
  }
  text = CString(std::move(value));
}

// Names that stand for devices on the systems that share these folders
// ("CON", "NUL", "COM1" ...), with or without an extension: a "_" keeps them
// plain file names.
void DeviceNameGuard(CString& base) {
  static constexpr const char16_t* kDevices[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CLOCK$"};
  // The comparison uses the part before the first dot, without trailing blanks: "NUL.tar.rtf"
  // gives "NUL", and "con .rtf" gives "con", which matches because case is ignored.
  CString stem = base;
  const int dot = stem.Find(u'.');
  if (dot >= 0) stem = stem.Left(dot);
  stem.TrimRight();
  bool device = false;
  for (const char16_t* name : kDevices) device = device || stem.CompareNoCase(CString(name)) == 0;
  // Numbered devices are exactly four characters long, so "COM1" and "lpt9" match while "COM10"
  // and "COMA" stay as they are. The length test also makes reading stem[3] valid.
  if (stem.GetLength() == 4 &&
      (stem.Left(3).CompareNoCase(CString(u"COM")) == 0 || stem.Left(3).CompareNoCase(CString(u"LPT")) == 0)) {
    device = device || (stem[3] >= u'0' && stem[3] <= u'9');
  }
  // The name is put together again from the trimmed stem, so "con .a.rtf" becomes "con_.a.rtf".
  // The dot's position still fits the base, because the stem began as an unchanged copy of it.
  if (device) base = stem + CString(u"_") + (dot >= 0 ? base.Mid(dot) : CString());
}

// The display text of a time for a file name; FALSE when it has none.
BOOL TimeText(const CVOKTime& time, CString& text) {
  CVOKString display;
  if (!time.GetDisplayText(display, CString())) return FALSE;
  text = display.GetCString();
  return TRUE;
}

}  // namespace

// Control characters become blanks before the trim, so one at either end of the subject disappears
// with the other blanks. The device check has to come last, as it must see the finished name.
CString MapiMessageFileName(CString subject, int limit, CString dates) {
  ControlCharsReplace(subject);
  subject.Trim();
  FilenameInvalidCharsReplace(subject, CString(u" "));
  // A negative limit leaves the length alone; a limit of 0 empties the subject, so that the name
  // consists of the dates and the extension. Characters are counted here, while the byte limit is
  // applied separately below.
  if (limit >= 0 && subject.GetLength() > limit) subject = subject.Left(limit);
  ControlCharsReplace(dates);
  // The subject gives way first when the name would be too long, then the
  // dates; the extension always stays.
  const CString extension(u".rtf");
  // With kMaxNameBytes at 200 the name may take 199 bytes, and the one byte DeviceNameGuard may
  // add brings it to 200 at most.
  const size_t most = CZAVOKMapiMessageSaveFilenameGet::kMaxNameBytes - 1;  // room for a device name's "_"
  // ".rtf" takes 4 of the 199 bytes, which leaves the dates at most 195, so the extension fits
  // even when the dates are very long.
  CutToBytes(dates, most - extension.ToUtf8().size());
  const CString tail = dates + extension;
  const size_t tailBytes = tail.ToUtf8().size();
  // The subject gets what the tail leaves: dates of 20 bytes make a tail of 24, so up to 175 bytes
  // of subject remain. The comparison keeps the unsigned subtraction from wrapping round to a huge
  // limit.
  CutToBytes(subject, tailBytes < most ? most - tailBytes : 0);
  // Replacing characters keeps the length: the name stays within the limit.
  CString name = subject + tail;
  // The dates have only had their control characters replaced so far, and a time text may hold
  // separators such as ":" that a file name cannot. This pass covers them, ahead of the device
  // check.
  FilenameInvalidCharsReplace(name, CString(u" "));
  DeviceNameGuard(name);
  return name;
}

// --- The message's file name -----------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSaveFilenameGet, CVOKAction)

CZAVOKMapiMessageSaveFilenameGet::CZAVOKMapiMessageSaveFilenameGet(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiMessage),
                                                  RUNTIME_CLASS(CZIBVOKFile));
  // The list works as a cache: Execute fills it from the text resource the first time prefixes
  // have to be removed, and later messages handled by the same action reuse it.
  AddDataItem(&m_textReFw, CVOKString(u"TextReFw"), kItemNotSaved);
}

// Expects the file's "FullPath" to hold the target folder already, since the name is joined to it
// at the end. That is why the save runs this step after the location and subfolder steps.
BOOL CZAVOKMapiMessageSaveFilenameGet::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = nullptr;
  CZIBVOKFile* file = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, message, file)) return FALSE;
  // The naming options belong to the save action, which is reached through the parent link set in
  // its constructor. Used without a CZAVOKMapiMessageSave above it, this action fails.
  auto* save = DYNAMIC_DOWNCAST(CZAVOKMapiMessageSave, FindAncestorOfClass(RUNTIME_CLASS(CZAVOKMapiMessageSave)));
  if (save == nullptr) return ErrorFail();
  CZIBVOKMapiMessageOptionsFilename& options = save->GetOptionsFilename();

  CVOKString subjectText;
  if (!message->ReadNamedValue(CString(u"Subject"), &subjectText)) return ErrorFailFrom(message);
  CString subject = subjectText.GetCString();
  if (options.GetRemoveReFw().GetValue()) {
    if (m_textReFw.GetCount() == 0 && !LoadTextResourceSplit(kTextReFw, m_textReFw, CString(u"%"), FALSE)) {
      // A failed load may leave part of the list behind. Emptying it makes the next message load
      // it again, where a partial list would pass the count check above as complete.
      m_textReFw = CVOKArrayString();
      return ErrorFailEmpty();
    }
    // A load that succeeds but yields no prefixes is an error as well: the option asks for their
    // removal, and the subject would otherwise go through unchanged without notice.
    if (m_textReFw.GetCount() == 0) return ErrorFailEmpty();
    VOKSubjectPrefixesRemove(subject, m_textReFw);
  }
  // MapiMessageFileName takes a negative number as no limit, so -1 stands as long as the option is
  // off.
  int limit = -1;
  if (options.GetLimitSubject().GetValue()) {
    limit = static_cast<int>(options.GetLimitSubjectCharacters().GetValue());
  }
  CString dates;
  if (options.GetAddReceivedDateTime().GetValue()) {
    CVOKTime received;
    if (!message->ReadNamedValue(CString(u"Received"), &received)) return ErrorFailFrom(message);
    CString text;
    if (!TimeText(received, text)) return ErrorFail();
    // Each date brings its own leading blank, so the parts can be joined without further
    // separators: "Report" with one date becomes "Report", blank, date, ".rtf".
    dates += CString(u" ") + text;
  }
  if (options.GetAddLastModifiedDateTime().GetValue()) {
    CVOKTime modified;
    if (!message->ReadNamedValue(CString(u"MAPI=30080040"), &modified)) return ErrorFailFrom(message);
    CString text;
    // Unlike the received time above, a last change without a display text is simply left out of
    // the name. A failure to read the property still ends the action.
    if (TimeText(modified, text) && !text.IsEmpty()) dates += CString(u" ") + text;
  }
  const CString name = MapiMessageFileName(subject, limit, dates);
  // The name is one file inside the folder made so far: the checked join
  // refuses anything else.
  CString joined;
  if (!VOKAppendRelativePath(file->GetFullPath().GetCString(), name, joined)) return ErrorFail();
  file->SetFullPath(joined);
  return TRUE;
}

// --- Save ---------------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageSave, CVOKAction)

CZAVOKMapiMessageSave::CZAVOKMapiMessageSave(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), CVOKPtrRuntimeClass(CVOKString(u"MailMessage")));
  AddSubBlock(&m_optionsFilename, 1, CString(u"OptionsFilename"));
  AddSubBlock(&m_optionsDuplicate, 1, CString(u"OptionsDuplicate"));
  AddSubBlock(&m_optionsSubfolder, 1, CString(u"OptionsSubfolder"));
  AddSubBlock(&m_optionsLocation, 1, CString(u"OptionsLocation"));
  m_optionsLocation.GetNetworkFolder().SetUNCOnly(TRUE);
  AddSubBlock(&m_commandLine, 1);
  AddDataItem(&m_resultFile, CVOKString(u"ResultFile"), kItemNotSaved);
  // The copy and location steps are handed the addresses of this action's own option blocks, so
  // what is set through GetOptionsDuplicate and GetOptionsLocation is what they work with.
  m_fileCopy.SetDuplicateOptions(&m_optionsDuplicate);
  m_locationInitialize.SetLocation(&m_optionsLocation);
  for (CVOKInfoBlock* member :
       {static_cast<CVOKInfoBlock*>(&m_fileCopy), static_cast<CVOKInfoBlock*>(&m_locationInitialize),
        static_cast<CVOKInfoBlock*>(&m_subfolderInitialize), static_cast<CVOKInfoBlock*>(&m_filenameGet)}) {
    // The parent link lets a step find the save above it. m_filenameGet depends on this: it
    // searches its ancestors for the naming options and fails when there is no save among them.
    member->SetParentLink(this);
  }
}

BOOL CZAVOKMapiMessageSave::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  // The move to a file inherits this method and GetTextResourceID without overriding them, so the
  // runtime class decides which set of numbers applies.
  if (IsKindOf(RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile))) {
    return MapiDisplayByPolicy(*this, settings, 17000108, 17000268, 17000118);
  }
  return MapiDisplayByPolicy(*this, settings, 17000103, 17000269, 17000117);
}

DWORD CZAVOKMapiMessageSave::GetTextResourceID(DWORD textKind) const {
  const BOOL move = IsKindOf(RUNTIME_CLASS(CZAVOKMapiMessageMoveToFile));
  switch (textKind) {
    case kTextKindDisplayName: return move ? 15000271 : 15000244;
    case kTextKindDescriptionShort: return move ? 15000393 : 15000392;
    case kTextKindDescription:
      // The location's type is looked at only once the action is configured; until then the
      // description is the same text as the display name.
      if (!IsConfigured()) return move ? 15000271 : 15000244;
      switch (const_cast<CZIBVOKFileOptionsLocation&>(m_optionsLocation).GetLocationType().GetValue()) {
        case CZIBVOKFileOptionsLocation::kNetworkFolder: return move ? 15000273 : 15000246;
        case CZIBVOKFileOptionsLocation::kWebFolder: return move ? 15001756 : 15001755;
        case CZIBVOKFileOptionsLocation::kHomeDirectory: return move ? 15001757 : 15001754;
        // A location type outside the three cases has no description, which is reported as 0.
        default: return 0;
      }
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

CZIBVOKFile* CZAVOKMapiMessageSave::GetResultFile() const {
  return DYNAMIC_DOWNCAST(CZIBVOKFile, m_resultFile.GetPtr());
}

// Builds the target path in a new result file, reads the body into memory, stamps it with the
// message's times and copies it to that path. Each step relies on the ones before it, and the
// first failure ends the run with that step's errors on this action.
BOOL CZAVOKMapiMessageSave::Execute(CVOKObject* object) {
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  auto* source =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(message, CVOKLookup(CString(u"MailObjectSource")), FALSE));
  if (source == nullptr) return ErrorFail();
  // The result of an earlier run is dropped and a new file object made before the steps begin. The
  // object therefore exists before anything is written, and the return value of Execute is what
  // tells whether the save succeeded.
  m_resultFile.Clear();
  if (!m_resultFile.CreateObjectOfClass(CVOKPtrRuntimeClass(RUNTIME_CLASS(CZIBVOKFile)))) return ErrorFail();
  CZIBVOKFile* file = GetResultFile();
  if (file == nullptr) return ErrorFail();

  // The order builds the path from the left: location, subfolder, then file name. The location is
  // worked out from the mail source the message belongs to, the other two from the message itself.
  if (!m_locationInitialize.RunWithSourceAndDestination(source, file)) return ErrorFailFrom(&m_locationInitialize);
  if (!m_subfolderInitialize.RunWithSourceAndDestination(message, file)) {
    return ErrorFailFrom(&m_subfolderInitialize);
  }
  if (!m_filenameGet.RunWithSourceAndDestination(message, file)) return ErrorFailFrom(&m_filenameGet);

  CZIBVOKMapiMessageBody& body = message->GetBody();
  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageBodyReadRTF)), &body, nullptr,
                        nullptr)) {
    return FALSE;
  }
  // The body lives in the message, not on disk: the file takes the
  // message's times (its received time, else its last change), as a saved
  // attachment does.
  CVOKTime stamp;
  // A received time that cannot be read or is not valid, as may happen with a draft, leads to the
  // last change. With neither, the save stops before the copy.
  if (!message->ReadNamedValue(CString(u"Received"), &stamp) || !stamp.IsValid()) {
    if (!message->ReadNamedValue(CString(u"MAPI=30080040"), &stamp) || !stamp.IsValid()) return ErrorFailNullObject();
  }
  body.SetDataItemValue(CString(u"LastModified"), &stamp);
  body.SetDataItemValue(CString(u"CreationTime"), &stamp);
  // This has to be set before the copy, which takes the body block as its source file.
  body.SetContentOnDisk(FALSE);
  if (!m_fileCopy.RunWithSourceAndDestination(&body, file)) return ErrorFailFrom(&m_fileCopy);

  // The command line comes last because it needs the written file. If it fails, the whole action
  // fails although the file is already there; in a move to a file, the message is then not
  // deleted.
  if (m_commandLine.ConditionsCheckBeforeRun()) {
    if (!m_commandLine.Run(file, FALSE)) return ErrorFailFrom(&m_commandLine);
  }
  return TRUE;
}

// --- Move to a file ---------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageMoveToFile, CZAVOKMapiMessageSave)

CZAVOKMapiMessageMoveToFile::CZAVOKMapiMessageMoveToFile(DWORD classId) : CZAVOKMapiMessageSave(classId) {}

// The deletion is reached only after the inherited save has returned TRUE, which includes the
// command line when that is enabled.
BOOL CZAVOKMapiMessageMoveToFile::Execute(CVOKObject* object) {
  if (!CZAVOKMapiMessageSave::Execute(object)) return FALSE;
  auto* message = DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, object);
  if (message == nullptr) return ErrorFail();
  CZCVOKMapiMessageAttsNone noAttachments;
  BOOL none = FALSE;
  if (!noAttachments.Evaluate(message, none)) return ErrorFailFrom(&noAttachments);
  CZAVOKMapiMessageDelete remove;
  remove.SetParentLink(this);
  // The saved file holds the RTF body, not the attachments. Permanent deletion is therefore chosen
  // only when the condition reports that there are none; otherwise the message can still be found
  // in Deleted Items.
  remove.GetType().SetValue(none ? CZAVOKMapiMessageDelete::kTypePermanent
                                 : CZAVOKMapiMessageDelete::kTypeDeletedItems);
  if (!remove.Run(message, FALSE)) return ErrorFailFrom(&remove);
  return TRUE;
}

// --- Move into an archive file ---------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiMessageMoveToPSTFile, CVOKAction)

CZAVOKMapiMessageMoveToPSTFile::CZAVOKMapiMessageMoveToPSTFile(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoSourceAndDestination(GetInputInfo(), CVOKPtrRuntimeClass(CZIBVOKMapiMessage::kClassID),
                                                  CVOKPtrRuntimeClass(CZIBVOKPSTFiles::kClassID));
  AddSubBlock(&m_specificPSTFile, 1, CString(u"SpecificPSTFile"));
  m_specificPSTFile.SetUNCOnly(TRUE);
  AddSubBlock(&m_folder, 1);
  m_folder.SetUNCOnly(TRUE);
  AddDataItem(&m_pstType, CVOKString(u"PSTType"), kItemSaved);
  AddDataItem(&m_timeFrame, CVOKString(u"TimeFrame"), kItemSaved);
  AddDataItem(&m_namingPrefixType, CVOKString(u"NamingPrefixType"), kItemSaved);
  AddDataItem(&m_namingSuffixType, CVOKString(u"NamingSuffixType"), kItemSaved);
  AddDataItem(&m_customNamingPrefix, CVOKString(u"CustomNamingPrefix"), kItemSaved);
  AddDataItem(&m_customNamingSuffix, CVOKString(u"CustomNamingSuffix"), kItemSaved);
  m_structureCopy.SetParentLink(this);
}

DWORD CZAVOKMapiMessageMoveToPSTFile::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName:
    case kTextKindDescription: return 15000420;
    case kTextKindDescriptionShort: return 15000423;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

// Searches in three steps: by key, then by path, and finally by adding a new file to the
// collection. Whichever of the last two succeeds, the file gets the key as its name, so the next
// message with that key ends at the first step.
BOOL CZAVOKMapiMessageMoveToPSTFile::FindPSTFile(CZIBVOKMapiMessage* message, CZIBVOKPSTFiles* files,
                                                 CZIBVOKPSTFile*& found) {
  found = nullptr;
  if (message == nullptr || files == nullptr) return ErrorFail();
  CVOKTime received;
  // The check stands before the choice of archive type, so a message without a usable received
  // time is refused for the specific file too.
  if (!message->ReadNamedValue(CString(u"Received"), &received) || !received.IsValid() || received.GetYear() < 1982) {
    return ErrorFailNullObject();
  }
  CString key;
  CString path;
  if (m_pstType.GetValue() != kSpecificFile) {
    // For a message received in May 2024 the key is "Temp20245" by month, "Temp2024Quarter2" by
    // quarter and "Temp2024" by year.
    key = CString(u"Temp") + CString::FromUtf8(std::to_string(received.GetYear()));
    const int month = received.GetMonth();
    switch (m_timeFrame.GetValue()) {
      case kMonth: key += CString::FromUtf8(std::to_string(month)); break;
      case kQuarter:
        // Without this check month 0 would count as the first quarter, because -1 / 3 is 0 in
        // integer division. For valid months, May gives 4 / 3 + 1 = 2 and December 11 / 3 + 1 = 4.
        if (month < 1 || month > 12) return ErrorFailNullObject();
        key += CString(u"Quarter") + CString::FromUtf8(std::to_string((month - 1) / 3 + 1));
        break;
      case kYear: break;
      default: return ErrorFail();
    }
    found = files->FindPSTFile(key);
    // Returning here means that the text resource, the naming parts and the folder are read only
    // while the period has no file in the collection yet.
    if (found != nullptr) return TRUE;
    if (!BuildPSTFileName(message, path)) return FALSE;
  } else {
    key = CString(u"TempPSTSpecific");
    found = files->FindPSTFile(key);
    if (found != nullptr) return TRUE;
    CVOKString specific;
    if (!m_specificPSTFile.ReadNamedValue(CString(u"FullPath"), &specific)) return ErrorFailFrom(&m_specificPSTFile);
    path = specific.GetCString();
  }
  if (path.IsEmpty()) return ErrorFail();
  for (INT i = 0; i < files->GetSubBlockCount(); ++i) {
    auto* candidate = DYNAMIC_DOWNCAST(CZIBVOKPSTFile, files->GetSubBlockAt(i));
    // A file may already be listed under another name. Comparing paths without regard to case
    // finds it, so the collection does not get a second entry for the same path.
    if (candidate != nullptr && candidate->GetFullPath().GetCString().CompareNoCase(path) == 0) {
      found = candidate;
      break;
    }
  }
  if (found == nullptr) {
    found = files->AddPSTFile();
    if (found == nullptr) return ErrorFail();
    found->SetFullPath(path);
  }
  found->SetName(key);
  return TRUE;
}

// An empty part returned with TRUE means that nothing is to be added; a failure is reported
// through the return value alone.
BOOL CZAVOKMapiMessageMoveToPSTFile::NamingPart(CZIBVOKMapiMessage* message, DWORD type, const CVOKString& custom,
                                                CString& part) {
  part = CString();
  switch (type) {
    case kNamingOwner: {
      auto* owner =
          DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(message, CVOKLookup(CString(u"MailObjectSource")), FALSE));
      if (owner == nullptr) return ErrorFail();
      CVOKString name;
      if (!owner->ReadNamedValue(CString(u"DisplayName"), &name)) return ErrorFailFrom(owner);
      part = name.GetCString();
      ControlCharsReplace(part);
      FilenameInvalidCharsReplace(part, CString(u" "));
      // The replacements put blanks in place of characters and do not shorten the text, so this
      // catches an owner whose display name was empty from the start.
      if (part.IsEmpty()) return ErrorFailNullObject();
      return TRUE;
    }
    case kNamingCustom: part = custom.GetCString(); return TRUE;
    case kNamingNone: return TRUE;
    default: return ErrorFail();
  }
}

BOOL CZAVOKMapiMessageMoveToPSTFile::BuildPSTFileName(CZIBVOKMapiMessage* message, CString& path) {
  path = CString();
  if (message == nullptr) return ErrorFail();
  DWORD textId = 0;
  switch (m_timeFrame.GetValue()) {
    case kMonth: textId = kTextMonth; break;
    case kQuarter: {
      CVOKTime received;
      if (!message->ReadNamedValue(CString(u"Received"), &received)) return ErrorFailFrom(message);
      const int month = received.GetMonth();
      if (month < 1 || month > 12) return ErrorFailNullObject();
      // The four quarter texts must keep consecutive numbers in order: August gives (8 - 1) / 3 =
      // 2, so 15000451 + 2 = 15000453, the third quarter.
      textId = kTextQuarter1 + static_cast<DWORD>((month - 1) / 3);
      break;
    }
    case kYear: textId = kTextYear; break;
    default: return ErrorFail();
  }
  CVOKString period;
  if (!message->LoadTextResource(textId, period, TRUE)) return ErrorFailFrom(message);
  CString name = period.GetCString();
  CString prefix;
  if (!NamingPart(message, m_namingPrefixType.GetValue(), m_customNamingPrefix, prefix)) return FALSE;
  // Prefix and suffix are set off by one blank, and empty ones add none: prefix "Sales", period
  // text "2024" and suffix "Old" give "Sales 2024 Old.pst".
  if (!prefix.IsEmpty()) name = prefix + CString(u" ") + name;
  CString suffix;
  if (!NamingPart(message, m_namingSuffixType.GetValue(), m_customNamingSuffix, suffix)) return FALSE;
  if (!suffix.IsEmpty()) name = name + CString(u" ") + suffix;
  // An ending already present is kept in whatever case it is written, so "Old.PST" does not become
  // "Old.PST.pst". It can come from a custom suffix.
  if (name.GetLength() < 4 || name.Right(4).CompareNoCase(CString(u".pst")) != 0) name += CString(u".pst");

  CVOKString folder;
  if (!m_folder.ReadNamedValue(CString(u"FullPath"), &folder)) return ErrorFailFrom(&m_folder);
  if (folder.IsEmpty()) return ErrorFail();
  // One file inside the configured folder, whatever the texts hold.
  if (!VOKAppendRelativePath(folder.GetCString(), name, path)) return ErrorFail();
  return TRUE;
}

// The message moves in the last step, after its archive file is chosen, that file's session is
// logged on and the target folder exists. A failure in an earlier step returns before the move is
// attempted.
BOOL CZAVOKMapiMessageMoveToPSTFile::Execute(CVOKObject* object) {
  CZIBVOKMapiMessage* message = nullptr;
  CZIBVOKPSTFiles* files = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, message, files)) return FALSE;
  CZIBVOKPSTFile* file = nullptr;
  if (!FindPSTFile(message, files, file)) return FALSE;
  if (file == nullptr) return ErrorFail();

  // The session is kept as a sub-block of the archive file, so later messages for the same file
  // find it here and skip the logon.
  auto* session =
      DYNAMIC_DOWNCAST(CZIBVOKMapiSession, file->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiSession), FALSE, TRUE));
  if (session == nullptr) {
    session =
        DYNAMIC_DOWNCAST(CZIBVOKMapiSession, file->CreateSubBlock(RUNTIME_CLASS(CZIBVOKMapiSession), 0, CString(), -1));
  }
  if (session == nullptr) return ErrorFail();
  if (!session->IsLoggedOn()) {
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiSessionLogonPST)), file, session,
                          nullptr)) {
      return ErrorFail();
    }
  }
  auto* folder = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, message->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiFolder)));
  if (folder == nullptr) return ErrorFail();
  // The lookup starts from the archive file's session, not the message's own, so the default store
  // found here is the one inside the archive.
  auto* store = DYNAMIC_DOWNCAST(CZIBVOKMapiStore,
                                 VOKFindByLookup(session, CVOKLookup(CString(u"MailStores.DefaultStore")), TRUE));
  if (store == nullptr) return ErrorFail();

  // The structure copy is a member used for one message after another. Clearing its result first
  // keeps the previous message's folder from being taken as this one's target.
  m_structureCopy.GetResult().Clear();
  if (!m_structureCopy.RunWithSourceAndDestination(folder, store)) return ErrorFailFrom(&m_structureCopy);
  auto* target = DYNAMIC_DOWNCAST(CZIBVOKMapiFolder, m_structureCopy.GetResult().GetTyped());
  if (target == nullptr) return ErrorFail();
  return VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageMoveToFolderMail)), message, target,
                          nullptr);
}
