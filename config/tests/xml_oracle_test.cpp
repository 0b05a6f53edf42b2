// The reader against libxml2 on documents the writer produced that are
// well-formed XML (named blocks, plain values): both see the same elements,
// attributes and texts.
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <string>

#include "config/classes.h"
#include "config/tests/config_fixture.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"

namespace {

std::string Utf8(const CVOKString& text) { return text.GetCString().ToUtf8(); }

// Text of nothing but blanks gives an empty string. libxml2 keeps the line breaks and indentation
// around child elements as text, so its side is trimmed before the comparison.
std::string Trimmed(const std::string& text) {
  const size_t begin = text.find_first_not_of(" \t\r\n");
  if (begin == std::string::npos) return std::string();
  return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

// Walks both trees in step, depth first. An ASSERT in this void helper ends only the current call,
// so after a failure the caller still goes on with the next sibling. The path in where is that of
// the parent: it is empty for the root and "/Policies" for its children.
void ExpectSameElement(const CZZVOKXMLItem& ours, xmlNodePtr theirs, const std::string& where) {
  ASSERT_NE(theirs, nullptr) << where;
  const std::string name = reinterpret_cast<const char*>(theirs->name);
  EXPECT_EQ(Utf8(ours.m_name), name) << where;
  int attributes = 0;
  for (xmlAttrPtr attribute = theirs->properties; attribute != nullptr; attribute = attribute->next) {
    ++attributes;
    // The content is a copy that the caller owns, so it is released with xmlFree. The check
    // between is an EXPECT, which lets a mismatch still reach that call.
    xmlChar* value = xmlNodeGetContent(reinterpret_cast<xmlNodePtr>(attribute));
    EXPECT_EQ(ours.GetAttribute(CString::FromUtf8(reinterpret_cast<const char*>(attribute->name)).GetString()).ToUtf8(),
              reinterpret_cast<const char*>(value))
        << where << "/@" << attribute->name;
    xmlFree(value);
  }
  // The loop looks up only names libxml2 reports; the count catches an attribute that our reader
  // alone has.
  EXPECT_EQ(ours.m_attributes.GetCount(), attributes) << where;
  size_t index = 0;
  std::string text;
  for (xmlNodePtr child = theirs->children; child != nullptr; child = child->next) {
    if (child->type == XML_TEXT_NODE) {
      // Child elements split their parent's text into several nodes, so the pieces are joined and
      // compared once after the loop.
      text += reinterpret_cast<const char*>(child->content);
      continue;
    }
    if (child->type != XML_ELEMENT_NODE) continue;
    // Must stop here when libxml2 has more elements than ours, since the next line indexes
    // m_children. The check after the loop catches the opposite case.
    ASSERT_LT(index, ours.m_children.size()) << where;
    ExpectSameElement(*ours.m_children[index], child, where + "/" + name);
    ++index;
  }
  EXPECT_EQ(index, ours.m_children.size()) << where;
  EXPECT_EQ(Utf8(ours.m_text), Trimmed(text)) << where;
}

TEST(XmlOracleTest, TheReaderSeesWhatLibxml2SeesInAWrittenTree) {
  CTestClassRegistry registry;
  InitConfigLibrary();
  CTestRoot root;
  root.SetName(u"Policies");
  root.SetConfigID(12);
  root.m_notes = CString(u"plain notes with \u00e9 and 'quotes' \"too\"");
  for (int i = 0; i < 3; ++i) {
    auto* part = static_cast<CTestPart*>(
        root.CreateSubBlock(RUNTIME_CLASS(CTestPart), 1, CString(std::u16string(u"Part") + char16_t(u'A' + i)), -1));
    // Gives PartA, PartB and PartC; the one with i = 1 is set to FALSE, the others to TRUE.
    part->m_text = CString(u"text of a part");
    part->m_enabled.SetValue(i % 2 == 0 ? TRUE : FALSE);
  }
  CTestKinds kinds;
  kinds.SetName(u"Kinds");
  kinds.m_string = CString(u"only letters");
  kinds.m_int.SetValue(-5);
  kinds.m_time.SetDateTime(2020, 5, 6, 7, 8, 9);
  root.AddSubBlock(&kinds, 1, u"Kinds");

  CVOKErrors errors;
  CString text;
  ASSERT_TRUE(VOKWriteBlockText(errors, &root, text));
  const std::string utf8 = text.ToUtf8();

  xmlDocPtr document =
      xmlReadMemory(utf8.data(), static_cast<int>(utf8.size()), "config.xml", nullptr, XML_PARSE_NONET);
  ASSERT_NE(document, nullptr) << utf8;
  CVOKXMLDocument ours;
  CVOKXMLItems elements;
  std::vector<std::u16string_view> lines;
  // The lines are views into text, so text must stay alive and unchanged while they are parsed.
  SplitLinesView(text.view(), lines);
  ASSERT_TRUE(ConfigFileParse(ours, lines, elements));
  ASSERT_EQ(elements.size(), 1u);
  ExpectSameElement(*elements[0], xmlDocGetRootElement(document), "");
  xmlFreeDoc(document);
}

}  // namespace
