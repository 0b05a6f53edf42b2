// Configuration documents: the exact lines the writer produces, the reader's
// tokens and elements, the mapping of elements onto blocks (found, created
// from their class ID, skipped), and the text form of a block as a value.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "config/classes.h"
#include "config/tests/config_fixture.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "core/strings/text_bytes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/config_services.h"
#include "platform/win32/utf8.h"
#include "infoblock/storage/config_road.h"

namespace {

using Lines = std::vector<std::u16string>;

// Copies each line into a string of its own, so the result stays valid after the document is gone;
// WriteLines returns it from a local document.
Lines LinesOf(const CVOKXMLDocument& document) {
  Lines lines;
  for (INT i = 0; i < document.GetLines().GetCount(); ++i) {
    lines.emplace_back(document.GetLines().GetAtPtr(i)->GetCString().view());
  }
  return lines;
}

// A failed write is reported with EXPECT, since ASSERT cannot be used in a function that returns a
// value. The caller still gets the lines there are, so it checks their count before it indexes
// them.
Lines WriteLines(CVOKInfoBlock& block) {
  CVOKErrors errors;
  CVOKXMLDocument document;
  EXPECT_TRUE(VOKWriteBlockXML(errors, &block, TRUE, FALSE, document, 0, nullptr));
  return LinesOf(document);
}

CString TextOf(CVOKInfoBlock& block) {
  CVOKString text;
  EXPECT_TRUE(block.SaveToText(text));
  return text.GetCString();
}

// The way back from TextOf: Load(back, TextOf(root)) is the round trip most tests here are built
// on. It returns the block's own verdict, so that refusals can be tested too.
BOOL Load(CVOKInfoBlock& block, const std::u16string& text) { return block.LoadFromText(CVOKString(CString(text))); }

// gtest makes a new fixture object for each test, so m_registry is constructed before SetUp runs
// and is destroyed when the test ends.
class XmlDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override { InitConfigLibrary(); }
  CTestClassRegistry m_registry;
};

TEST_F(XmlDocumentTest, SmallTreeIsWrittenByteForByte) {
  CTestRoot root;
  root.SetName(u"Example");
  root.SetConfigID(4);
  root.m_notes = CString(u"first line\r\na <b> c");
  // A sub-block made by CreateSubBlock is written with Dynamic="1", which lets a reader create it
  // again. The one attached with AddSubBlock below carries no such mark, and having no name it
  // takes its class ID as its tag.
  root.CreateSubBlock(RUNTIME_CLASS(CTestPart), 1, u"Part1", -1);
  CVOKInfoBlock unnamed(13099005);
  root.AddSubBlock(&unnamed, 1);

  // Each level is indented by three spaces. In the Notes line the line break became "*#&@", "<"
  // became "^$!@" and ">" became "&#%@", so a value never breaks a line or looks like a tag.
  const Lines expected = {
      u"<?xml version = \"1.0\" standalone=\"yes\"?>",
      u"<Example ID=\"13099001\">",
      u"   <ConfigVersion>7</ConfigVersion>",
      u"   <ConfigID>4</ConfigID>",
      u"   <Notes>first line*#&@a ^$!@b&#%@ c</Notes>",
      u"   <Part1 ID=\"13099002\" Dynamic=\"1\">",
      u"      <ConfigVersion>7</ConfigVersion>",
      u"      <Text></Text>",
      u"      <Enabled>1</Enabled>",
      u"   </Part1>",
      u"   <13099005 ID=\"13099005\">",
      u"      <ConfigVersion>7</ConfigVersion>",
      u"   </13099005>",
      u"</Example>",
  };
  EXPECT_EQ(WriteLines(root), expected);

  // The text form is the same lines joined by CR LF, with no line break after the last one.
  std::u16string joined;
  for (size_t i = 0; i < expected.size(); ++i) joined += (i > 0 ? u"\r\n" : u"") + expected[i];
  EXPECT_EQ(TextOf(root).view(), joined);
}

TEST_F(XmlDocumentTest, ValueTextsTravelThroughTheMarkers) {
  struct Case {
    std::u16string value;
    std::u16string line;      // the text between the tags
    std::u16string readBack;  // the value after a read
  };
  // What is written and what is read back differ on purpose in some rows. CR LF and a lone LF both
  // become the line marker, which reads as LF, while a lone CR is dropped. Outer spaces are
  // written but trimmed on reading. A value that already holds "^$!@" reads back with "<", because
  // the reader cannot tell it from an escaped one.
  const Case cases[] = {
      {u"a<b>c\r\nmore", u"a^$!@b&#%@c*#&@more", u"a<b>c\nmore"},
      {u"one\ntwo\rthree", u"one*#&@twothree", u"one\ntwothree"},
      {u"  padded  ", u"  padded  ", u"padded"},
      {u"", u"", u""},
      {u"literal ^$!@ marker", u"literal ^$!@ marker", u"literal < marker"},
      {u"<%Application.Path%>\\x", u"^$!@%Application.Path%&#%@\\x", u"<%Application.Path%>\\x"},
  };
  for (const Case& c : cases) {
    CTestRoot root;
    root.m_notes = CString(c.value);
    const Lines lines = WriteLines(root);
    // Declaration, opening tag, ConfigVersion, Notes and closing tag make five lines, so Notes is
    // at index 3. An empty value still gets its line.
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[3], u"   <Notes>" + c.line + u"</Notes>") << std::string(c.line.begin(), c.line.end());

    CTestRoot back;
    // A value set beforehand shows that the load wrote the item, also in the row whose result is
    // empty.
    back.m_notes = CString(u"before");
    ASSERT_TRUE(Load(back, std::u16string(TextOf(root).view())));
    EXPECT_EQ(back.m_notes.GetCString().view(), c.readBack);
  }
}

TEST_F(XmlDocumentTest, AResourceReferenceIsLeftOutAndTheItemKeepsItsDefault) {
  CTestRoot root;
  // The value is nothing but a resource reference. Compare "<%Application.Path%>\x" in the test
  // above, which is stored like any other text.
  root.m_notes = CString(u"<%Resource=15001228%>");
  const Lines lines = WriteLines(root);
  EXPECT_EQ(lines.size(), 4u);  // declaration, open tag, ConfigVersion, close tag
  // The text replaces the whole block: an item it leaves out has its default.
  CTestRoot back;
  // "before" must give way to the default, so an empty result can only come from the load.
  back.m_notes = CString(u"before");
  ASSERT_TRUE(Load(back, std::u16string(TextOf(root).view())));
  EXPECT_EQ(back.m_notes.GetCString().view(), u"");
}

TEST_F(XmlDocumentTest, ElementsParseAsTheTokenizerCutsThem) {
  struct Case {
    const char* what;
    Lines lines;
    bool parses;
    size_t topLevel;
  };
  // Closing tags match without regard to case, and loose text between top-level elements is passed
  // over. The parser itself accepts no element or several; the demand for exactly one is made
  // later, when a block is loaded from a text.
  const Case cases[] = {
      {"closing tag differs in case", {u"<A ID=\"1\">", u"<x>1</x>", u"</a>"}, true, 1},

      {"two on one line", {u"<A ID=\"1\"><x>1</x></A>"}, true, 1},
      {"two top-level elements", {u"<A ID=\"1\"></A>", u"<B ID=\"2\"></B>"}, true, 2},
      {"nothing but the declaration", {kVOKXMLDeclaration}, true, 0},
      {"text outside elements", {u"loose", u"<A ID=\"1\"></A>"}, true, 1},
      {"closing tag of another name", {u"<A ID=\"1\">", u"<x>1</y>", u"</A>"}, false, 0},
      {"tag without >", {u"<A ID=\"1\"", u"</A>"}, false, 0},
      {"closing tag first", {u"</A>"}, false, 0},
      // A document cut short: its rest is missing, not empty.
      {"no closing tag", {u"<A ID=\"1\">", u"<x>1</x>"}, false, 0},
      {"cut inside a child", {u"<A ID=\"1\">", u"<B ID=\"2\">", u"<x>1</x>", u"</B>", u"<C ID=\"3\">"}, false, 0},
      {"cut after an item's opening tag", {u"<A ID=\"1\">", u"<x>1"}, false, 0},
  };
  for (const Case& c : cases) {
    CVOKArrayString lines;
    for (const auto& line : c.lines) lines.Add(CString(line));
    CVOKXMLDocument document;
    CVOKXMLItems elements;
    EXPECT_EQ(ConfigFileParse(document, lines, elements) != FALSE, c.parses) << c.what;
    if (c.parses) {
      EXPECT_EQ(elements.size(), c.topLevel) << c.what;
    } else {
      // A refused document holds both errors: the tokenizer's own and one that gives the context.
      // They are recorded in the document, which is its own error list.
      EXPECT_TRUE(document.HasErrorCode(VOK_ERROR_XML_TOKENIZER)) << c.what;
      EXPECT_TRUE(document.HasErrorCode(VOK_ERROR_XML_CONTEXT)) << c.what;
    }
  }
}

// A document that is not well formed names the line where it stops being
// so, for the administrator who mends the file by hand.
TEST_F(XmlDocumentTest, ADocumentNotWellFormedNamesItsLine) {
  struct Case {
    const char* what;
    Lines lines;
    const char16_t* line;
  };
  const Case cases[] = {
      {"a tag lost its >", {kVOKXMLDeclaration, u"<A ID=\"1\">", u"<x>1</x>", u"<y>2</y", u"</A>"}, u"(line 4)"},
      {"closing tag of another name", {u"<A ID=\"1\">", u"<x>1</y>", u"</A>"}, u"(line 2)"},
      {"cut short", {u"<A ID=\"1\">", u"<B ID=\"2\">", u"<x>1</x>"}, u"(line 3)"},
  };
  for (const Case& c : cases) {
    CVOKArrayString lines;
    for (const auto& line : c.lines) lines.Add(CString(line));
    CVOKXMLDocument document;
    CVOKXMLItems elements;
    ASSERT_FALSE(ConfigFileParse(document, lines, elements)) << c.what;
    std::u16string texts;
    for (INT i = 0; i < document.GetErrorCount(); ++i) {
      // Only the tokenizer's errors are collected, so the line number has to stand in that message
      // and not merely in the context error beside it.
      if (document.GetError(i)->GetCode() == VOK_ERROR_XML_TOKENIZER) {
        texts += document.GetError(i)->GetTranslation().GetCString().view();
      }
    }
    EXPECT_NE(texts.find(c.line), std::u16string::npos) << c.what << ": " << CString(texts).ToUtf8();
  }
}

TEST_F(XmlDocumentTest, AnElementKeepsItsNameAttributesTextAndChildren) {
  CVOKArrayString lines;
  // The blanks around the tags and around the item's text must not reach the element: "  some text
  // " is kept as "some text".
  lines.Add(u"  <Block ID=\"12\" Dynamic=\"1\">  ");
  lines.Add(u"  <Item>  some text </Item>");
  lines.Add(u"  <Empty></Empty>");
  // The closing tag differs in case from the opening one. It still closes the element, and the
  // name kept is the opening tag's "Block".
  lines.Add(u"</BLOCK>");
  CVOKXMLDocument document;
  CVOKXMLItems elements;
  ASSERT_TRUE(ConfigFileParse(document, lines, elements));
  ASSERT_EQ(elements.size(), 1u);
  const CZZVOKXMLItem& block = *elements[0];
  EXPECT_EQ(block.m_name.GetCString().view(), u"Block");
  EXPECT_EQ(block.GetAttribute(u"ID").view(), u"12");
  EXPECT_EQ(block.GetAttribute(u"Dynamic").view(), u"1");
  ASSERT_EQ(block.m_children.size(), 2u);
  EXPECT_EQ(block.m_children[0]->m_text.GetCString().view(), u"some text");
  EXPECT_FALSE(block.m_children[0]->HasAttributes());
  EXPECT_TRUE(block.m_children[1]->m_text.GetCString().IsEmpty());
}

TEST_F(XmlDocumentTest, AttributeTextsGivePairsUntilOneHasNoName) {
  CVOKMapStringToString map;
  // Blanks before, between and after the pairs are skipped, and the quotes are not part of the
  // value.
  XMLAttributesParse(u" InfoBlockID=\"13000034\"  Dynamic=\"1\" ", map);
  EXPECT_EQ(map.GetCount(), 2);
  CString value;
  EXPECT_TRUE(map.Lookup(CString(u"InfoBlockID"), value));
  EXPECT_EQ(value.view(), u"13000034");

  CVOKMapStringToString bare;
  // Without quotes there is no value to cut out: the whole text becomes a name with an empty
  // value.
  XMLAttributesParse(u"Name=Value", bare);
  ASSERT_EQ(bare.GetCount(), 1);
  EXPECT_TRUE(bare.Lookup(CString(u"Name=Value"), value));
  EXPECT_TRUE(value.IsEmpty());

  CVOKMapStringToString repeated;
  // The second "a" overwrites the first. Then ="3" has no name and ends the parse, so "b" is not
  // reached and the map holds one pair.
  XMLAttributesParse(u"a=\"1\" a=\"2\" =\"3\" b=\"4\"", repeated);
  EXPECT_EQ(repeated.GetCount(), 1);
  EXPECT_TRUE(repeated.Lookup(CString(u"a"), value));
  EXPECT_EQ(value.view(), u"2");
}

TEST_F(XmlDocumentTest, DynamicSubBlocksAreCreatedFromTheirClassID) {
  // Both spellings are accepted: ID or InfoBlockID for the class, "1" or "True" for Dynamic. The
  // tag becomes the block's name, except "Object", which stands for a block without one. No class
  // is registered for Ghost's ID, so that element is skipped and the load still succeeds.
  const std::u16string text =
      u"<Root ID=\"13099001\">\r\n"
      u"   <Notes>n</Notes>\r\n"
      u"   <First ID=\"13099002\" Dynamic=\"1\">\r\n      <Text>one</Text>\r\n   </First>\r\n"
      u"   <Object InfoBlockID=\"13099002\" Dynamic=\"True\">\r\n      <Text>unnamed</Text>\r\n   </Object>\r\n"
      u"   <Ghost ID=\"13099999\" Dynamic=\"1\"><Text>x</Text></Ghost>\r\n"
      u"</Root>";
  CTestRoot root;
  ASSERT_TRUE(Load(root, text));
  ASSERT_EQ(root.GetSubBlockCount(), 2);
  auto* first = root.GetSubBlockOfClassAt<CTestPart>(0);
  auto* second = root.GetSubBlockOfClassAt<CTestPart>(1);
  ASSERT_NE(first, nullptr);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(first->GetName().GetCString().view(), u"First");
  EXPECT_EQ(first->m_text.GetCString().view(), u"one");
  EXPECT_TRUE(second->GetName().GetCString().IsEmpty());
  EXPECT_EQ(second->m_text.GetCString().view(), u"unnamed");

  // Read again: the text replaces the block, so the same two sub-blocks.
  ASSERT_TRUE(Load(root, text));
  EXPECT_EQ(root.GetSubBlockCount(), 2);
  EXPECT_EQ(root.GetSubBlockOfClassAt<CTestPart>(0)->m_text.GetCString().view(), u"one");
}

// Elements without Dynamic are matched to sub-blocks that are already there. A name decides
// between several of one class; without a name the class ID is enough only if a single sub-block
// has it.
TEST_F(XmlDocumentTest, DeclaredSubBlocksMustExistAndBeUnambiguous) {
  CVOKInfoBlock root(13099001);
  CTestKinds a;
  CTestKinds b;
  CVOKInfoBlock other(13099006);
  // a and b share one class, so their ID 13099004 alone fits both, while 13099006 fits only the
  // third sub-block.
  root.AddSubBlock(&a, 1, u"A");
  root.AddSubBlock(&b, 1, u"B");
  root.AddSubBlock(&other, 1);
  CVOKErrors errors;

  CVOKArrayString lines;
  lines.Add(u"<Root ID=\"1\">");
  lines.Add(u"<Object ID=\"13099004\"><String>nameless</String></Object>");
  lines.Add(u"<B ID=\"13099004\"><String>to b</String></B>");
  lines.Add(u"<13099006 ID=\"13099006\"><ConfigID>9</ConfigID></13099006>");
  lines.Add(u"<Missing ID=\"13099007\"><ConfigID>5</ConfigID></Missing>");
  lines.Add(u"</Root>");
  CVOKXMLDocument document;
  CVOKXMLItems elements;
  ASSERT_TRUE(ConfigFileParse(document, lines, elements));
  // Only the children are handed over, so the ID of the Root element, which is not that of the
  // block, plays no part here.
  ASSERT_TRUE(VOKReadBlockFromXML(errors, &root, elements[0]->m_children));
  EXPECT_TRUE(a.m_string.GetCString().IsEmpty());  // two candidates, no name: skipped
  EXPECT_EQ(b.m_string.GetCString().view(), u"to b");
  EXPECT_EQ(other.GetConfigID(), 9u);
  EXPECT_EQ(root.GetSubBlockCount(), 3);  // nothing created for a declared element
}

TEST_F(XmlDocumentTest, ABlockReachableTwiceIsWrittenOnce) {
  CVOKInfoBlock root(13099001);
  CVOKInfoBlock middle(13099006);
  CVOKInfoBlock shared(13099007);
  root.AddSubBlock(&middle, 1, u"Middle");
  root.AddSubBlock(&shared, 1, u"Shared");
  // The same object now hangs below root and below middle, so a writer that simply followed every
  // link would write it twice.
  middle.AddSubBlock(&shared, 1, u"Shared");
  const Lines lines = WriteLines(root);
  int opens = 0;
  // Closing tags have no " ID=", so this counts opening tags only.
  for (const auto& line : lines) opens += line.find(u"<Shared ID=") != std::u16string::npos ? 1 : 0;
  EXPECT_EQ(opens, 1);
}

TEST_F(XmlDocumentTest, ADisabledUserConfiguredBlockSurvivesASaveAndARead) {
  CTestRoot root;
  // The cast is sound because the runtime class passed in is CTestPart itself.
  CTestPart* part = static_cast<CTestPart*>(root.CreateSubBlock(RUNTIME_CLASS(CTestPart), 1, u"Rule", -1));
  const mBOOL yes(TRUE);
  part->SetDataItemValue(u"UserConfigured", &yes);
  // The item is marked as saved after it gets its value, so that it belongs to what SaveToText
  // writes.
  part->SetDataItemSaved(u"UserConfigured", TRUE);
  // A new part is enabled, as the first test's output shows, so FALSE after the read can only have
  // come from the text.
  part->m_enabled.SetValue(FALSE);
  part->m_text = CString(u"configured");

  CTestRoot back;
  ASSERT_TRUE(Load(back, std::u16string(TextOf(root).view())));
  ASSERT_EQ(back.GetSubBlockCount(), 1);
  auto* read = back.GetSubBlockOfClassAt<CTestPart>(0);
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->m_text.GetCString().view(), u"configured");
  EXPECT_FALSE(read->m_enabled.GetValue());
}

TEST_F(XmlDocumentTest, ARegisteredClassWithClassIDZeroIsStoredUnderItsRegisteredID) {
  CTestRoot root;
  root.SetName(u"Root");
  // CTestZero's own class ID is 0, yet it is registered under 13099003. The writer has to store
  // the registered ID, because a reader finds no class for 0 and would drop the sub-block.
  auto* zero = static_cast<CTestPart*>(root.CreateSubBlock(RUNTIME_CLASS(CTestZero), 1, CString(), -1));
  ASSERT_EQ(zero->GetClassID(), 0u);
  zero->m_text = CString(u"kept");
  const Lines lines = WriteLines(root);
  ASSERT_GE(lines.size(), 5u);
  // Index 4 follows the declaration, the opening tag, ConfigVersion and the empty Notes line. With
  // neither a name nor a usable class ID of its own, the block takes the registered ID as its tag
  // too.
  EXPECT_EQ(lines[4], u"   <13099003 ID=\"13099003\" Dynamic=\"1\">");

  CTestRoot back;
  ASSERT_TRUE(Load(back, std::u16string(TextOf(root).view())));
  ASSERT_EQ(back.GetSubBlockCount(), 1);
  CVOKInfoBlock* read = back.GetSubBlockAt(0);
  // The exact class is checked before the cast below; a plain CTestPart would fail here.
  ASSERT_TRUE(read->IsKindOf(RUNTIME_CLASS(CTestZero)));
  EXPECT_EQ(static_cast<CTestPart*>(read)->m_text.GetCString().view(), u"kept");

  // A file written before the change ("ID" 0) reads as before: no class, no
  // sub-block, the rest of the block is read.
  CTestRoot old;
  ASSERT_TRUE(Load(
      old, u"<Root ID=\"13099001\">\r\n<Notes>n</Notes>\r\n<0 ID=\"0\" Dynamic=\"1\"><Text>x</Text></0>\r\n</Root>"));
  EXPECT_EQ(old.GetSubBlockCount(), 0);
  EXPECT_EQ(old.m_notes.GetCString().view(), u"n");
}

TEST_F(XmlDocumentTest, OlderFilesStoreArraysAsRepeatedElements) {
  CTestKinds kinds;
  kinds.m_strings.Add(u"stale");
  // In a file of ConfigVersion 6 each repeated element is one entry, so "a,b" stays whole instead
  // of being split at the comma. The entry "stale" shows that the first element replaces the old
  // content and later ones add to it.
  ASSERT_TRUE(Load(kinds,
                   u"<K ID=\"13099004\">\r\n<ConfigVersion>6</ConfigVersion>\r\n<Strings>a,b</Strings>\r\n"
                   u"<Strings>c</Strings>\r\n<Numbers>5</Numbers>\r\n<Numbers>7</Numbers>\r\n</K>"));
  ASSERT_EQ(kinds.m_strings.GetCount(), 2);
  EXPECT_EQ(kinds.m_strings.GetAt(0).GetCString().view(), u"a,b");
  EXPECT_EQ(kinds.m_strings.GetAt(1).GetCString().view(), u"c");
  ASSERT_EQ(kinds.m_numbers.GetCount(), 2);

  // Written again, the arrays are in their current form and say so: they read
  // back whole, not as one element each.
  CTestKinds again;
  ASSERT_TRUE(again.LoadFromText(CVOKString(TextOf(kinds))));
  ASSERT_EQ(again.m_strings.GetCount(), 2);
  EXPECT_EQ(again.m_strings.GetAt(0).GetCString().view(), u"a,b");
  EXPECT_EQ(again.m_numbers.GetCount(), 2);
}

// Values that a careless text form would spoil: a DWORD above the signed range, a leap day, an
// entry with a comma, bytes 0 and 0xFF, and markup inside a map value. The string uses a bare LF
// because CR does not survive a round trip.
void FillKinds(CTestKinds& kinds) {
  kinds.m_string = CString(u"text with <tags> & \"quotes\"\nand a line");
  kinds.m_bool.SetValue(TRUE);
  kinds.m_int.SetValue(-42);
  kinds.m_dword.SetValue(4000000000u);
  kinds.m_long.SetValue(-7);
  // 2.5 and -0.125 are exact in binary, so their texts come back the same without rounding.
  kinds.m_float.LoadFromText(CVOKString(u"2.5"));
  kinds.m_double.LoadFromText(CVOKString(u"-0.125"));
  kinds.m_time.SetDateTime(2024, 2, 29, 23, 59, 58);
  kinds.m_span = CVOKTimeSpan(1, 2, 3, 4);
  kinds.m_guid.LoadFromText(CVOKString(u"{6B29FC40-CA47-1067-B31D-00DD010662DA}"));
  const BYTE bytes[] = {0, 1, 0x7F, 0x80, 0xFF};
  kinds.m_binary.SetData(bytes, sizeof(bytes));
  kinds.m_strings.Add(u"one");
  kinds.m_strings.Add(u"two, three");
  kinds.m_numbers.Add(1);
  kinds.m_numbers.Add(4294967295u);
  kinds.m_map.SetAt(CString(u"key"), CString(u"value<>"));
}

// Compares the text form of each saved item, looked up in b by name, so no comparison is needed
// per value kind. A failed ASSERT leaves only this helper; the calling test goes on.
void ExpectSameKinds(const CTestKinds& a, const CTestKinds& b) {
  for (INT i = 0; i < a.GetDataItemCount(); ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = a.GetDataItemInfoAt(i);
    if (!record->IsSaved()) continue;
    CVOKString left;
    CVOKString right;
    ASSERT_TRUE(record->GetValueObject()->SaveToText(left)) << record->GetName().GetCString().ToUtf8();
    ASSERT_TRUE(b.GetDataItem(record->GetName().GetCString())->SaveToText(right));
    EXPECT_EQ(left.GetCString().view(), right.GetCString().view()) << record->GetName().GetCString().ToUtf8();
  }
}

TEST_F(XmlDocumentTest, EveryValueKindRoundTripsThroughTheTextAndByteForms) {
  CTestKinds kinds;
  FillKinds(kinds);

  CTestKinds fromText;
  ASSERT_TRUE(fromText.LoadFromText(CVOKString(TextOf(kinds))));
  ExpectSameKinds(kinds, fromText);

  // The loader is not told which encoding was used: it has to find UTF-16 or UTF-8 from the bytes
  // alone.
  for (const BOOL utf8 : {FALSE, TRUE}) {
    CVOKBinary bytes;
    ASSERT_TRUE(VOKSaveToBytes(kinds, bytes, utf8));
    CTestKinds fromBytes;
    ASSERT_TRUE(VOKLoadFromBytes(fromBytes, bytes)) << "utf8 " << utf8;
    ExpectSameKinds(kinds, fromBytes);
  }
}

TEST_F(XmlDocumentTest, WithoutTheConfigurationLayerTheTextFormIsRefused) {
  // The guard needs a name: an unnamed temporary would end with its own statement, and the calls
  // below would run with the real services.
  CVOKScopedSeam<VOKConfigServices> none(ConfigServices(), VOKConfigServices{});
  CTestRoot root;
  CVOKString text;
  EXPECT_FALSE(root.SaveToText(text));
  EXPECT_TRUE(root.HasErrorCode(VOK_ERROR_GENERAL));
  EXPECT_FALSE(root.LoadFromText(CVOKString(u"<A ID=\"1\"></A>")));
}

TEST_F(XmlDocumentTest, ATextThatDoesNotReadLeavesTheBlockAsItWas) {
  struct Case {
    const char* what;
    std::u16string text;
    DWORD error;
  };
  // Two stages refuse a text. One that parses but does not give exactly one element, or is empty,
  // is a general error; one that cannot be parsed gives the block text error.
  const Case cases[] = {
      {"empty", u"", VOK_ERROR_GENERAL},
      {"two top-level elements", u"<A ID=\"1\"></A>\n<B ID=\"1\"></B>", VOK_ERROR_GENERAL},
      {"no element", u"<?xml version = \"1.0\" standalone=\"yes\"?>", VOK_ERROR_GENERAL},
      {"tag without >", u"<A ID=\"1\">\n<Notes>x</Notes\n</A>", VOK_ERROR_XML_BLOCK_TEXT},
      {"mismatched close", u"<A ID=\"1\">\n<Notes>x</Other>\n</A>", VOK_ERROR_XML_BLOCK_TEXT},
  };
  for (const Case& c : cases) {
    CTestRoot root;
    root.m_notes = CString(u"held");
    EXPECT_FALSE(Load(root, c.text)) << c.what;
    EXPECT_TRUE(root.HasErrorCode(c.error)) << c.what;
    // A successful load resets the items a text leaves out, so "held" surviving means that nothing
    // in the block is changed before the whole text has been accepted.
    EXPECT_EQ(root.m_notes.GetCString().view(), u"held") << c.what;
  }
}

TEST_F(XmlDocumentTest, DeepNestingIsRefusedWithoutExhaustingTheStack) {
  std::u16string text;
  // None of these tags is closed, so the text would be refused in any case. What counts is that
  // 100000 levels end in an error and not in a recursion that deep.
  for (int i = 0; i < 100000; ++i) text += u"<a ID=\"1\">";
  CTestRoot root;
  EXPECT_FALSE(Load(root, text));
  EXPECT_TRUE(root.HasErrorCode(VOK_ERROR_XML_BLOCK_TEXT));

  // 100 levels, all closed, must still load, so the limit on depth has to lie above that.
  std::u16string shallow;
  for (int i = 0; i < 100; ++i) shallow += u"<a ID=\"13099001\">";
  for (int i = 0; i < 100; ++i) shallow += u"</a>";
  EXPECT_TRUE(Load(root, shallow));
}

// Every prefix and every single-byte change of a few written documents: the
// reader answers, never crashes or hangs (run under the sanitizers).
TEST_F(XmlDocumentTest, ReaderSweepOverPrefixesAndCorruptions) {
  CTestRoot root;
  root.SetName(u"Sweep");
  root.m_notes = CString(u"a<b>\r\nc");
  root.CreateSubBlock(RUNTIME_CLASS(CTestPart), 1, u"P", -1);
  root.CreateSubBlock(RUNTIME_CLASS(CTestZero), 1, CString(), -1);
  CTestKinds kinds;
  FillKinds(kinds);
  const CString documents[] = {TextOf(root), TextOf(kinds)};
  const char16_t replacements[] = {u'<', u'>', u'"'};
  size_t refused = 0;
  for (const CString& document : documents) {
    const std::u16string full(document.view());
    // The upper bound is included, so the complete text is read as well. Every attempt gets a new
    // target, so nothing carries over from the one before.
    for (size_t length = 0; length <= full.size(); ++length) {
      CTestRoot target;
      if (!Load(target, full.substr(0, length))) ++refused;
    }
    // Only the first document gets the character changes, which read the whole text three times
    // for every position. The address test works because document is a reference into the array;
    // with a copy it would never be true.
    for (size_t i = 0; i < full.size() && &document == &documents[0]; ++i) {
      for (const char16_t replacement : replacements) {
        std::u16string changed = full;
        changed[i] = replacement;
        // The changed text of a CTestRoot goes into a CTestKinds, so the reader also meets items
        // and sub-blocks the target does not have.
        CTestKinds target;
        if (!Load(target, changed)) ++refused;
      }
    }
    // The same over the UTF-8 bytes through the byte form's decoder.
    const std::string utf8 = document.ToUtf8();
    for (size_t i = 0; i < utf8.size(); i += 3) {
      std::string changed = utf8;
      // 0xC3 opens a two-byte UTF-8 character. In front of an ASCII byte it is invalid, so the
      // decoder must refuse the bytes or take them for another encoding.
      changed[i] = static_cast<char>(0xC3);
      CString text;
      if (VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(changed.data()), changed.size(), text)) {
        CTestRoot target;
        if (!Load(target, std::u16string(text.view()))) ++refused;
      }
    }
  }
  // Single outcomes are not checked, since some changes leave a valid document. This only makes
  // sure that the sweep did reach the refusals.
  EXPECT_GT(refused, 0u);
}

TEST(TextBytesTest, EncodingsAreFoundAndDecoded) {
  // The one character outside ASCII tells the encodings apart: it is C3 A9 in UTF-8 but the single
  // byte E9 in ISO 8859-1, which is not valid UTF-8 in front of "<".
  const std::u16string text = u"<A ID=\"1\">caf\u00e9</A>";
  std::string utf16;
  for (const char16_t ch : text) {
    // Low byte first, the order that the mark FF FE announces.
    utf16.push_back(static_cast<char>(ch & 0xFF));
    utf16.push_back(static_cast<char>(ch >> 8));
  }
  std::string latin1;
  // One byte per character is right only because no character of the text is above U+00FF.
  for (const char16_t ch : text) latin1.push_back(static_cast<char>(ch));
  const std::string utf8 = CString(text).ToUtf8();
  struct Case {
    const char* what;
    std::string bytes;
    VOKTextEncoding encoding;
  };
  const Case cases[] = {
      {"UTF-16 with its mark", "\xFF\xFE" + utf16, VOKTextEncoding::kUtf16Marked},
      {"UTF-16 without a mark", utf16, VOKTextEncoding::kUtf16},
      {"UTF-8 with its mark", "\xEF\xBB\xBF" + utf8, VOKTextEncoding::kUtf8Marked},
      {"UTF-8 without a mark", utf8, VOKTextEncoding::kUtf8},
      {"ISO 8859-1", latin1, VOKTextEncoding::kLatin1},
  };
  for (const Case& c : cases) {
    CString decoded;
    VOKTextEncoding found{};
    ASSERT_TRUE(VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(c.bytes.data()), c.bytes.size(), decoded, &found))
        << c.what;
    EXPECT_EQ(found, c.encoding) << c.what;
    // The same text is expected for marked and unmarked bytes, so the decoder has to remove the
    // mark.
    EXPECT_EQ(decoded.view(), text) << c.what;
  }
  CString decoded;
  const std::string odd = "\xFF\xFE<\0A";
  EXPECT_FALSE(VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(odd.data()), 5, decoded));
  // The mark settles that this is UTF-8, so a character cut off after C3 is an error. There is no
  // falling back to ISO 8859-1, where any byte would pass.
  const std::string badMarked = "\xEF\xBB\xBF\xC3";
  EXPECT_FALSE(VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(badMarked.data()), badMarked.size(), decoded));
}

}  // namespace

namespace {

// The document's UTF-8 bytes are its text's, whatever the lines hold:
// ASCII, characters of two and three bytes, a surrogate pair, an unpaired
// surrogate (U+FFFD), empty lines, and a long line.
TEST(XmlDocumentUtf8Test, AppendedBytesAreTheTextInUtf8) {
  CVOKXMLDocument document;
  document.GetLines().Add(CString(u"<A>"));
  document.GetLines().Add(CString(u"   <Name>\u00E9t\u00E9 \u20AC \uE646\uE219</Name>"));
  document.GetLines().Add(CString(std::u16string(u"<P>\U0001F600</P>")));
  document.GetLines().Add(CString(std::u16string(u"<U>x") + static_cast<char16_t>(0xD800) + u"y</U>"));
  document.GetLines().Add(CString(std::u16string(u"<L>") + static_cast<char16_t>(0xDC00) + u"</L>"));
  document.GetLines().Add(CString());
  // 8000 units become 5000 * 3 + 3000 = 18000 bytes, so a buffer sized by the unit count would be
  // too small.
  document.GetLines().Add(CString(std::u16string(5000, u'\uE646') + std::u16string(3000, u'a')));
  // Many short runs outside ASCII between ASCII letters, pairs and unpaired
  // surrogates next to ASCII among them.
  std::u16string mixed;
  // Each round is 7 units and 12 bytes: three ASCII letters, 2 bytes for U+00E9, 4 for the pair
  // and 3 for the U+FFFD that replaces the lone high half.
  for (int i = 0; i < 2000; ++i) mixed += std::u16string(u"a\u00E9\U0001F600b") + static_cast<char16_t>(0xD83D) + u"c";
  document.GetLines().Add(CString(mixed));
  // The string already holds the UTF-8 mark, because AppendTextUtf8 must add to what is there and
  // not overwrite it.
  std::string bytes("\xEF\xBB\xBF");
  document.AppendTextUtf8(bytes);
  EXPECT_EQ(bytes, std::string("\xEF\xBB\xBF") + document.GetText().ToUtf8());
  // The 3 is the mark; Utf8Length has to predict exactly the bytes that were appended, unpaired
  // surrogates included.
  EXPECT_EQ(bytes.size(), 3 + platform::Utf8Length(document.GetText().view()));
}

}  // namespace
