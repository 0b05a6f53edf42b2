// The template engine: conditional sections, columns and rows, repeated
// tables and rows with nested directives, escaping of values, data files,
// list templates, and malformed templates that render what they can.
// Rendered HTML is checked with libxml2's HTML parser.
#include <gtest/gtest.h>
#include <libxml/HTMLparser.h>
#include <libxml/xpath.h>

#include <string>
#include <vector>

#include "core/seams.h"
#include "infoblock/rules/action_condition.h"
#include "infoblock/classes.h"
#include "infoblock/associated/report_blocks.h"
#include "infoblock/errors/error_record.h"
#include "system/files/report_columns.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/files/file_blocks.h"
#include "system/files/report_csv.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"
#include "system/tests/file_test_support.h"

namespace {

// A condition whose answer is its "Answer" item.
class CTestAnswer : public CVOKCondition {
  DECLARE_DYNCREATE(CTestAnswer)

 public:
  CTestAnswer() { AddDataItem(&m_answer, CVOKString(u"Answer"), kItemSaved); }
  BOOL Evaluate(CVOKObject*, BOOL& result) override {
    result = m_answer.GetValue();
    return TRUE;
  }
  mBOOL m_answer;
};
IMPLEMENT_DYNCREATE(CTestAnswer, CVOKCondition)

// A new owned sub-block of the class under the parent.
template <class T>
T* Make(CVOKInfoBlock* parent, const CString& name) {
  return static_cast<T*>(parent->CreateSubBlock(T::GetThisClass(), 0, name, -1));
}

// One row of a report.
class CTestRow : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestRow)

 public:
  CTestRow() {
    AddDataItem(&m_nameValue, CVOKString(u"Name"), kItemSaved);
    AddDataItem(&m_value, CVOKString(u"Value"), kItemSaved);
  }
  CVOKString m_nameValue;
  CVOKString m_value;
};
IMPLEMENT_DYNCREATE(CTestRow, CVOKInfoBlock)

// A list of rows.
class CTestRows : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestRows)

 public:
  CTestRows() { SetSubBlockClass(RUNTIME_CLASS(CTestRow), 1); }
  CTestRow* AddRow(const CString& name, const CString& value) {
    auto* row = Make<CTestRow>(this, name);
    row->m_nameValue = name;
    row->m_value = value;
    return row;
  }
};
IMPLEMENT_DYNCREATE(CTestRows, CVOKInfoBlock)

// Knows the test condition by its persisted name.
class CTestClasses : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD) const override { return nullptr; }
  const CRuntimeClass* FindClass(const CString& text) const override {
    return text.Compare(u"TestAnswer") == 0 ? RUNTIME_CLASS(CTestAnswer) : nullptr;
  }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
};

// What libxml2's HTML parser makes of a document.
struct Parsed {
  int errors = 0;
  std::vector<std::string> cells;    // the text of every <td>
  std::vector<std::string> colours;  // bgcolor of every <tr> that has one
  int italics = 0;                   // <i> elements (must stay text)
  int tables = 0;
};

void CountError(void* context, xmlErrorPtr) { ++static_cast<Parsed*>(context)->errors; }

std::vector<std::string> Select(xmlDocPtr doc, const char* path, bool attribute) {
  std::vector<std::string> out;
  xmlXPathContextPtr context = xmlXPathNewContext(doc);
  xmlXPathObjectPtr found = xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path), context);
  if (found != nullptr && found->nodesetval != nullptr) {
    for (int i = 0; i < found->nodesetval->nodeNr; ++i) {
      xmlNodePtr node = found->nodesetval->nodeTab[i];
      xmlChar* text = attribute ? xmlNodeGetContent(node) : xmlNodeGetContent(node);
      out.emplace_back(text != nullptr ? reinterpret_cast<const char*>(text) : "");
      xmlFree(text);
    }
  }
  xmlXPathFreeObject(found);
  xmlXPathFreeContext(context);
  return out;
}

Parsed ParseHtml(const CString& html) {
  Parsed parsed;
  const std::string bytes = html.ToUtf8();
  xmlSetStructuredErrorFunc(&parsed, &CountError);
  xmlDocPtr doc = htmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), nullptr, "UTF-8", HTML_PARSE_NONET);
  xmlSetStructuredErrorFunc(nullptr, nullptr);
  if (doc == nullptr) {
    ++parsed.errors;
    return parsed;
  }
  parsed.cells = Select(doc, "//td", false);
  parsed.colours = Select(doc, "//tr/@bgcolor", true);
  parsed.italics = static_cast<int>(Select(doc, "//i", false).size());
  parsed.tables = static_cast<int>(Select(doc, "//table", false).size());
  xmlFreeDoc(doc);
  return parsed;
}

class TemplatesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    m_previousClasses = SetClassRegistry(&m_classes);
    Put("Resources.dat", "Text Files QK.dat\nTexts.txt\n");
    Put("Resources/Texts.txt", "15000001;;;<b>Report</b>\n");
    m_resources.SetAppFolder(CString(u"C:\\App"));
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
    m_rows = Make<CTestRows>(&m_report, CString(u"Rows"));
    m_columns = Make<CZIBVOKReportColumns>(&m_report, CString(u"Columns"));
    AddColumn(u"Name", TRUE);
    AddColumn(u"Value", FALSE);
  }
  void TearDown() override { SetClassRegistry(m_previousClasses); }

  void Put(const std::string& rest, const std::string& bytes) {
    PutFile(DriveCPath(m_root.Path(), "App/" + rest), bytes);
  }

  void AddColumn(const char16_t* key, BOOL enabled) {
    auto* column = Make<CZIBVOKReportColumn>(m_columns, CString(key));
    const mBOOL on(enabled);
    column->SetDataItemValue(CString(u"Enabled"), &on);
  }

  // Formats the text with the input; the result text whatever the outcome.
  BOOL Format(const CString& text, CVOKObject* input, CString& out, BOOL html = TRUE) {
    CZAVOKResourceFileFormat action;
    action.SetResources(&m_resources);
    action.SetHtml(html);
    action.SetTemplateText(text);
    const BOOL done = action.FormatText(input);
    out = action.GetTemplateText().GetCString();
    m_errors = action.GetErrorCount();
    m_errorText.Empty();
    for (INT i = 0; i < action.GetErrorCount(); ++i) {
      CVOKString code;
      action.GetError(i)->GetDataItem(CString(u"Code"))->GetDisplayText(code, CString());
      m_errorText += CString(u" ") + code.GetCString();
    }
    return done;
  }

  platform::ScopedMachineRoot m_root;
  CTestClasses m_classes;
  IVOKClassRegistry* m_previousClasses = nullptr;
  CZIBVOKResources m_resources;
  CVOKResourcesApplication m_app{&m_resources};
  CVOKScopedApplication m_scope{&m_app};
  CVOKInfoBlock m_report;
  CTestRows* m_rows = nullptr;
  CZIBVOKReportColumns* m_columns = nullptr;
  INT m_errors = 0;
  CString m_errorText;
};

TEST_F(TemplatesTest, ReportWithSectionsColumnsAndRowsParsesAsHtml) {
  m_rows->AddRow(CString(u"a<b & \"c\""), CString(u"hidden"));
  m_rows->AddRow(CString(u"'quoted' <i>x</i>"), CString(u"hidden"));
  m_rows->AddRow(CString(u"plain a$$b"), CString(u"hidden"));
  const CString page(
      u"<html><head><title>T</title></head><body>\n"
      u"<%CONDITIONALSECTION=TestAnswer!Answer=Yes%>\n<p><%Resource=15000001%></p>\n<%CONDITIONALSECTIONEND%>\n"
      u"<%CONDITIONALSECTION=TestAnswer!Answer=No%>\n<p>Hidden</p>\n<%CONDITIONALSECTIONEND%>\n"
      u"<table><%CONDITIONALCOLUMNS=Columns%>\n"
      u"<tr><td><%COLUMNID=Name%>Name</td><td><%COLUMNID=Value%>Value</td><td>Fixed</td></tr>\n"
      u"<tr bgcolor=\"#FFFFFF\"><td><%LookupBase.Name%></td><td><%LookupBase.Value%></td>"
      u"<td>x<%ROWS=<%Rows%>%></td></tr>\n"
      u"</table>\n</body></html>\n");
  CString out;
  ASSERT_TRUE(Format(page, &m_report, out)) << out.ToUtf8() << m_errorText.ToUtf8();
  const Parsed parsed = ParseHtml(out);
  EXPECT_EQ(parsed.errors, 0) << out.ToUtf8();
  // The disabled column is gone; values come out as text, exactly (the
  // template's "$$" markers go, a value's stay).
  const std::vector<std::string> cells = {"Name",       "Fixed", "a<b & \"c\"", "x", "'quoted' <i>x</i>", "x",
                                          "plain a$$b", "x"};
  EXPECT_EQ(parsed.cells, cells) << out.ToUtf8();
  EXPECT_EQ(parsed.italics, 0);
  // Rows alternate their colour from the second on.
  EXPECT_EQ(parsed.colours, (std::vector<std::string>{"#FFFFFF", "#EEEEEE", "#FFFFFF"}));
  // The kept section shows the resource text as the system's own HTML; the
  // other section is gone with its line feeds.
  EXPECT_NE(out.Find(u"<p><b>Report</b></p>"), -1);
  EXPECT_EQ(out.Find(u"Hidden"), -1);
  EXPECT_EQ(out.Find(u"<%"), -1);
}

TEST_F(TemplatesTest, TablesRepeatWithNestedRowsAndSort) {
  // Two groups, each a table whose rows come from its own list.
  auto* groups = Make<CTestRows>(&m_report, CString(u"Groups"));
  for (const char16_t* name : {u"g1", u"g2"}) {
    CTestRow* group = groups->AddRow(CString(name), CString(name));
    auto* rows = Make<CTestRows>(group, CString(u"Rows"));
    rows->AddRow(CString(name) + u"-r1", CString(u"1"));
    rows->AddRow(CString(name) + u"-r2", CString(u"2"));
  }
  const CString page(
      u"<html><body><table><%TABLES=<%Groups%>%><tr><th><%LookupBase.Name%></th></tr>"
      u"<tr><td><%LookupBase.Name%><%ROWS=<%Rows%>%></td></tr></table>\n</body></html>");
  CString out;
  ASSERT_TRUE(Format(page, &m_report, out)) << out.ToUtf8() << m_errorText.ToUtf8();
  const Parsed parsed = ParseHtml(out);
  EXPECT_EQ(parsed.errors, 0) << out.ToUtf8();
  EXPECT_EQ(parsed.tables, 2);
  EXPECT_EQ(parsed.cells, (std::vector<std::string>{"g1-r1", "g1-r2", "g2-r1", "g2-r2"}));
  EXPECT_NE(out.Find(u"</table><br><br><table>"), -1);
  // An empty list removes the table.
  Make<CTestRows>(&m_report, CString(u"None"));
  ASSERT_TRUE(Format(CString(u"<p><table><%TABLES=<%None%>%><tr><td>x</td></tr></table>\n</p>"), &m_report, out));
  EXPECT_EQ(out, CString(u"<p>\n</p>"));
}

TEST_F(TemplatesTest, DollarsKeepPlaceholdersLiteral) {
  CString out;
  ASSERT_TRUE(Format(CString(u"a <$$%LookupBase.Name%$$> b"), &m_report, out, FALSE));
  EXPECT_EQ(out, CString(u"a <%LookupBase.Name%> b"));
}

// Malformed templates render what they can and report the error; none loops.
TEST_F(TemplatesTest, MalformedTemplatesRenderWhatTheyCan) {
  m_rows->AddRow(CString(u"one"), CString(u"1"));
  const struct {
    const char16_t* text;
    const char16_t* expected;  // null: only the failure is checked
  } cases[] = {
      // An unclosed placeholder: the text before it is rendered.
      {u"<p>&</p><%Resource=15000001%> and <%LookupBase.Name", u"<p>&</p><b>Report</b> and <%LookupBase.Name"},
      // A section without its end.
      {u"<%CONDITIONALSECTION=TestAnswer!Answer=Yes%>\nkept", nullptr},
      // A directive without its "%>".
      {u"<%CONDITIONALSECTION=TestAnswer!Answer=Yes", nullptr},
      // A condition reference that names no condition.
      {u"<%CONDITIONALSECTION=Nothing%>x<%CONDITIONALSECTIONEND%>", nullptr},
      // A condition whose options cannot be set is not used with its
      // defaults.
      {u"<%CONDITIONALSECTION=TestAnswer!NoSuchItem=1%>x<%CONDITIONALSECTIONEND%>", nullptr},
      // A table whose closing tag ends the template cannot be repeated.
      {u"<table><tr><td><%TABLES=<%Rows%>%></td></tr></table>", nullptr},
      // A row without its closing tag.
      {u"<table><tr><td><%ROWS=<%Rows%>%></td></table>x", nullptr},
      // A malformed sort option.
      {u"<table><tr><td><%ROWS=<%Rows%> SORTBY=Name%></td></tr></table>x", nullptr},
      // Columns without a header marker.
      {u"<table><%CONDITIONALCOLUMNS=Columns%><tr><td>a</td></tr></table>x", nullptr},
  };
  for (const auto& c : cases) {
    CString out;
    EXPECT_FALSE(Format(CString(c.text), &m_report, out)) << CString(c.text).ToUtf8();
    EXPECT_GT(m_errors, 0) << CString(c.text).ToUtf8();
    if (c.expected != nullptr) {
      EXPECT_EQ(out, CString(c.expected));
    }
  }
}

TEST_F(TemplatesTest, DataFilesFormatTheirTemplateWithReplacements) {
  Put("Resources/Page.htm", "<html><body><p>TITLE: <%LookupBase.Name%></p></body></html>");
  Put("Resources/Page.dat", "ResourceFile=Page.htm\nReplaceTextTITLE=Rows\n");
  Put("Resources/Mail.dat", "<%LookupBase.Name%> mail");
  m_rows->SetName(CString(u"<list>"));
  CTestRow row;
  row.m_nameValue = CString(u"<name>");
  CVOKString out;
  ASSERT_TRUE(m_resources.GetResourceText(CString(u"Page^dat"), &row, out, FALSE));
  EXPECT_EQ(out.GetCString(), CString(u"<html><body><p>Rows: &lt;name&gt;</p></body></html>"));
  // A report data file formats its template into "ResourceTextFormatted".
  CZIBVOKResourceFileData data;
  data.GetResourceFileData().Add(CString(u"resourcefile = Page.htm"));
  data.GetResourceFileData().Add(CString(u"ReplaceTextTITLE=Name"));
  ASSERT_TRUE(VOKFormatResourceFileData(&data, &row)) << m_resources.GetErrorCount();
  CVOKString formatted;
  data.GetDataItem(CString(u"ResourceTextFormatted"))->GetDisplayText(formatted, CString());
  EXPECT_EQ(formatted.GetCString(), CString(u"<html><body><p>Name: &lt;name&gt;</p></body></html>"));
  CZIBVOKResourceFileData unnamed;
  EXPECT_FALSE(VOKFormatResourceFileData(&unnamed, &row));
  EXPECT_TRUE(unnamed.HasErrorCode(16000148));
  // A ".dat" file without "ResourceFile=" is a template of its own.
  ASSERT_TRUE(m_resources.GetResourceText(CString(u"Mail^dat"), &row, out, FALSE));
  EXPECT_EQ(out.GetCString(), CString(u"<name> mail"));
}

// A resource placeholder may name a resource file ("^" for the dot) as well
// as a numbered text: an expansion through the resources formats that file
// with the expansion's context, as the notices the mail actions leave in
// messages are made. A file that is not there fails the expansion.
TEST_F(TemplatesTest, AResourcePlaceholderNamingAFileExpandsThatFileForTheContext) {
  Put("Resources/Notice.dat", "The file <%LookupBase.Name%> went.");
  Put("Resources/Header.txt", "Moved:");
  CTestRow row;
  row.m_nameValue = CString(u"a&b.pdf");
  const struct {
    const char16_t* text;
    BOOL html;
    const char16_t* expected;
  } cases[] = {
      {u"<%Resource=Notice^dat%>", FALSE, u"The file a&b.pdf went."},
      {u"[<%Resource=Header^txt%>] <%Resource=Notice^dat%>", FALSE, u"[Moved:] The file a&b.pdf went."},
      {u"<%Resource=Notice^dat%>", TRUE, u"The file a&amp;b.pdf went."},
  };
  for (const auto& c : cases) {
    CVOKString out;
    ASSERT_TRUE(m_resources.ExpandPlaceholders(CVOKString(CString(c.text)), &row, out, c.html))
        << CString(c.text).ToUtf8();
    EXPECT_EQ(out.GetCString(), CString(c.expected)) << CString(c.text).ToUtf8();
  }
  CVOKString out;
  EXPECT_FALSE(m_resources.ExpandPlaceholders(CVOKString(CString(u"<%Resource=Missing^dat%>")), &row, out, FALSE));
  EXPECT_TRUE(out.IsEmpty());
}

// A block that names its description file (own text of kind 18) is
// described by that file: a description template lists its lines, the
// blocks named by "<%INFOBLOCK=" with their section texts (kind 17: a text ID
// or an own file), and "$$" keeps a placeholder literal. The description
// answers the placeholder ".TextDescription", the computed value and the
// HTML form, whose values are escaped.
TEST_F(TemplatesTest, DescriptionFilesDescribeTheirBlocks) {
  Put("Resources/Texts.txt", "15000001;;;<b>Report</b>\n15000002;;;Row <%LookupBase.Name%>\n");
  CZIBVOKResources resources;
  resources.SetAppFolder(CString(u"C:\\App"));
  ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK")));
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  Put("Resources/QK Rule Description.ibs",
      "Rule <%LookupBase.Name%>:\r\n<%INFOBLOCK=c1%>\n<%INFOBLOCK=c2%>\nKeep <$$%Name%$$>");
  Put("Resources/Section.txt", "Section <%LookupBase.Value%>");
  Put("Resources/Listed.txt", "Head\n<%INFOBLOCK=c1%>");
  Put("Resources/Self.txt", "again <%LookupBase.TextDescription%>");
  CTestRow rule;
  rule.m_nameValue = CString(u"R<1>");
  rule.SetNumberedText(18, CString(u"QK Rule Description.ibs"));
  auto* first = Make<CTestRow>(&rule, CString(u"c1"));
  first->m_nameValue = CString(u"<a&b>");
  first->SetTextResourceID(17, 15000002);
  auto* second = Make<CTestRow>(&rule, CString(u"c2"));
  second->m_value = CString(u"v2");
  second->SetNumberedText(17, CString(u"Section.txt"));

  const CString plain(u"Rule R<1>:\nRow <a&b>\nSection v2\nKeep <%Name%>");
  const CVOKString placeholder(u"[<%LookupBase.TextDescription%>]");
  CVOKString out;
  ASSERT_TRUE(resources.ExpandPlaceholders(placeholder, &rule, out, FALSE)) << resources.GetErrorCount();
  EXPECT_EQ(out.GetCString(), CString(u"[") + plain + u"]");
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(rule.GetComputedValue(CString(u"TextDescription"), holder));
  ASSERT_NE(holder.GetObject(), nullptr);
  holder.GetObject()->GetDisplayText(out);
  EXPECT_EQ(out.GetCString(), plain);
  ASSERT_TRUE(app.ExpandPlaceholders(placeholder, &rule, out, TRUE));
  EXPECT_EQ(out.GetCString(), CString(u"[Rule R&lt;1&gt;:<br>Row &lt;a&amp;b&gt;<br>Section v2<br>Keep <%Name%>]"));
  // A description inside an HTML report is the block's description too.
  CString page;
  ASSERT_TRUE(Format(CString(u"<p><%LookupBase.TextDescription%></p>"), &rule, page)) << m_errorText.ToUtf8();
  EXPECT_EQ(page, CString(u"<p>Rule R&lt;1&gt;:<br>Row &lt;a&amp;b&gt;<br>Section v2<br>Keep <%Name%></p>"));
  // A file holding "<%INFOBLOCK=" is a description template whatever its name.
  ASSERT_TRUE(VOKFormatResourceFile(&rule, CString(u"Listed.txt"), &rule, out, nullptr, FALSE));
  EXPECT_EQ(out.GetCString(), CString(u"Head\nRow <a&b>"));

  struct Case {
    const char* what;
    const char16_t* kind18;  // null: no own text of kind 18
    bool otherText;          // the block holds an own text of another kind
    DWORD code;
  };
  const Case cases[] = {
      {"no own texts and no class file", nullptr, false, 16000115},
      {"own texts without a description", nullptr, true, 16000148},
      {"an empty description name", u"", false, 16000115},
      {"a missing description file", u"Missing.ibs", false, 16000148},
      // Bounded by the nesting limit of expansions: it fails, it never loops.
      {"a description that describes itself", u"Self.txt", false, 16000148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CTestRow other;
    if (c.kind18 != nullptr) other.SetNumberedText(18, CString(c.kind18));
    if (c.otherText) other.SetNumberedText(4, CString(u"Short"));
    resources.ClearErrors();
    EXPECT_FALSE(resources.ExpandPlaceholders(placeholder, &other, out, FALSE));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(resources.HasErrorCode(c.code));
  }
}

TEST_F(TemplatesTest, ListTemplatesNumberTheirSections) {
  for (const char16_t* name : {u"c1", u"c2", u"c3"}) {
    Make<CTestAnswer>(&m_report, CString(name));
  }
  CZAVOKResourceFileFormat action;
  action.SetResources(&m_resources);
  action.SetInput(&m_report);
  action.SetTemplateText(
      CString(u"<%CONDITIONALSECTION=TestAnswer!Answer=Yes%>\nFirst\n<%INFOBLOCK=c1%>\n<%INFOBLOCK=c2%>\n"
              u"<%CONDITIONALSECTIONEND%>\n<%CONDITIONALSECTION=TestAnswer!Answer=Yes!Enabled=Yes%>\n<%INFOBLOCK=c3%>\n"
              u"<%CONDITIONALSECTIONEND%>\nLast"));
  CVOKArrayString lines;
  CVOKArrayPtr entries;
  ASSERT_TRUE(action.TemplateInfoBlockLinesExpand(lines, entries));
  ASSERT_EQ(entries.GetCount(), 5);
  auto index = [&](INT at) {
    const auto* block = static_cast<CVOKInfoBlock*>(static_cast<CVOKObject*>(entries.GetAt(at)));
    CVOKString text;
    block->GetDataItem(CString(u"SectionIndex"))->GetDisplayText(text, CString());
    return text.GetCString();
  };
  EXPECT_EQ(index(1), CString(u"0"));
  EXPECT_EQ(index(2), CString(u"1"));
  EXPECT_EQ(index(3), CString(u"0"));
}

}  // namespace
