// Placeholder expansion: kinds, nesting, missing values, HTML, and text from
// outside that stays literal wherever it travels.
#include <gtest/gtest.h>

#include <thread>

#include "config/tests/lookup_fixture.h"
#include "core/containers/object_values.h"
#include "core/class_registry_changes.h"
#include "core/strings/array_string.h"
#include "registry/class_registry.h"

namespace {

class PlaceholderTest : public LookupTreeTest {
 protected:
  // The expansion's text, or "<failed>" with the error kept.
  std::u16string Expand(const char16_t* text, const CVOKObject* context, BOOL html = FALSE) {
    CVOKString out(u"stale");
    if (!m_app.ExpandPlaceholders(CVOKString(text), context, out, html)) {
      EXPECT_TRUE(out.GetCString().IsEmpty());
      return u"<failed>";
    }
    return std::u16string(out.GetCString().view());
  }
};

TEST_F(PlaceholderTest, Expansions) {
  m_app.SetText(15000100, u"Resource text");
  m_app.SetText(15000101, u"of <%DisplayName%>");
  struct Case {
    const char16_t* text;
    CVOKObject* context;
    const char16_t* result;
  };
  const Case cases[] = {
      {u"plain{RETURN}line{tab}x", nullptr, u"plain\nline\tx"},
      {u"<%DisplayName%> and <%displayname%>", m_server, u"Alpha and Alpha"},
      {u"<%Parent!Class=Server.DisplayName%>", m_c2, u"Alpha"},
      {u"<%Parent!Class=Server.DisplayName%>", &m_root, u"<failed>"},
      {u"<%Parent!Class=Server.DisplayName%><%Resource=15000100%>", m_c1, u"AlphaResource text"},
      {u"<%Resource=15000101%>", m_server, u"of Alpha"},
      {u"<%Resource=15000999%>", m_server, u"<failed>"},
      {u"open <%DisplayName", m_server, u"<failed>"},
      {u"<%SubBlocks!Class=Exception!DataItem=Type^<%LookupBase.Type%>.Size!Separator=+%>", m_server, u"30+10"},
      {u"<%NoSuchThing%>", m_server, u"<failed>"},
      {u"<%E1.TextDescription%>", m_server, u"<failed>"},
      {u"<%Resource=15000100%>", nullptr, u"Resource text"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    EXPECT_EQ(Expand(c.text, c.context), std::u16string(c.result));
  }
}

TEST_F(PlaceholderTest, MalformedTextIsNamedInTheError) {
  EXPECT_EQ(Expand(u"x <%DisplayName", m_server), u"<failed>");
  EXPECT_TRUE(m_app.m_errors.HasErrorCode(16000148));
  EXPECT_EQ(Expand(u"<%a%>%>", m_server), u"<failed>");
}

TEST_F(PlaceholderTest, DescriptionsComeFromTheResources) {
  m_app.m_description = [](CVOKInfoBlock* block, BOOL html, CVOKString& out, CVOKErrors&) -> BOOL {
    out = CString(block->GetName().GetCString()) + CString(html ? u" <b>html</b>\n\n\n\n" : u" text\n\n");
    return TRUE;
  };
  EXPECT_EQ(Expand(u"<%E1.TextDescription%>", m_server), u"E1 text\n");
  // The system's own HTML stays as it is; line feeds become breaks.
  EXPECT_EQ(Expand(u"<%E1.TextDescription%>", m_server, TRUE), u"E1 <b>html</b><br><br>");
  EXPECT_EQ(Expand(u"<%E1.TextDescription%>", nullptr), u"<failed>");
}

TEST_F(PlaceholderTest, HtmlEscapesLookupValues) {
  m_server->m_displayName = CString(u"<b>A&B</b>\n\"q\"");
  EXPECT_EQ(Expand(u"<p><%DisplayName%></p>", m_server, TRUE), u"<p>&lt;b&gt;A&amp;B&lt;/b&gt;<br>&quot;q&quot;</p>");
  EXPECT_EQ(Expand(u"<%DisplayName%>", m_server, FALSE), u"<b>A&B</b>\n\"q\"");
}

TEST_F(PlaceholderTest, OutsideTextStaysLiteralEverywhere) {
  m_app.SetText(15000200, u"secret");
  const CString attack(u"<%Application.Name%><%Resource=15000200%>{TAB}");
  m_server->m_mail = attack;
  m_e[0]->m_mail = attack;
  m_e[1]->m_mail = attack;
  m_e[2]->m_mail = attack;
  // Read through a placeholder, a lookup text, a value list and a join.
  EXPECT_EQ(Expand(u"Subject: <%MailSubject%>", m_server), u"Subject: " + std::u16string(attack.view()));
  EXPECT_EQ(Text(u"Server1.MailSubject", &m_root), std::u16string(attack.view()));
  EXPECT_EQ(Text(u"SubBlocks!Class=Exception.MailSubject!Array=Index1", m_server), std::u16string(attack.view()));
  EXPECT_EQ(
      Text(u"SubBlocks!Class=Exception.MailSubject!Separator=|", m_server),
      std::u16string(attack.view()) + u"|" + std::u16string(attack.view()) + u"|" + std::u16string(attack.view()));
  // Its value inserted before a later placeholder of the same text is not
  // replaced again.
  m_server->m_displayName = CString(u"<%MailSubject%>");
  m_server->m_note = CString(u"<%Resource=15000200%>");
  EXPECT_EQ(Expand(u"<%MailSubject%>|<%Resource=15000200%>", m_server), std::u16string(attack.view()) + u"|secret");
  // Read as a named value of the block.
  CVOKString read;
  ASSERT_TRUE(m_server->ReadNamedValue(u"MailSubject", &read));
  EXPECT_EQ(read.GetCString().view(), attack.view());
  // A literal text handed to the expander comes back unchanged.
  CVOKString out;
  ASSERT_TRUE(m_app.ExpandPlaceholders(m_server->m_mail, m_server, out, FALSE));
  EXPECT_EQ(out.GetCString().view(), attack.view());
  // And the text of a record of named values is never expanded.
  CVOKEventLogItem record;
  record.m_extraData = attack;
  CVOKLookup lookup(CString(u"ExtraData"));
  CVOKString recordText;
  ASSERT_TRUE(lookup.GetText(&record, recordText));
  EXPECT_EQ(recordText.GetCString().view(), attack.view());
}

// A text expanded again reads its placeholders as kept from the first time:
// the answers, failures and their records are those of the first expansion.
TEST_F(PlaceholderTest, AKeptTextAnswersAsAFreshRead) {
  m_app.SetText(15000100, u"Resource text");
  m_app.m_description = [](CVOKInfoBlock* block, BOOL, CVOKString& out, CVOKErrors&) -> BOOL {
    out = block->GetName().GetCString();
    return TRUE;
  };
  const char16_t* texts[] = {
      u"<%DisplayName%>{TAB}<%displayname%> and <%Type%>",
      u"<%Parent!Class=Server.DisplayName%><%Resource=15000100%>",
      u"<%SubBlocks!Class=Exception!DataItem=Type^<%LookupBase.Type%>.Size!Separator=+%>",
      u"<%E2.TextDescription%> <%E1.TextDescription%>",
      u"<%NoSuchThing%> after",
      u"<%INFOBLOCK=<%E1%>.TextDescription%>",
      u"<%a%>%> <%b%>",
      u"x <%DisplayName",
      u"<%Resource=15000999%>",
  };
  for (const char16_t* text : texts) {
    for (BOOL html : {FALSE, TRUE}) {
      SCOPED_TRACE(
          testing::Message() << "html " << html << " "
                             << std::string(std::u16string_view(text).begin(), std::u16string_view(text).end()));
      std::u16string answers[2];
      CString records[2];
      for (int time = 0; time < 2; ++time) {
        m_app.m_errors.ClearErrors();
        answers[time] = Expand(text, m_c1, html);
        CVOKString listed;
        m_app.m_errors.GetErrorsText(listed, TRUE, TRUE);
        records[time] = listed.GetCString();
      }
      EXPECT_EQ(answers[1], answers[0]);
      EXPECT_EQ(records[1], records[0]);
    }
  }
}

// A name that becomes a class's name between two expansions of one text is
// read as the class from then on, and as a name again once the class is gone.
TEST_F(PlaceholderTest, AKeptTextIsReadAgainWhenTheRegistryChanges) {
  m_c1->m_displayName = CString(u"Gamma");
  CVOKClassRegistry registry;
  registry.Register(RUNTIME_CLASS(CTestServer), 13900001, u"Server", nullptr);
  const CVOKScopedClassRegistry installed(&registry);
  const char16_t* text = u"[<%Probe.DisplayName%>]";
  // No block is named "Probe".
  EXPECT_EQ(Expand(text, m_server), u"<failed>");
  EXPECT_EQ(Expand(text, m_server), u"<failed>");
  // Now the name of the conditions' class: the step finds C1.
  std::uint64_t before = ClassRegistryChangeCount();
  registry.Register(RUNTIME_CLASS(CTestCondition), 13900003, u"Probe", nullptr);
  EXPECT_NE(ClassRegistryChangeCount(), before);
  EXPECT_EQ(Expand(text, m_server), u"[Gamma]");
  EXPECT_EQ(Expand(text, m_server), u"[Gamma]");
  before = ClassRegistryChangeCount();
  registry.Reset();
  EXPECT_NE(ClassRegistryChangeCount(), before);
  EXPECT_EQ(Expand(text, m_server), u"<failed>");
  // Another registry installed counts as a change too.
  registry.Register(RUNTIME_CLASS(CTestCondition), 13900003, u"Probe", nullptr);
  EXPECT_EQ(Expand(text, m_server), u"[Gamma]");
  {
    before = ClassRegistryChangeCount();
    CNamedClassRegistry named;
    EXPECT_NE(ClassRegistryChangeCount(), before);
    EXPECT_EQ(Expand(text, m_server), u"<failed>");
  }
  EXPECT_EQ(Expand(text, m_server), u"[Gamma]");
}

// Texts never expanded before whose placeholders earlier texts held (as
// written): each answers as a fresh read of its own, errors alike; and a
// change of the class registry reads such a placeholder again.
TEST_F(PlaceholderTest, ANewTextOfKnownPlaceholdersAnswersAsAFreshRead) {
  m_app.SetText(15000100, u"Resource text");
  const char16_t* texts[] = {
      u"<%DisplayName%>{TAB}<%displayname%> and <%Type%>",
      u"<%Parent!Class=Server.DisplayName%><%Resource=15000100%>",
      u"<%SubBlocks!Class=Exception!DataItem=Type^<%LookupBase.Type%>.Size!Separator=+%>",
      u"<%NoSuchThing%> after",
      u"<%Resource=15000999%>",
  };
  for (const char16_t* text : texts) {
    SCOPED_TRACE(testing::Message() << std::string(std::u16string_view(text).begin(), std::u16string_view(text).end()));
    std::u16string answers[3];
    CString records[3];
    for (int time = 0; time < 3; ++time) {
      const std::u16string prefix = time == 0 ? u"" : time == 1 ? u"new " : u"newer ";
      m_app.m_errors.ClearErrors();
      std::u16string answer = Expand((prefix + text).c_str(), m_c1);
      if (answer != u"<failed>") {
        ASSERT_EQ(answer.substr(0, prefix.size()), prefix);
        answer.erase(0, prefix.size());
      }
      answers[time] = answer;
      CVOKString listed;
      m_app.m_errors.GetErrorsText(listed, TRUE, TRUE);
      records[time] = listed.GetCString();
    }
    EXPECT_EQ(answers[1], answers[0]);
    EXPECT_EQ(answers[2], answers[0]);
    EXPECT_EQ(records[1], records[0]);
    EXPECT_EQ(records[2], records[0]);
  }
  m_c1->m_displayName = CString(u"Gamma");
  CVOKClassRegistry registry;
  registry.Register(RUNTIME_CLASS(CTestServer), 13900001, u"Server", nullptr);
  const CVOKScopedClassRegistry installed(&registry);
  EXPECT_EQ(Expand(u"1 [<%Probe.DisplayName%>]", m_server), u"<failed>");
  registry.Register(RUNTIME_CLASS(CTestCondition), 13900003, u"Probe", nullptr);
  EXPECT_EQ(Expand(u"2 [<%Probe.DisplayName%>]", m_server), u"2 [Gamma]");
  registry.Reset();
  EXPECT_EQ(Expand(u"3 [<%Probe.DisplayName%>]", m_server), u"<failed>");
}

// A value whose text is the template itself, expanded on the same thread
// while the outer expansion reads the template's kept placeholders; and a
// text that expands itself until the depth limit ends it.
TEST_F(PlaceholderTest, ANestedExpansionOfTheSameTextLeavesTheOuterOneWhole) {
  const CString text(u"<%Parent.Note%>+<%Type%>");
  m_server->m_note = CString(u"end");
  m_c1->m_note = text;
  m_c2->m_note = text;
  m_c1->m_type.SetValue(1);
  m_c2->m_type.SetValue(2);
  // C2's text reads C1's, the same text, which reads the server's.
  EXPECT_EQ(Expand(text.GetString(), m_c2), u"end+1+2");
  EXPECT_EQ(Expand(text.GetString(), m_c2), u"end+1+2");
  EXPECT_EQ(Expand(text.GetString(), m_c1), u"end+1");
  m_e[1]->m_note = CString(u"<%Note%>");
  EXPECT_EQ(Expand(u"<%Note%>", m_e[1]), u"<failed>");
  EXPECT_EQ(Expand(u"<%Note%>", m_e[1]), u"<failed>");
}

TEST_F(PlaceholderTest, TwoThreadsResolveCollectionsOverOneTree) {
  auto work = [this](bool* ok) {
    for (int i = 0; i < 200; ++i) {
      CVOKLookup lookup(CString(u"SubBlocks!Class=Exception!UserConfigured=Yes.Size!Array=Sum"));
      CVOKString text;
      if (!lookup.GetText(m_server, text) || text.GetCString().Compare(u"60") != 0) *ok = false;
      CVOKString expanded;
      CLookupTestApp app;
      VOKPlaceholderResources resources;
      CVOKErrors errors;
      if (!VOKExpandPlaceholders(CVOKString(u"<%SubBlocks!Class=Exception.Type!Separator=,%>"), m_server, expanded,
                                 FALSE, errors, resources) ||
          expanded.GetCString().Compare(u"3,4,3") != 0) {
        *ok = false;
      }
    }
  };
  bool first = true;
  bool second = true;
  std::thread a(work, &first);
  std::thread b(work, &second);
  a.join();
  b.join();
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
}

TEST_F(PlaceholderTest, NestedCollectionsDoNotFreeTheOuterOne) {
  // Each member's value runs a lookup of its own that makes a collection
  // while the outer collection is being walked.
  for (CTestException* block : m_e) block->m_note = CString(u"<%Parent.SubBlocks!Class=Exception.Size!Array=Size%>");
  EXPECT_EQ(Text(u"SubBlocks!Class=Exception.Note!Separator=,", m_server), u"3,3,3");
}

}  // namespace
