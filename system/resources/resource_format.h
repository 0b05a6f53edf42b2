// The format action of resource files: the template engine that rewrites an
// HTML or text template, directive by directive, from the info-block tree.
//
// Directives are written "<%" + name + argument + "%>": CONDITIONALSECTION=
// (up to "<%CONDITIONALSECTIONEND%>"), CONDITIONALROW=, CONDITIONALCOLUMNS=,
// TABLES=, ROWS=, COLUMNID= and INFOBLOCK=. Single placeholders are expanded
// at the end through the resources; with the HTML flag their values are
// escaped. A template that cannot be rendered whole keeps what was rendered
// and its errors stay on the action; no directive is taken twice, so a
// malformed template never loops.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "core/containers/map.h"
#include "infoblock/rules/action.h"

class CZIBVOKResourceFileData;
class CZIBVOKResources;

class CZAVOKResourceFileFormat : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKResourceFileFormat)

 public:
  static constexpr DWORD kClassID = 11000285;
  explicit CZAVOKResourceFileFormat(DWORD classId = kClassID);
  ~CZAVOKResourceFileFormat() override;

  // The resources that give the template files and expand the placeholders
  // (null: the application's).
  void SetResources(CZIBVOKResources* resources) { m_resources = resources; }
  CZIBVOKResources* GetResources() const;
  // The resource file to format (the run reads it through the resources).
  void SetFileName(const CString& name) { m_fileName = name; }
  const CString& GetFileName() const { return m_fileName; }

  CVOKMapStringToString& GetOptions() { return m_options; }
  BOOL GetHtml() const { return m_html; }
  void SetHtml(BOOL html) { m_html = html; }
  const CVOKString& GetTemplateText() const { return m_text; }
  void SetTemplateText(const CString& text) { m_text = text; }
  CVOKObject* GetInput() const { return m_input; }
  void SetInput(CVOKObject* input) { m_input = input; }
  const CVOKMapDWORDToDWORD& GetKeptRanges() const { return m_keptRanges; }

  // The run: reads the template of the file name, sets the HTML flag when
  // VOKIsHtmlTemplate holds for the name and the text, replaces the options'
  // keys (ignoring case) by their values and expands the template with the
  // object as input: a description template (a name ending with "ibs" or a
  // text holding "<%INFOBLOCK=") through FormatInfoBlockText, any other
  // through TemplateTablesExpand. The result is GetTemplateText(); an empty
  // result fails (16000115).
  BOOL Execute(CVOKObject* object) override;
  // The same on a text already set (SetTemplateText).
  BOOL FormatText(CVOKObject* input);

  // The engine's steps.
  BOOL TemplateTablesExpand();
  BOOL TemplateConditionalSectionsExpand();
  BOOL TemplateConditionalRowsExpand();
  BOOL TemplateConditionalBlocksExpand(const CString& directive, const CString& open, const CString& close,
                                       CVOKMapDWORDToDWORD* ranges);
  BOOL TemplateConditionalColumnsExpand();
  BOOL TemplateColumnsFilter(std::u16string& table, CVOKInfoBlock* columns);
  BOOL TemplateRepeatBlocksExpand(const CString& directive, const CString& open, const CString& close,
                                  const CString& separator);
  BOOL TemplateRowsRender(const std::u16string& block, size_t position, CVOKObject* source, const CString& sortValue,
                          BOOL descending, const CString& separator);
  // A list template as its lines (first output) and the entries: texts and
  // the blocks that its "<%INFOBLOCK=" lines name.
  BOOL TemplateInfoBlockLinesExpand(CVOKArrayString& lines, CVOKArrayPtr& entries);
  // A description template (a file whose name ends with "ibs" or whose text
  // holds "<%INFOBLOCK="): its lines as entries (TemplateInfoBlockLinesExpand),
  // each giving one line of the result: a block its section description (text
  // kind 17), a record with values its "DisplayName" (a string, else
  // 16000115), a text its placeholders expanded against the input. "$$" is
  // removed from each; with the HTML flag the texts of blocks and records are
  // escaped. The result replaces the template text.
  BOOL FormatInfoBlockText();

 private:
  BOOL EvaluateReference(const CString& reference, BOOL& result);
  BOOL ExpandPlaceholdersStep();

  CVOKMapStringToString m_options;
  BOOL m_html = FALSE;
  CVOKObject* m_input = nullptr;  // not owned
  CVOKString m_text;
  CVOKMapDWORDToDWORD m_keptRanges;
  // The order in which the kept ranges were recorded.
  std::vector<std::pair<DWORD, DWORD>> m_keptOrder;
  CString m_fileName;
  CZIBVOKResources* m_resources = nullptr;  // not owned
  // Condition objects made from reference texts, kept for the action's life.
  std::map<std::u16string, CVOKInfoBlock*> m_conditions;
  // Texts handed out as list entries, owned here.
  std::vector<std::unique_ptr<CVOKString>> m_entryTexts;
};

// Whether values formatted into a template are HTML-escaped: the file the
// template comes from or is written to ends with ".htm" or ".html"
// (ignoring case), or the template's text holds "<html" (ignoring case).
// Either may be empty.
BOOL VOKIsHtmlTemplate(std::u16string_view path, std::u16string_view text);

// The resources block of the installed application; null without one.
CZIBVOKResources* VOKGetAppResourcesBlock();

// Formats the resource file with the source as input through a format action
// (options copied, HTML flag preset); its text into out. A failed run keeps
// the text as far as it was rendered in out and its errors pass to `block`.
// The file is read through `resources` when given, else through `block` when
// it is a resources block, else through the application's.
BOOL VOKFormatResourceFile(CVOKInfoBlock* block, const CString& fileName, CVOKObject* source, CVOKString& out,
                           const CVOKMapStringToString* options, BOOL html, CZIBVOKResources* resources = nullptr);

// Formats a report data file: its "ReplaceText" lines become the options,
// the text after the first "=" of its first line starting with
// "ResourceFile" names the template (none: 16000148), and a non-empty
// result is stored in its "ResourceTextFormatted" (an empty one fails).
BOOL VOKFormatResourceFileData(CZIBVOKResourceFileData* data, CVOKObject* source);
