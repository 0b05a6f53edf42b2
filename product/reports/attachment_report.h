// The attachment report of a rule: the attachment sub-rule's report action
// collects one row per attachment it is given, and the rule writes the rows
// as CSV and HTML detail reports at the end of each object.
//
// The column choices ("ReportColumnsCSV", "ReportColumnsHTM") come from the
// report definitions "QK Report Attachments CSV.dat" and
// "QK Report Attachments HTM.dat" and are saved with the action, so the
// administrator's choice of columns stays. The definitions name, from the
// rule, these column lists and the rows ("AttachmentInfo").
#pragma once

#include "core/containers/array_object_values.h"
#include "core/containers/object_values.h"
#include "core/strings/string.h"
#include "core/values.h"
#include "infoblock/rules/action.h"
#include "config/files/file_blocks.h"
#include "system/files/report_columns.h"
#include "system/files/report_csv.h"

// One attachment row: the attachment's name, extension and size and its
// message's subject, time received, sender, recipients and folder.
class CZAQJReportAttObjectWithValues : public CVOKObjectWithValues {
  DECLARE_DYNCREATE(CZAQJReportAttObjectWithValues)

 public:
  static constexpr DWORD kClassID = 23000139;
  static constexpr INT kValueCount = 8;
  CZAQJReportAttObjectWithValues() = default;

  // "AttName", "AttExtension", "AttSize", "MsgSubject", "MsgReceived",
  // "MsgSender", "MsgRecipients", "MsgFolderPath".
  void GetValueNames(CVOKArrayString& names) const override;
  // By name, exactly or ignoring case; null for any other name.
  CVOKObject* GetValue(const CString& name) const override;
  // The index of the names, held by the class.
  const CVOKValueNameIndex* GetValueNameIndex() const override;
  // The value at its position in the name list; null outside it.
  CVOKObject* GetValueAt(INT index) const override;
  // The names in their order.
  static const char16_t* ValueName(INT index);

  CVOKString m_attName;
  CVOKString m_attExtension;
  mSIZE m_attSize;
  CVOKString m_msgSubject;
  CVOKTime m_msgReceived;
  CVOKString m_msgSender;
  CVOKString m_msgRecipients;
  CVOKString m_msgFolderPath;
};

// The rows of an attachment report.
class CZAQJReportAttObjectWithValuesArray : public CVOKArrayObjectWithValuesOf<CZAQJReportAttObjectWithValues> {
  DECLARE_DYNCREATE(CZAQJReportAttObjectWithValuesArray)

 public:
  CZAQJReportAttObjectWithValuesArray() = default;
};

// The report action of the attachment sub-rule.
class CZAQJReport : public CVOKAction {
  DECLARE_DYNCREATE(CZAQJReport)

 public:
  static constexpr DWORD kClassID = 25000260;
  static constexpr DWORD kConfigVersion = 8;
  // The resource texts of the recipients and folder cells.
  static constexpr DWORD kTextRecipients = 15001240;
  static constexpr DWORD kTextFolderPath = 15001241;
  static constexpr DWORD kTextReportFolderPath = 25000459;
  static constexpr DWORD kTextDefaultFolderPST = 25000454;
  static constexpr DWORD kTextDefaultFolderMailbox = 25000455;
  static constexpr DWORD kTextDefaultFolderPublicFolder = 25000456;
  static constexpr const char16_t* kDefinitionCSV = u"QK Report Attachments CSV.dat";
  static constexpr const char16_t* kDefinitionHTM = u"QK Report Attachments HTM.dat";

  explicit CZAQJReport(DWORD classId = kClassID);
  ~CZAQJReport() override;

  // Collects the row of the input attachment (when "Details" is set): the
  // values whose collection flag is set. An input that is no attachment of
  // a message fails (16000115), as does a missing folder above the message
  // for the folder cell; a value that cannot be read fails with the
  // attachment's (or message's) errors.
  BOOL Execute(CVOKObject* object) override;

  // Prepares the report for one object: the rows and the collection flags
  // cleared; with "Details", the CSV and HTML definitions reset and read, and
  // a flag set for each row value that they use (the HTML check covers the
  // first five values only). An empty column list is filled from its
  // definition. A definition that cannot be read fails with its errors.
  BOOL PrepareForObject();

  // "ReportFolderPath" (text 25000459) and "DefaultReportFolderPath" (the
  // text of the nearest policy's kind, expanded against the action; no
  // policy fails with 16000115); other names as the base.
  BOOL GetComputedValue(const CString& name, CVOKPtrAutoDeleteObject& holder) override;
  DWORD GetTextResourceID(DWORD textKind) const override;
  // A configuration of an older version takes "Details" from "CSVDetails".
  BOOL OnConfigReadEnd() override;

  BOOL GetDetails() const { return m_details.GetValue(); }
  BOOL GetHTMSummary() const { return m_htmSummary.GetValue(); }
  BOOL GetCSVDetails() const { return m_csvDetails.GetValue(); }
  BOOL GetHTMDetails() const { return m_htmDetails.GetValue(); }
  void SetDetails(BOOL on) { m_details.SetValue(on ? TRUE : FALSE); }
  void SetHTMSummary(BOOL on) { m_htmSummary.SetValue(on ? TRUE : FALSE); }
  void SetCSVDetails(BOOL on) { m_csvDetails.SetValue(on ? TRUE : FALSE); }
  void SetHTMDetails(BOOL on) { m_htmDetails.SetValue(on ? TRUE : FALSE); }
  BOOL IsCollecting(INT value) const;

  CZAQJReportAttObjectWithValuesArray& GetAttachmentInfo() { return m_attachmentInfo; }
  CZIBVOKFileFolder& GetFileFolder() { return m_fileFolder; }
  CZIBVOKReportColumns& GetReportColumnsCSV() { return m_columnsCSV; }
  CZIBVOKReportColumns& GetReportColumnsHTM() { return m_columnsHTM; }
  CZIBVOKResourceFileDataDelimited& GetDataCSV() { return m_dataCSV; }
  CZIBVOKResourceFileDataDelimited& GetDataHTM() { return m_dataHTM; }

 private:
  // Fills the column list from the definition's columns when it is empty.
  BOOL FillColumns(CZIBVOKResourceFileDataDelimited& definition, CZIBVOKReportColumns& columns);
  // Resets and reads the definition, then sets the flags of the first
  // `values` row values that its lines (and the template they name) use;
  // `uses` keeps them, one bit per value, once they are known.
  BOOL PrepareDefinition(CZIBVOKResourceFileDataDelimited& definition, CZIBVOKReportColumns& columns, INT values,
                         DWORD& uses);
  // The block's value of the name (as its named-value lookup answers it,
  // read from the mail where it comes from there) into the target.
  BOOL ReadValue(CVOKInfoBlock& block, const char16_t* name, CVOKObject& target);
  // Reads one row value from the attachment and its message.
  BOOL ReadRowValue(INT index, CVOKInfoBlock& attachment, CVOKInfoBlock& message, CZAQJReportAttObjectWithValues& row);

  mBOOL m_details{TRUE};
  mBOOL m_htmSummary{TRUE};
  mBOOL m_csvDetails{TRUE};
  mBOOL m_htmDetails{TRUE};
  CZAQJReportAttObjectWithValuesArray m_attachmentInfo;
  CZIBVOKFileFolder m_fileFolder;
  CZIBVOKReportColumns m_columnsCSV;
  CZIBVOKReportColumns m_columnsHTM;
  CZIBVOKResourceFileDataDelimited m_dataCSV;
  CZIBVOKResourceFileDataDelimited m_dataHTM;
  BOOL m_collect[CZAQJReportAttObjectWithValues::kValueCount] = {};
  static constexpr DWORD kUsesUnknown = 0xFFFFFFFF;
  DWORD m_usesCSV = kUsesUnknown;
  DWORD m_usesHTM = kUsesUnknown;
};
