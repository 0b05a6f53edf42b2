// Saving an attachment of a message to a file, and moving it out of the
// message. The file's place and name follow the action's options (subfolders,
// subject, times) through the checked path join; the data is written and
// flushed before anything of the message changes; a move then deletes the
// attachment, leaves a notice with a link to the file in the body and saves the
// message. A move that cannot finish removes the file it wrote while the stored
// message does not link to it (a file that was there before stays), so a failed
// move leaves neither a lost attachment nor an orphaned file.
#include "mapiactions/attachments/attachment_save.h"

#include <string>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/literal.h"
#include "core/strings/resource.h"
#include "core/time/time.h"
#include "directory/objects/ad_object.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/rules/block_rules.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/objects/mapi_session_block.h"
#include "mapiactions/attachments/attachment_actions.h"
#include "mapiactions/bodies/body_text.h"
#include "mapiactions/bodies/body_write.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "mapiactions/messages/prop_actions.h"
#include "mapiactions/messages/save_subfolder.h"
#include "mapiactions/messages/subject_prefixes.h"
#include "mapiactions/actions/mapi_action_support.h"
#include "platform/mapi/mapi_interfaces.h"
#include "config/filesystem/file_existence.h"
#include "config/filesystem/file_system.h"
#include "system/files/pst_files.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "platform/win32/utf8.h"
#include "infoblock/block/infoblock_config.h"

namespace {

constexpr DWORD kTagMessageClass = 0x001A001F;
constexpr DWORD kTagLastModificationTime = 0x30080040;
constexpr DWORD kTextLinkedAttachmentsName = 15000516;

// "<%Resource=" + the file name with its "." written as "^" + "%>".
CString ResourceFileReference(const char16_t* fileName) {
  CString name(fileName);
  name.Replace(u'.', u'^');
  return CString(u"<%Resource=") + name + CString(u"%>");
}

// How many hyperlink placeholders of entry texts the text holds.
size_t CountLinkPlaceholders(const CString& text) {
  std::u16string copy(text.view());
  return body_text::ReplaceAllNoCase(copy, body_text::kLinkPlaceholder, u"");
}

// The text of a named value of a block; FALSE with the block's errors on the
// action when it cannot be read.
BOOL ReadText(CVOKAction& action, CVOKInfoBlock* block, const char16_t* name, CString& out) {
  CVOKString text;
  if (!block->ReadNamedValue(CString(name), &text)) return action.ErrorFailFrom(block);
  out = text.GetCString();
  return TRUE;
}

}  // namespace

BOOL ExpandAgainst(CVOKInfoBlock& failing, CVOKInfoBlock& context, const CString& text, CVOKString& out) {
  out.Clear();
  IVOKApplication* app = GetAppResources();
  if (app == nullptr) return failing.ErrorFail();
  if (!app->ExpandPlaceholders(CVOKString(text), &context, out, FALSE)) {
    app->CopyErrorsTo(&failing);
    if (failing.GetErrorCount() == 0) failing.ErrorFail();
    return FALSE;
  }
  return TRUE;
}

namespace {

CZIBVOKMapiMessage* SavedAttachmentMessage(const CVOKInfoBlock* block) {
  return DYNAMIC_DOWNCAST(CZIBVOKMapiMessage, block->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)));
}

// Splits a file name at its last dot: the name without its extension and
// the extension without the dot.
void SplitExtension(const CString& fullName, CString& name, CString& extension) {
  const int dot = fullName.ReverseFind(u'.');
  if (dot < 0) {
    name = fullName;
    extension = CString();
    return;
  }
  name = fullName.Left(dot);
  extension = fullName.Mid(dot + 1);
}

bool IsDeviceName(const std::u16string& base) {
  static const char16_t* const kNames[] = {u"CON", u"PRN", u"AUX", u"NUL", u"CONIN$", u"CONOUT$"};
  for (const char16_t* name : kNames) {
    if (CString(base).CompareNoCase(CString(name)) == 0) return true;
  }
  if (base.size() == 4 && (base[3] >= u'0' && base[3] <= u'9')) {
    const CString stem(base.substr(0, 3));
    if (stem.CompareNoCase(CString(u"COM")) == 0 || stem.CompareNoCase(CString(u"LPT")) == 0) return true;
  }
  return false;
}

// Cuts the text so that its UTF-8 form holds at most `limit` bytes, never
// inside a surrogate pair.
std::u16string CutToUtf8(std::u16string text, size_t limit) {
  size_t bytes = platform::Utf8Length(text);
  while (!text.empty() && bytes > limit) {
    size_t cut = 1;
    if (text.size() >= 2 && text.back() >= 0xDC00 && text.back() <= 0xDFFF && text[text.size() - 2] >= 0xD800 &&
        text[text.size() - 2] <= 0xDBFF) {
      cut = 2;
    }
    bytes -= platform::Utf8Length(std::u16string_view(text).substr(text.size() - cut));
    text.resize(text.size() - cut);
    if (!text.empty() && text.back() >= 0xD800 && text.back() <= 0xDBFF) {
      bytes -= platform::Utf8Length(std::u16string_view(text).substr(text.size() - 1));
      text.pop_back();
    }
  }
  return text;
}

std::u16string TrimBlanksAndDots(std::u16string text) {
  const auto drop = [](char16_t ch) { return ch == u' ' || ch == u'.' || ch == u'\t'; };
  while (!text.empty() && drop(text.back())) text.pop_back();
  size_t start = 0;
  // Leading dots stay (".profile" is a name); leading blanks go.
  while (start < text.size() && (text[start] == u' ' || text[start] == u'\t')) ++start;
  return text.substr(start);
}

}  // namespace

CString VOKAttachmentFileNameMakeSafe(const CString& name) {
  // Control characters, and halves of surrogate pairs that stand alone
  // (no file system name can hold them), become blanks.
  const std::u16string_view given = name.view();
  std::u16string text;
  for (size_t i = 0; i < given.size(); ++i) {
    const char16_t ch = given[i];
    const bool high = ch >= 0xD800 && ch <= 0xDBFF;
    const bool low = ch >= 0xDC00 && ch <= 0xDFFF;
    if (high && i + 1 < given.size() && given[i + 1] >= 0xDC00 && given[i + 1] <= 0xDFFF) {
      text.push_back(ch);
      text.push_back(given[++i]);
      continue;
    }
    text.push_back(ch < 0x20 || ch == 0x7F || high || low ? u' ' : ch);
  }
  CString replaced(text);
  FilenameInvalidCharsReplace(replaced, CString(u" "));
  text = TrimBlanksAndDots(std::u16string(replaced.view()));
  if (text.find_first_not_of(u'.') == std::u16string::npos) {
    return given.empty() ? CString() : CString(VOK_ATTACHMENT_FILE_NAME_UNNAMED);
  }
  // The device names of the old systems name no file there, whatever
  // extension follows.
  const size_t firstDot = text.find(u'.');
  std::u16string base = TrimBlanksAndDots(text.substr(0, firstDot));
  if (IsDeviceName(base)) text.insert(text.begin(), u'_');
  if (platform::Utf8Length(text) > static_cast<size_t>(VOK_ATTACHMENT_FILE_NAME_MAX_BYTES)) {
    const size_t lastDot = text.rfind(u'.');
    std::u16string extension = lastDot != std::u16string::npos && lastDot > 0 ? text.substr(lastDot) : u"";
    if (platform::Utf8Length(extension) > 32) extension.clear();
    std::u16string stem = text.substr(0, text.size() - extension.size());
    stem = CutToUtf8(stem, static_cast<size_t>(VOK_ATTACHMENT_FILE_NAME_MAX_BYTES) - platform::Utf8Length(extension));
    text = TrimBlanksAndDots(stem) + extension;
  }
  if (text.find_first_not_of(u'.') == std::u16string::npos) return CString(VOK_ATTACHMENT_FILE_NAME_UNNAMED);
  return CString(text);
}

// --- The file name of a saved attachment ----------------------------------------------------------

BOOL CZAVOKMapiAttachmentSaveFilenameGet::ApplySubject(CZIBVOKMapiAttachmentOptionsFilename* options, CString& name,
                                                       CString subject) {
  if (options == nullptr) return ErrorFail();
  if (options->GetAddSubjectRemoveReFw().GetValue()) {
    CVOKArrayString prefixes;
    if (!VOKSubjectPrefixesLoad(*this, prefixes)) return FALSE;
    VOKSubjectPrefixesRemove(subject, prefixes);
  }
  const DWORD limit = options->GetAddSubjectCharacters().GetValue();
  if (static_cast<DWORD>(subject.GetLength()) > limit) subject = subject.Left(static_cast<int>(limit));
  switch (options->GetAddSubjectType().GetValue()) {
    case CZIBVOKMapiAttachmentOptionsFilename::kSubjectBefore:
      if (!subject.IsEmpty()) name = subject + CString(u" ") + name;
      return TRUE;
    case CZIBVOKMapiAttachmentOptionsFilename::kSubjectAfter:
      if (!subject.IsEmpty()) name = name + CString(u" ") + subject;
      return TRUE;
    case CZIBVOKMapiAttachmentOptionsFilename::kSubjectInstead: name = subject; return TRUE;
    default: return ErrorFail();
  }
}

BOOL CZAVOKMapiAttachmentSaveFilenameGet::Execute(CVOKObject* object) {
  CZIBVOKMapiAttachment* attachment = nullptr;
  CZIBVOKFile* file = nullptr;
  if (!VOKGetSourceAndDestinationAs(*this, object, attachment, file)) return FALSE;
  CZIBVOKMapiMessage* message = SavedAttachmentMessage(attachment);
  auto* save = DYNAMIC_DOWNCAST(CZAVOKMapiAttachmentSave, FindAncestorOfClass(RUNTIME_CLASS(CZAVOKMapiAttachmentSave)));
  if (message == nullptr || save == nullptr) return ErrorFail();
  CZIBVOKMapiAttachmentOptionsFilename& options = save->GetOptionsFilename();
  // The attachment's display name, as its file block names the file; only
  // its last component counts.
  CString displayName;
  if (!ReadText(*this, attachment, u"DisplayName", displayName)) return FALSE;
  CString name;
  CString extension;
  const CString given = CZIBVOKFile::NameOfPath(displayName);
  SplitExtension(given, name, extension);
  // A name with nothing before its last dot (".profile", "." or "..") is
  // its own stem; the safe name below turns one that names no file into a
  // name of its own.
  if (name.IsEmpty()) {
    name = given;
    extension = CString();
  }
  if (name.IsEmpty()) return ErrorFailNullObject();
  if (options.GetAddSubject().GetValue()) {
    CString subject;
    if (!ReadText(*this, message, u"Subject", subject)) return FALSE;
    if (!ApplySubject(&options, name, subject)) return FALSE;
  }
  if (options.GetAddReceivedDateTime().GetValue()) {
    CVOKTime received;
    if (!message->ReadNamedValue(CString(u"Received"), &received)) return ErrorFailFrom(message);
    CVOKString text;
    if (!received.GetDisplayText(text)) return ErrorFail();
    name += CString(u" ") + text.GetCString();
  }
  if (options.GetAddLastModifiedDateTime().GetValue()) {
    CVOKTime modified;
    if (!attachment->ReadNamedValue(MapiValueName(kTagLastModificationTime), &modified)) {
      return ErrorFailFrom(attachment);
    }
    CVOKString text;
    if (modified.IsValid() && !modified.GetDisplayText(text)) return ErrorFail();
    if (!text.IsEmpty()) name += CString(u" ") + text.GetCString();
  }
  if (!extension.IsEmpty()) name += CString(u".") + extension;
  // The name comes from mail: made one harmless name, then joined below the
  // folder by the checked join, so it never leaves it.
  name = VOKAttachmentFileNameMakeSafe(name);
  if (name.IsEmpty()) return ErrorFailNullObject();
  CString joined;
  if (!VOKAppendRelativePath(file->GetFullPath().GetCString(), name, joined)) return ErrorFailNullObject();
  file->SetFullPath(joined);
  CVOKString link;
  file->ReadNamedValue(CString(u"Hyperlink"), &link);
  const CVOKString linked(link.GetCString() + name);
  file->SetDataItemValue(CString(u"Hyperlink"), &linked);
  return TRUE;
}

// --- Save -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentSave, CVOKAction)

CZAVOKMapiAttachmentSave::CZAVOKMapiAttachmentSave(DWORD classId) : CVOKAction(classId) {
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
  AddSubBlock(&m_optionsFilename, 1);
  AddSubBlock(&m_optionsSubfolder, 1);
  AddSubBlock(&m_optionsDuplicate, 1);
  AddSubBlock(&m_optionsLocation, 1);
  m_optionsLocation.GetNetworkFolder().SetUNCOnly(TRUE);
  AddSubBlock(&m_commandLine, 1);
  AddSubBlock(&m_resultFile, 0, CString(u"ResultFile"));
}

BOOL CZAVOKMapiAttachmentSave::Display(CZZVOKInfoBlockDisplaySettings* settings) {
  if (IsKindOf(RUNTIME_CLASS(CZAVOKMapiAttachmentMove))) {
    return MapiDisplayByPolicy(*this, settings, 17000065, 17000267, 17000120);
  }
  return MapiDisplayByPolicy(*this, settings, 17000062, 17000266, 17000119);
}

DWORD CZAVOKMapiAttachmentSave::DescriptionText(DWORD locationType) const {
  switch (locationType) {
    case CZIBVOKFileOptionsLocation::kNetworkFolder: return 15000268;
    case CZIBVOKFileOptionsLocation::kWebFolder: return 15000269;
    case CZIBVOKFileOptionsLocation::kHomeDirectory: return 15000270;
    default: return 0;
  }
}

DWORD CZAVOKMapiAttachmentSave::GetTextResourceID(DWORD textKind) const {
  const BOOL move = IsKindOf(RUNTIME_CLASS(CZAVOKMapiAttachmentMove));
  switch (textKind) {
    case kTextKindDisplayName: return move ? 15000263 : 15000267;
    case kTextKindDescriptionShort: return move ? 15000396 : 15000395;
    case kTextKindDescription:
      if (!IsConfigured()) return move ? 15000263 : 15000267;
      return DescriptionText(const_cast<CZIBVOKFileOptionsLocation&>(m_optionsLocation).GetLocationType().GetValue());
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

BOOL CZAVOKMapiAttachmentSave::Execute(CVOKObject* object) {
  m_fileWritten = FALSE;
  m_resultFile.Clear();
  CVOKString link;
  m_resultFile.ReadNamedValue(CString(u"Hyperlink"), &link);
  if (!m_resultFile.GetFullPath().IsEmpty() || !link.IsEmpty()) return ErrorFail();
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  return SaveAttachment(attachment);
}

BOOL CZAVOKMapiAttachmentSave::SaveAttachment(CZIBVOKMapiAttachment* attachment) {
  auto* source =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(attachment, CVOKLookup(CString(u"MailObjectSource")), FALSE));
  CZIBVOKMapiMessage* message = SavedAttachmentMessage(attachment);
  if (source == nullptr || message == nullptr) return ErrorFail();
  CZIBVOKMapiAttachmentFile& file = attachment->GetFile();

  // The working steps, children of this action so that they find its
  // options.
  CZAVOKFileFolderOptionsLocationInitialize location;
  location.SetLocation(&m_optionsLocation);
  CZAVOKMapiObjectOptionsFileSubfolderInitialize subfolder;
  CZAVOKMapiAttachmentSaveFilenameGet filename;
  CZAVOKFileCopy copy;
  copy.SetDuplicateOptions(&m_optionsDuplicate);
  CVOKAction* steps[] = {&location, &subfolder, &filename, &copy};
  for (CVOKAction* step : steps) step->SetParentLink(this);
  struct Unlink {
    CVOKAction** steps;
    ~Unlink() {
      for (int i = 0; i < 4; ++i) steps[i]->SetParentLink(nullptr);
    }
  } unlink{steps};

  if (!location.RunWithSourceAndDestination(source, &m_resultFile)) return ErrorFailFrom(&location);
  if (!subfolder.RunWithSourceAndDestination(attachment, &m_resultFile)) return ErrorFailFrom(&subfolder);
  if (!filename.RunWithSourceAndDestination(attachment, &m_resultFile)) return ErrorFailFrom(&filename);

  // The attachment's bytes and times, as its file block gives them to the
  // copy: the data from the store, the times the message's received time.
  CZAVOKMapiAttachmentRead read;
  read.SetParentLink(this);
  const BOOL readDone = read.Execute(attachment);
  read.SetParentLink(nullptr);
  if (!readDone) return ErrorFailFrom(&read);
  file.SetContentOnDisk(FALSE);
  file.GetData().Copy(attachment->GetData());
  CVOKTime received;
  if (!message->ReadNamedValue(CString(u"Received"), &received) || !received.IsValid()) received.SetCurrentTime();
  file.SetDataItemValue(CString(u"LastModified"), &received);
  file.SetDataItemValue(CString(u"CreationTime"), &received);

  // A file of no bytes under the name, where the attachment has bytes, is
  // what a write interrupted between creating the file and putting its
  // content in place leaves behind: it goes, so that the copy writes the
  // attachment instead of keeping the empty file as the newer one.
  if (!file.GetData().IsEmpty()) {
    CZIBVOKFile leftover;
    leftover.SetFullPath(m_resultFile.GetFullPath().GetCString());
    CVOKFileSystem fileSystem;
    mSIZE size;
    BOOL exists = FALSE;
    CZCVOKFileExists existence;
    if (existence.Evaluate(&leftover, exists) && exists && fileSystem.FileGetSize(&leftover, size) &&
        size.GetValue() == 0 && !fileSystem.FileDelete(&leftover)) {
      return ErrorFailFrom(&fileSystem);
    }
  }
  if (!copy.RunWithSourceAndDestination(&file, &m_resultFile)) return ErrorFailFrom(&copy);
  m_fileWritten = copy.GetResultCode() == CZAVOKFileCopy::kResultCopied ? TRUE : FALSE;
  if (m_commandLine.IsEnabledValue()) {
    if (!m_commandLine.Run(&m_resultFile, FALSE)) return ErrorFailFrom(&m_commandLine);
  }
  return TRUE;
}

// --- Move -----------------------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CZAVOKMapiAttachmentMove, CZAVOKMapiAttachmentSave)

CZAVOKMapiAttachmentMove::CZAVOKMapiAttachmentMove(DWORD classId) : CZAVOKMapiAttachmentSave(classId) {}

DWORD CZAVOKMapiAttachmentMove::DescriptionText(DWORD locationType) const {
  switch (locationType) {
    case CZIBVOKFileOptionsLocation::kNetworkFolder: return 15000264;
    case CZIBVOKFileOptionsLocation::kWebFolder: return 15000265;
    case CZIBVOKFileOptionsLocation::kHomeDirectory: return 15000266;
    case CZIBVOKFileOptionsLocation::kSingleShareServer: return 15001758;
    default: return 0;
  }
}

DWORD CZAVOKMapiAttachmentMove::GetTextResourceID(DWORD textKind) const {
  return CZAVOKMapiAttachmentSave::GetTextResourceID(textKind);
}

BOOL CZAVOKMapiAttachmentMove::Execute(CVOKObject* object) {
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  if (attachment == nullptr) return ErrorFail();
  if (!StoreAttachment(attachment)) return FALSE;
  if (!SetResultLink()) return FALSE;
  if (CompleteMove(attachment)) return TRUE;
  // A move that cannot finish leaves no file of its own behind while the
  // stored message does not link to it; a file that was there stays.
  if (GetFileWritten() && !m_linkStored) {
    CZIBVOKFile written;
    written.SetFullPath(GetResultFile().GetFullPath().GetCString());
    CVOKFileSystem fileSystem;
    fileSystem.FileDelete(&written);
  }
  return FALSE;
}

BOOL CZAVOKMapiAttachmentMove::StoreAttachment(CZIBVOKMapiAttachment* attachment) {
  return CZAVOKMapiAttachmentSave::Execute(attachment);
}

BOOL CZAVOKMapiAttachmentMove::CompleteMove(CZIBVOKMapiAttachment* attachment) {
  m_linkStored = FALSE;
  if (attachment == nullptr) return ErrorFail();
  CZIBVOKFile& result = GetResultFile();
  CVOKString link;
  result.ReadNamedValue(CString(u"Hyperlink"), &link);
  if (result.GetFullPath().IsEmpty() || link.IsEmpty()) return ErrorFail();

  // Nothing leaves the message unless its file is really there. A file of
  // no bytes for an attachment that has bytes is what an interrupted write
  // leaves behind: it counts as missing.
  BOOL exists = FALSE;
  if (!VOKEvaluateTempCondition(*this, RUNTIME_CLASS(CZCVOKFileExists), &result, &exists)) return FALSE;
  if (!exists) return ErrorFail();
  if (!attachment->GetData().IsEmpty()) {
    CVOKFileSystem fileSystem;
    CVOKBinary stored;
    if (!fileSystem.FileReadBytesPath(result.GetFullPath().GetCString(), stored)) return ErrorFailFrom(&fileSystem);
    if (stored.IsEmpty()) return ErrorFail();
  }

  CZIBVOKMapiMessage* message = SavedAttachmentMessage(attachment);
  if (message == nullptr) return ErrorFail();

  // The notice with the link, from the templates, with this action as the
  // context (its "ResultFile" names the file). It is made before anything
  // of the message changes, so that a template that cannot be expanded
  // leaves the attachment where it is. The entry holds exactly the one link
  // of its template: text that brought a link of its own is refused.
  CVOKString text;
  if (!ExpandAgainst(*this, *this, ResourceFileReference(u"QK Attachment Information Moved.dat"), text)) return FALSE;
  if (text.IsEmpty() || CountLinkPlaceholders(text.GetCString()) > 1) return ErrorFail();
  CVOKString header;
  if (!ExpandAgainst(*this, *this, ResourceFileReference(u"Attachment Information Header.txt"), header)) return FALSE;
  if (CountLinkPlaceholders(header.GetCString()) != 0) return ErrorFail();

  // The global mail options of the server the action runs for (else the
  // one the message was found on).
  auto* server = DYNAMIC_DOWNCAST(CZIBVOKADServer, FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)));
  if (server == nullptr) {
    server = DYNAMIC_DOWNCAST(CZIBVOKADServer, attachment->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKADServer)));
  }
  if (server == nullptr) return ErrorFail();
  auto* options = DYNAMIC_DOWNCAST(CZIBVOKMapiOptionsGlobal,
                                   server->FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKMapiOptionsGlobal), FALSE, TRUE));
  if (options == nullptr) return ErrorFail();
  if (options->NeedsConfigReadFor() && !options->ConfigRead(CString(), FALSE, nullptr)) return ErrorFailFrom(options);

  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiAttachmentDeletePermanent)), attachment,
                        nullptr, nullptr)) {
    return FALSE;
  }

  // A document message becomes a note: it no longer holds the document.
  CString messageClass;
  if (!ReadText(*this, message, u"MessageClass", messageClass)) return FALSE;
  if (CVOKString(messageClass).StartsWith(CVOKString(u"IPM.Document"), TRUE)) {
    CZIBVOKMapiProp prop(kTagMessageClass);
    const CVOKStringLiteral note(u"IPM.Note");
    prop.GetValueHolder().SetFrom(&note);
    if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiObjectPropWrite)), &prop, message,
                          nullptr)) {
      return FALSE;
    }
    message->GetMessageClass().Clear();
    message->GetPropCache().RemoveByTag(kTagMessageClass);
  }

  // The notice goes in with the attachment's removal: the body write saves
  // the message once with both.
  CZAVOKMapiMessageBodyTextInsert insert;
  insert.GetTextAdd() = text.GetCString();
  insert.GetTextAddHeader() = header.GetCString();
  insert.SetTextsExpanded(TRUE);
  insert.SetParentLink(this);
  const BOOL inserted = insert.Run(message, FALSE);
  insert.SetParentLink(nullptr);
  if (!inserted) return ErrorFailFrom(&insert);
  m_linkStored = TRUE;

  // The paperclip: a list of the moved attachments keeps the message shown
  // with attachments.
  if (options->GetKeepPaperclipIcon().GetValue() && !message->GetPaperclipIconSet().GetValue()) {
    CZIBVOKFile list;
    list.SetFullPathConfigured(ResourceFileReference(u"Linked Attachments.txt"));
    CZAVOKMapiMessageAttachmentAddFromFile add;
    add.GetCopyFromFile().GetOverrideAttachmentFilename() = MakeResourcePlaceholder(kTextLinkedAttachmentsName);
    add.SetParentLink(this);
    const BOOL added = add.RunWithSourceAndDestination(&list, message);
    add.SetParentLink(nullptr);
    if (!added) return ErrorFailFrom(&add);
    message->GetPaperclipIconSet().SetValue(TRUE);
  }

  if (!VOKRunTempAction(*this, CVOKPtrRuntimeClass(RUNTIME_CLASS(CZAVOKMapiMessageSaveChanges)), message, nullptr,
                        nullptr)) {
    return FALSE;
  }
  CZAVOKMapiMessageRTFSync sync(TRUE);
  sync.SetParentLink(this);
  const BOOL synced = sync.Run(message, FALSE);
  sync.SetParentLink(nullptr);
  if (!synced) return ErrorFailFrom(&sync);
  return TRUE;
}
