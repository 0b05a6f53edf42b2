// The attachment report action of a rule's attachment sub-rule: it collects one
// row per attachment it is given (name, extension and size, and the message's
// subject, received time, sender, recipients and folder, in kRowNames' order),
// and the rule writes the rows as CSV and HTML detail reports at the end of
// each object. Only the values some chosen column needs are read. The column
// choices are saved with the action, taken from the report definitions "QK
// Report Attachments CSV.dat" and "QK Report Attachments HTM.dat"; an action
// stored by an older version (below kConfigVersion) takes its detail switch
// from the CSV one when read. A report switched off collects nothing.
#include "product/reports/attachment_report.h"

#include <iterator>

#include "core/strings/no_case.h"
#include "core/strings/resource.h"
#include "infoblock/block/names.h"
#include "infoblock/block/text_kinds.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/input.h"
#include "mapi/folders/mapi_folder.h"
#include "mapi/messages/mapi_message_block.h"
#include "product/policies/policy.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"

// Turns the attachments handed to a rule into report rows, reading from the mail just the values
// that a report definition mentions. The constructor loads the column choices; PrepareForObject
// then empties the rows and works out a collection flag per value by searching the definition
// texts, and Execute adds one row per attachment and fills the flagged values through
// ReadRowValue. PrepareForObject has to run before the first Execute of an object: without it no
// flag is set and the rows stay blank. One index, the position in kRowNames, ties together names,
// row members, flags and the cached bits.
IMPLEMENT_DYNCREATE(CZAQJReportAttObjectWithValues, CVOKObjectWithValues)
IMPLEMENT_DYNCREATE(CZAQJReportAttObjectWithValuesArray, CVOKArrayObjectWithValues)
IMPLEMENT_DYNCREATE(CZAQJReport, CVOKAction)

namespace {

// The position of a name is its index in GetValueAt, in ReadRowValue, in m_collect and in the bits
// kept by PrepareDefinition. Moving or inserting a name means changing both switches in the same
// way.
constexpr LPCWSTR kRowNames[] = {u"AttName",     u"AttExtension", u"AttSize",       u"MsgSubject",
                                 u"MsgReceived", u"MsgSender",    u"MsgRecipients", u"MsgFolderPath"};
// Catches a missing or extra name, but not a changed order.
static_assert(std::size(kRowNames) == CZAQJReportAttObjectWithValues::kValueCount);

// The HTML details check only the first five values.
constexpr INT kHTMValueCount = 5;

constexpr DWORD kTextDisplayName = 25000174;
constexpr DWORD kTextDescriptionShort = 25000180;
constexpr DWORD kTextDescription = 25000271;

// The file name of the attachment as the mail holds it: its file's name,
// else the name the attachment shows.
BOOL ReadFileText(CVOKInfoBlock& attachment, const char16_t* lookup, BOOL extension, CVOKString& out) {
  if (!VOKGetValueByLookup(&attachment, CVOKLookup(CString(lookup)), &out, TRUE)) return FALSE;
  // An empty file name or extension is no failure; it leads to the name shown for the attachment.
  if (!out.IsEmpty()) return TRUE;
  CVOKString name;
  if (!attachment.ReadNamedValue(CString(u"DisplayName"), &name)) return FALSE;
  const CString fileName = CZIBVOKFile::NameOfPath(name.GetCString());
  if (!extension) {
    out = CVOKString(fileName);
    return TRUE;
  }
  // The last dot decides and is not part of the result: for "report.final.PDF" it is at 12, so
  // Mid(13) gives "PDF". A name without a dot, or ending in one, gives an empty extension and
  // still succeeds.
  const int dot = fileName.ReverseFind(u'.');
  out = CVOKString(dot >= 0 ? fileName.Mid(dot + 1) : CString());
  return TRUE;
}

}  // namespace

// --- Rows ------------------------------------------------------------------------------------

void CZAQJReportAttObjectWithValues::GetValueNames(CVOKArrayString& names) const {
  for (LPCWSTR name : kRowNames) names.Add(name);
}

const char16_t* CZAQJReportAttObjectWithValues::ValueName(INT index) {
  return index >= 0 && index < kValueCount ? kRowNames[index] : nullptr;
}

CVOKObject* CZAQJReportAttObjectWithValues::GetValueAt(INT index) const {
  // The interface is const but hands out objects the caller may change, so the constness is
  // dropped here.
  auto* self = const_cast<CZAQJReportAttObjectWithValues*>(this);
  switch (index) {
    case 0: return &self->m_attName;
    case 1: return &self->m_attExtension;
    case 2: return &self->m_attSize;
    case 3: return &self->m_msgSubject;
    case 4: return &self->m_msgReceived;
    case 5: return &self->m_msgSender;
    case 6: return &self->m_msgRecipients;
    case 7: return &self->m_msgFolderPath;
    default: return nullptr;
  }
}

const CVOKValueNameIndex* CZAQJReportAttObjectWithValues::GetValueNameIndex() const {
  // Built on the first call and then shared by all rows, which works because the names are
  // constant and the same for each row.
  static const CVOKValueNameIndex index(kRowNames, kValueCount);
  return &index;
}

CVOKObject* CZAQJReportAttObjectWithValues::GetValue(const CString& name) const {
  // A name that is not found must come back as an index outside 0 to 7, which GetValueAt turns
  // into null.
  return GetValueAt(GetValueNameIndex()->Find(name));
}

// --- The action ------------------------------------------------------------------------------

CZAQJReport::CZAQJReport(DWORD classId) : CVOKAction(classId) {
  // Execute casts its input to this same class, so the two have to change together.
  CVOKInputInfo::SetInputInfoClass(GetInputInfo(), RUNTIME_CLASS(CZIBVOKMapiAttachment));
  AddDataItem(&m_details, CVOKString(u"Details"), kItemSaved);
  AddDataItem(&m_htmSummary, CVOKString(u"HTMSummary"), kItemSaved);
  AddDataItem(&m_csvDetails, CVOKString(u"CSVDetails"), kItemSaved);
  AddDataItem(&m_htmDetails, CVOKString(u"HTMDetails"), kItemSaved);
  // The rows are working data of the current object and are emptied by PrepareForObject, so they
  // are not saved.
  AddDataItem(&m_attachmentInfo, CVOKString(u"AttachmentInfo"), kItemNotSaved);
  AddSubBlock(&m_fileFolder, kItemSaved, CString(u"FileFolder"));
  AddSubBlock(&m_columnsCSV, kItemSaved, CString(u"ReportColumnsCSV"));
  AddSubBlock(&m_columnsHTM, kItemSaved, CString(u"ReportColumnsHTM"));
  AddSubBlock(&m_dataCSV, kItemNotSaved, CString(u"ReportDataCSV"));
  AddSubBlock(&m_dataHTM, kItemNotSaved, CString(u"ReportDataHTM"));
  // The file names must be set before FillColumns below, which reads the definitions through them.
  m_dataCSV.GetResourceFilename() = CVOKString(CString(kDefinitionCSV));
  m_dataHTM.GetResourceFilename() = CVOKString(CString(kDefinitionHTM));
  // The column choices start as the definitions give them; without the
  // resources they are filled when the report is first prepared.
  FillColumns(m_dataCSV, m_columnsCSV);
  FillColumns(m_dataHTM, m_columnsHTM);
  // A failed fill is tolerated here, as PrepareDefinition tries again while the list is empty. The
  // errors it left on the action and the definitions are removed so that a new action does not
  // start with them.
  for (CVOKInfoBlock* block : {static_cast<CVOKInfoBlock*>(this), static_cast<CVOKInfoBlock*>(&m_dataCSV),
                               static_cast<CVOKInfoBlock*>(&m_dataHTM)}) {
    block->ClearErrors();
  }
  // Marks a new action as current, so OnConfigReadEnd leaves its detail switch alone unless
  // reading brings in a lower version.
  SetConfigVersion(kConfigVersion);
}

CZAQJReport::~CZAQJReport() = default;

BOOL CZAQJReport::IsCollecting(INT value) const {
  // An index outside the row values answers FALSE instead of reading past the flags.
  return value >= 0 && value < CZAQJReportAttObjectWithValues::kValueCount && m_collect[value] ? TRUE : FALSE;
}

BOOL CZAQJReport::FillColumns(CZIBVOKResourceFileDataDelimited& definition, CZIBVOKReportColumns& columns) {
  // A list that has columns, whether saved or filled earlier, is left untouched; otherwise the
  // definition's defaults would overwrite the administrator's choice.
  if (columns.GetSubBlockCountDirect() > 0) return TRUE;
  if (!definition.ReadReportColumns()) return ErrorFailFrom(&definition);
  CZIBVOKReportColumns& read = definition.GetReportColumns();
  for (INT i = 0; i < read.GetSubBlockCountDirect(); ++i) {
    auto* column = DYNAMIC_DOWNCAST(CZIBVOKReportColumn, read.GetSubBlockAt(i));
    if (column == nullptr) continue;
    // The enabled state, the sub-block flag and the number are copied along with the texts, so the
    // new list starts with the definition's own selection and numbering.
    if (columns.AddColumn(column->GetName().GetCString(), column->GetHeader().GetCString(),
                          column->GetCellValue().GetCString(), column->GetDescription().GetCString(),
                          column->IsEnabledColumn(), read.GetSubBlockFlag(column) ? TRUE : FALSE,
                          column->GetNumber()) == nullptr) {
      return ErrorFail();
    }
  }
  return TRUE;
}

BOOL CZAQJReport::PrepareDefinition(CZIBVOKResourceFileDataDelimited& definition, CZIBVOKReportColumns& columns,
                                    INT values, DWORD& uses) {
  // A report is built afresh for each object.
  definition.GetResourceTextFormatted().Clear();
  if (!definition.LoadLines()) return ErrorFailFrom(&definition);
  if (!FillColumns(definition, columns)) return FALSE;
  // Which values the definition (and the template it names) uses is found
  // once per definition.
  if (uses == kUsesUnknown) {
    CString text;
    const CVOKArrayString& lines = definition.GetResourceFileData();
    for (INT i = 0; i < lines.GetCount(); ++i) {
      text += lines.GetAt(i).GetCString();
      // The line break keeps the end of one line and the start of the next from joining into a
      // name that neither contains.
      text += u"\n";
    }
    if (text.IsEmpty()) return ErrorFail();
    CString templateName;
    // The definition may leave its layout to a template, and a value mentioned only there must be
    // collected too, so the template's text is searched as well.
    if (definition.GetSetting(CString(u"ResourceFile"), templateName)) {
      templateName.Trim();
      CZIBVOKResources* resources = VOKGetAppResourcesBlock();
      CVOKString templateText;
      if (resources == nullptr) return ErrorFail();
      if (!resources->GetResourceFileText(templateName, templateText)) return ErrorFailFrom(resources);
      text += templateText.GetCString();
    }
    DWORD found = 0;
    for (INT i = 0; i < values; ++i) {
      // Any occurrence counts, in any case and even inside a longer word; a chance match costs an
      // extra read but loses no value. A text with "AttName" and "AttSize" sets bits 0 and 2, so
      // found is 5.
      if (VOKFindNoCase(text.view(), kRowNames[i]) != std::u16string_view::npos) found |= 1u << i;
    }
    // Stored only after the template was read, so a failure above leaves the mark unknown and the
    // next object tries again.
    uses = found;
  }
  for (INT i = 0; i < values; ++i) {
    // Flags are only switched on here, so the CSV and HTML needs add up; PrepareForObject clears
    // them beforehand.
    if ((uses & (1u << i)) != 0) m_collect[i] = TRUE;
  }
  return TRUE;
}

BOOL CZAQJReport::PrepareForObject() {
  // Rows and flags are cleared before the switch is tested, so a report that has been turned off
  // does not keep the previous object's rows.
  m_attachmentInfo.SetSize(0);
  for (BOOL& flag : m_collect) flag = FALSE;
  if (!m_details.GetValue()) return TRUE;
  if (m_csvDetails.GetValue() &&
      !PrepareDefinition(m_dataCSV, m_columnsCSV, CZAQJReportAttObjectWithValues::kValueCount, m_usesCSV)) {
    return FALSE;
  }
  if (m_htmDetails.GetValue() && !PrepareDefinition(m_dataHTM, m_columnsHTM, kHTMValueCount, m_usesHTM)) return FALSE;
  return TRUE;
}

BOOL CZAQJReport::ReadRowValue(INT index, CVOKInfoBlock& attachment, CVOKInfoBlock& message,
                               CZAQJReportAttObjectWithValues& row) {
  switch (index) {
    case 0: return ReadFileText(attachment, u"File.Name", FALSE, row.m_attName) ? TRUE : ErrorFailFrom(&attachment);
    case 1:
      return ReadFileText(attachment, u"File.Extension", TRUE, row.m_attExtension) ? TRUE : ErrorFailFrom(&attachment);
    case 2: return ReadValue(attachment, u"Size", row.m_attSize);
    case 3: return ReadValue(message, u"Subject", row.m_msgSubject);
    case 4: return ReadValue(message, u"Received", row.m_msgReceived);
    case 5: {
      // The sender is read from the message once a lookup steps into it.
      auto* sender = DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&message, CVOKLookup(CString(u"Sender")), TRUE));
      if (sender == nullptr) return ErrorFailFrom(&message);
      return ReadValue(*sender, u"MailTo", row.m_msgSender);
    }
    case 6: {
      CVOKObject* recipients = VOKFindByLookup(&message, CVOKLookup(CString(u"Recipients")), TRUE);
      if (recipients == nullptr) return ErrorFailFrom(&message);
      CVOKString text;
      // The resource text is expanded against the recipients object, which turns the whole list
      // into one cell.
      if (!text.LoadResourceText(kTextRecipients, recipients, FALSE)) return ErrorFailFrom(&message);
      row.m_msgRecipients = text;
      return TRUE;
    }
    case 7: {
      // The folder is found by walking up from the message, so a message that is not below a
      // folder fails here.
      CVOKInfoBlock* folder = message.FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiFolder));
      if (folder == nullptr) return ErrorFail();
      CVOKString text;
      if (!text.LoadResourceText(kTextFolderPath, folder, FALSE)) return ErrorFailFrom(folder);
      row.m_msgFolderPath = text;
      return TRUE;
    }
    default: return ErrorFail();
  }
}

BOOL CZAQJReport::ReadValue(CVOKInfoBlock& block, const char16_t* name, CVOKObject& target) {
  CVOKPtrAutoDeleteObject holder;
  if (!block.GetComputedValue(CString(name), holder) || holder.GetObject() == nullptr) {
    // The block's own errors say more and are passed on when there are any; otherwise the action
    // records a general failure.
    return block.GetErrorCount() > 0 ? ErrorFailFrom(&block) : ErrorFail();
  }
  // The target decides the conversion: string members take the display text, while the size and
  // the received time are set from the value object and keep their type.
  if (target.IsKindOf(RUNTIME_CLASS(CVOKString))) {
    // Mail text is taken as it stands, whatever form of text it came in.
    CVOKString text;
    if (!holder.GetObject()->GetDisplayText(text, CString())) return ErrorFail();
    return target.SetFrom(&text) ? TRUE : ErrorFail();
  }
  return target.SetFrom(holder.GetObject()) ? TRUE : ErrorFail();
}

BOOL CZAQJReport::Execute(CVOKObject* object) {
  if (!m_details.GetValue()) return TRUE;
  // The row joins the list before its values are read, so after a failure it remains with what had
  // been read so far.
  auto* row = static_cast<CZAQJReportAttObjectWithValues*>(m_attachmentInfo.AddNew());
  if (row == nullptr) return ErrorFail();
  auto* attachment = DYNAMIC_DOWNCAST(CZIBVOKMapiAttachment, object);
  CVOKInfoBlock* message =
      attachment != nullptr ? attachment->FindAncestorOfClass(RUNTIME_CLASS(CZIBVOKMapiMessage)) : nullptr;
  // One test covers both an input that is no attachment and an attachment without a message above
  // it.
  if (message == nullptr) return ErrorFail();
  for (INT i = 0; i < CZAQJReportAttObjectWithValues::kValueCount; ++i) {
    if (m_collect[i] && !ReadRowValue(i, *attachment, *message, *row)) return FALSE;
  }
  return TRUE;
}

BOOL CZAQJReport::GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) {
  if (VOKIsSameName(name, u"ReportFolderPath")) {
    CVOKString text;
    if (!text.LoadResourceText(kTextReportFolderPath, this, FALSE)) return ErrorPropagate();
    holder.HoldObject(new CVOKString(text), TRUE);
    return TRUE;
  }
  if (VOKIsSameName(name, u"DefaultReportFolderPath")) {
    CVOKInfoBlock* policy = FindAncestorOfClass(RUNTIME_CLASS(CZPVOKPolicy));
    if (policy == nullptr) return ErrorFail();
    // Zero stands for a policy of none of the three kinds below; the answer is then an empty path,
    // not a failure.
    DWORD textId = 0;
    if (policy->IsKindOf(RUNTIME_CLASS(CZPQJPolicyPST))) {
      textId = kTextDefaultFolderPST;
    } else if (policy->IsKindOf(RUNTIME_CLASS(CZPQJPolicyExchangeMailbox))) {
      textId = kTextDefaultFolderMailbox;
    } else if (policy->IsKindOf(RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder))) {
      textId = kTextDefaultFolderPublicFolder;
    }
    CVOKString text;
    if (textId != 0 && !text.LoadResourceText(textId, this, FALSE)) return ErrorPropagate();
    holder.HoldObject(new CVOKString(text), TRUE);
    return TRUE;
  }
  return CVOKAction::GetComputedValue(name, holder);
}

DWORD CZAQJReport::GetTextResourceID(DWORD textKind) const {
  switch (textKind) {
    case kTextKindDisplayName: return kTextDisplayName;
    case kTextKindDescriptionShort: return kTextDescriptionShort;
    // Until the action is configured, its full description falls back to the display name.
    case kTextKindDescription: return IsConfigured() ? kTextDescription : kTextDisplayName;
    default: return CVOKAction::GetTextResourceID(textKind);
  }
}

BOOL CZAQJReport::OnConfigReadEnd() {
  if (GetConfigVersion() < kConfigVersion) {
    // For example, an action stored as version 7 with CSV details off gets Details off as well,
    // whatever Details held. Setting the version afterwards keeps this from being repeated and
    // from overriding a later choice.
    m_details.SetValue(m_csvDetails.GetValue());
    SetConfigVersion(kConfigVersion);
  }
  return CVOKAction::OnConfigReadEnd();
}
