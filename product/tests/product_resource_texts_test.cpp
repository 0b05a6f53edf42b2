// The shipped resource texts and description files the product's classes
// name: every text ID is shipped, every description file is found, a
// rule's description formats with the rule's own name, and every member of
// a rule shows its shipped title and summaries.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/strings/array_string.h"
#include "core/values.h"
#include "infoblock/rules/action_condition.h"
#include "platform/win32/paths.h"
#include "product/policies/policy.h"
#include "product/rules/rule_message.h"
#include "product/rules/sub_rules.h"
#include "product/tests/product_fixture.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"
#include "system/shares/storage_locations.h"
#include "testsupport/build_paths.h"

namespace product_resource_texts_tests {

// Loads the real text files of the build's program folder, so a missing or misnamed shipped text
// fails here. RuleMemberTextsTest builds on it and also installs these resources in a scoped
// application.
class ProductResourceTextsTest : public product_test::ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    m_resources.SetAppFolder(CString(platform::WindowsPathFromLinux(build_paths::Path("program_folder"))));
    // A fatal failure here makes gtest skip the test body, since without a language and the loaded
    // texts each later lookup would fail and hide the cause. TearDown still runs.
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadTextFiles(CString(u"QK")));
  }
  CZIBVOKResources m_resources;
};

TEST_F(ProductResourceTextsTest, TheProductsTextsAndDescriptionFilesAreShipped) {
  const DWORD ids[] = {CZPQJRuleMessage::kProcessTextID,
                       CZPQJPolicy::kTextSummaryActions,
                       CZPQJPolicy::kTextDescriptionShort,
                       CZPQJPolicy::kTextDeleteConfirm,
                       CZPQJPolicy::kTextReportOnly,
                       CZPQJPolicy::kTextProcessing,
                       CZPQJPolicy::kTextStatusOn,
                       CZPQJPolicy::kTextStatusOff,
                       25000055,
                       25000134,
                       25000144,
                       25000295,
                       25000296,
                       25000299,
                       CZIBQJRuleMessageAssociatedProcessing::kTextNoAttachmentWork,
                       CZIBQJRuleMessageAssociatedProcessing::kTextNoMessageActions,
                       CZIBQJRuleMessageAssociatedProcessing::kTextNoHyperlinkActions,
                       CZIBQJRuleMessageAssociatedProcessing::kTextNoReport};
  for (const DWORD id : ids) {
    // A fresh string for each ID, so that the text of the ID before it cannot satisfy the check
    // for emptiness.
    CVOKString text;
    EXPECT_TRUE(m_resources.FindResourceLine(id, text)) << id;
    EXPECT_FALSE(text.GetCString().IsEmpty()) << id;
  }
  CZPQJRuleMessage rule;
  CZEQJPolicyExclusionsExchangeServer server;
  // Borrowed pointers: the two exclusion blocks are reached through `server`, so both locals must
  // outlive the loop.
  CVOKInfoBlock* described[] = {&rule, &server.GetMailboxExclusions(), &server.GetPublicFolderExclusions(), &server};
  for (CVOKInfoBlock* block : described) {
    CString name;
    // For these blocks the numbered text 18 is the name of a description file, which is then
    // looked up among the shipped files. An empty path counts as not found.
    ASSERT_TRUE(block->GetNumberedText(18, name));
    EXPECT_FALSE(m_resources.FindResourceFile(name).IsEmpty()) << name.ToUtf8();
  }
  // The angle brackets are deliberate: a placeholder opens with "<%", so "<old>" in a value must
  // come through the formatting unchanged and not be taken for markup or dropped.
  const CVOKString ruleName(u"Large <old> mail");
  ASSERT_TRUE(rule.SetDataItemValue(u"DisplayName", &ruleName));
  CVOKString description;
  // The resources are passed in explicitly because this fixture, unlike RuleMemberTextsTest,
  // installs no scoped application around them.
  ASSERT_TRUE(VOKFormatResourceFile(&rule, CString(u"QK Rule Description.ibs"), &rule, description, nullptr, FALSE,
                                    &m_resources))
      << product_test::ErrorsOf(rule);
  EXPECT_NE(description.GetCString().Find(u"Large <old> mail"), -1) << description.GetCString().ToUtf8();
}

// --- The texts of a rule's members -------------------------------------------------------------

// One setting of a member, and a text its summary must then show (the
// value it was given), or none.
struct MemberSetting {
  std::string label;
  // Run on the same member object, one setting after another, with no reset in between. Items that
  // a setting does not write keep what an earlier one left, so each setting must write the items
  // its own expectation depends on.
  std::function<void(CVOKInfoBlock&)> apply;
  // A bare pointer that is stored as it is, so it must point to a string literal or something else
  // that outlives the table. Null turns off the check of the shown value; the summary must still
  // be shipped and expand.
  const char16_t* shows = nullptr;
};

// ASSERT_TRUE returns from this helper alone, so after a failed set the calling setting still runs
// its remaining lines. The failure is recorded with the item's name, which points to a misspelt or
// unsupported item.
void SetNumber(CVOKInfoBlock& block, const char16_t* name, DWORD value) {
  const mDWORD number(value);
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &number)) << CString(name).ToUtf8();
}

void SetFlag(CVOKInfoBlock& block, const char16_t* name, BOOL value) {
  const mBOOL flag(value);
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &flag)) << CString(name).ToUtf8();
}

void SetTexts(CVOKInfoBlock& block, const char16_t* name, std::initializer_list<const char16_t*> texts) {
  CVOKArrayString list;
  for (const char16_t* text : texts) list.Add(CString(text));
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &list)) << CString(name).ToUtf8();
}

void SetText(CVOKInfoBlock& block, const char16_t* name, const char16_t* text) {
  const CVOKString value{CString(text)};
  ASSERT_TRUE(block.SetDataItemValue(CString(name), &value)) << CString(name).ToUtf8();
}

// The location type belongs to an options block below the action, not to the action itself, so it
// is looked up by class first. An action without such a block fails here, before the pointer is
// used.
void SetLocation(CVOKInfoBlock& action, DWORD locationType) {
  CVOKInfoBlock* options = action.FindSubBlockOfClass(RUNTIME_CLASS(CZIBVOKFileOptionsLocation), FALSE, TRUE);
  ASSERT_NE(options, nullptr);
  SetNumber(*options, u"LocationType", locationType);
}

using Settings = std::vector<MemberSetting>;

// Each setting once with the exception for the whole message and once for
// the one attachment or hyperlink.
Settings ForEitherScope(const Settings& settings) {
  // Doubles the list: the settings with TRUE come first, then the same ones with FALSE. The four
  // of SizeSettings become eight, each label saying which scope it ran with.
  Settings out;
  for (const BOOL whole : {TRUE, FALSE}) {
    for (const MemberSetting& setting : settings) {
      out.push_back({setting.label + (whole ? ", whole message" : ", this one alone"),
                     [setting, whole](CVOKInfoBlock& block) {
                       setting.apply(block);
                       // Written after the wrapped setting, so the scope named in the label holds
                       // whatever that setting wrote. The lambda keeps its own copy of the
                       // setting, because it runs long after this loop has ended.
                       SetFlag(block, u"ApplyToEntireMessage", whole);
                     },
                     setting.shows});
    }
  }
  return out;
}

// Two units by two limit kinds give four settings. The expected text covers the number alone; the
// unit appears in the label but is not looked for in the summary.
Settings SizeSettings() {
  Settings out;
  // Limit kind 0 shows the "more than" value, kind 1 the "less than" one.
  for (const DWORD units : {0u, 1u}) {
    const std::string unit = units == 0 ? " kilobytes" : " megabytes";
    for (const DWORD limit : {0u, 1u}) {
      out.push_back({(limit == 0 ? "more than" : "less than") + unit,
                     [units, limit](CVOKInfoBlock& b) {
                       SetNumber(b, u"LimitType", limit);
                       // Both bounds are set whichever limit applies, and to different numbers.
                       // With "more than" the summary must contain 50, so one that wrongly shows
                       // the other bound, 20, fails.
                       SetNumber(b, u"MoreThan", 50);
                       SetNumber(b, u"LessThan", 20);
                       SetNumber(b, u"UnitsType", units);
                     },
                     limit == 0 ? u"50" : u"20"});
    }
  }
  return out;
}

// Four units, two amounts and two kinds of period give sixteen settings; the three types without
// an amount bring the list to nineteen.
Settings DateSettings() {
  Settings out;
  // The two kinds of period: its type and the items of its unit and amount.
  struct Period {
    const char* label;
    DWORD type;
    const char16_t* unitsItem;
    const char16_t* amountItem;
  };
  constexpr Period kPeriods[] = {{"older than", 0, u"UnitsType", u"UnitsAmount"},
                                 {"within the last", 4, u"UnitsTypeWithin", u"UnitsAmountWithin"}};
  for (const DWORD units : {0u, 1u, 2u, 3u}) {
    for (const DWORD amount : {1u, 3u}) {
      for (const Period& period : kPeriods) {
        // The parentheses matter: they build a std::string before the label is joined to it.
        // Without them the label and " " would be two character pointers, which cannot be added.
        out.push_back({period.label + (" " + std::to_string(amount) + " of unit " + std::to_string(units)),
                       [units, amount, period](CVOKInfoBlock& b) {
                         SetNumber(b, u"Type", period.type);
                         SetNumber(b, period.unitsItem, units);
                         SetNumber(b, period.amountItem, amount);
                       },
                       amount == 3 ? u"3" : nullptr});
      }
    }
  }
  for (const DWORD type : {1u, 2u, 3u}) {
    out.push_back({"dates of type " + std::to_string(type), [type](CVOKInfoBlock& b) { SetNumber(b, u"Type", type); }});
  }
  return out;
}

// Twenty settings: kinds 4 and 9 give one each, the other eight kinds give one word and two words
// with "any", and kinds 0 and 5 add two words with "all".
Settings WordsSettings() {
  Settings out;
  for (DWORD kind = 0; kind <= 9; ++kind) {
    const std::string test = "match kind " + std::to_string(kind);
    // These two kinds are tried without writing a word list, so no word is expected. The list
    // written for the kind before them, 3 or 8, is not cleared first.
    if (kind == 4 || kind == 9) {
      out.push_back({test, [kind](CVOKInfoBlock& b) { SetNumber(b, u"MatchStringType", kind); }});
      continue;
    }
    out.push_back({test + ", one word",
                   [kind](CVOKInfoBlock& b) {
                     // MatchType is not written for a single word, so it stays as the setting
                     // before left it: kind 1 with one word follows kind 0 with "all".
                     SetNumber(b, u"MatchStringType", kind);
                     SetTexts(b, u"WordList", {u"invoice"});
                   },
                   u"invoice"});
    for (const DWORD all : {0u, 1u}) {
      // "All" is tried with kinds 0 and 5 alone; for the other kinds the second round of this loop
      // adds nothing.
      if (all == 1 && kind != 0 && kind != 5) continue;
      out.push_back({test + (all ? ", two words, all" : ", two words, any"),
                     [kind, all](CVOKInfoBlock& b) {
                       SetNumber(b, u"MatchStringType", kind);
                       SetNumber(b, u"MatchType", all);
                       SetTexts(b, u"WordList", {u"invoice", u"order"});
                     },
                     u"invoice"});
    }
  }
  return out;
}

// For items whose value is a choice rather than something to print: no text is expected, and the
// test checks that each choice leads to a shipped summary that expands. The lambda keeps the
// `name` pointer itself, so callers must pass a literal.
Settings NumberSettings(const char16_t* name, std::initializer_list<DWORD> values) {
  Settings out;
  for (const DWORD value : values) {
    out.push_back({CString(name).ToUtf8() + " " + std::to_string(value),
                   [name, value](CVOKInfoBlock& b) { SetNumber(b, name, value); }});
  }
  return out;
}

// The lambdas capture the pointers, not the characters, so the arguments must be literals. Both
// settings look for `first`; `second` is there to reach the wording for several entries.
Settings ListSettings(const char16_t* name, const char16_t* first, const char16_t* second) {
  return {{"one entry", [=](CVOKInfoBlock& b) { SetTexts(b, name, {first}); }, first},
          {"two entries",
           [=](CVOKInfoBlock& b) {
             SetTexts(b, name, {first, second});
           },
           first}};
}

Settings CategorySettings() {
  return {{"one category", [](CVOKInfoBlock& b) { SetTexts(b, u"WordList", {u"Finance"}); }, u"Finance"},
          {"two categories, any",
           [](CVOKInfoBlock& b) {
             SetTexts(b, u"WordList", {u"Finance", u"Legal"});
             SetNumber(b, u"MatchType", 0);
           },
           u"Finance"},
          {"two categories, all",
           [](CVOKInfoBlock& b) {
             SetTexts(b, u"WordList", {u"Finance", u"Legal"});
             SetNumber(b, u"MatchType", 1);
           },
           u"Finance"}};
}

// One setting that changes nothing, not an empty list: the test loops over the settings, so an
// empty list would leave the member's summary unchecked.
Settings AsIs() {
  return {{"as made", [](CVOKInfoBlock&) {}}};
}

Settings LocationSettings(std::initializer_list<DWORD> types) {
  Settings out;
  for (const DWORD type : types) {
    out.push_back({"location " + std::to_string(type), [type](CVOKInfoBlock& b) { SetLocation(b, type); }});
  }
  return out;
}

// Every condition, exception and action a new rule holds, at every level,
// with the settings that choose each of its summaries.
std::map<DWORD, Settings> MemberSettings() {
  // Keyed by class ID. The test compares the table with a new rule in both directions, so a member
  // added to the rule needs an entry here, and one removed must leave the table.
  std::map<DWORD, Settings> out;
  for (const DWORD id : {14000017u, 14000035u, 14000243u, 14000244u, 14000159u, 14000160u}) out[id] = DateSettings();
  for (const DWORD id : {14000012u, 14000030u}) out[id] = NumberSettings(u"Importance", {0, 1, 2});
  for (const DWORD id : {14000013u, 14000031u}) out[id] = NumberSettings(u"Sensitivity", {0, 1, 2, 3});
  for (const DWORD id : {14000014u, 14000032u}) out[id] = CategorySettings();
  for (const DWORD id : {14000015u, 14000033u, 14000040u}) out[id] = SizeSettings();
  out[14000041] = ForEitherScope(SizeSettings());
  for (const DWORD id : {14000019u, 14000037u, 14000020u, 14000038u}) out[id] = AsIs();
  for (const DWORD id : {14000011u, 14000029u, 14000007u, 14000025u, 14000161u, 14000162u, 14000010u, 14000028u,
                         14000008u, 14000026u, 14000009u, 14000027u, 14000042u, 14000115u}) {
    out[id] = WordsSettings();
  }
  for (const DWORD id : {14000043u, 14000116u}) out[id] = ForEitherScope(WordsSettings());
  for (const DWORD id : {14000144u, 14000143u, 14000018u, 14000036u}) out[id] = NumberSettings(u"Type", {0, 1});
  for (const DWORD id : {14000016u, 14000034u}) {
    out[id] = {{"more than 5", [](CVOKInfoBlock& b) { SetNumber(b, u"NumberOfAttachments", 5); }, u"5"}};
  }
  out[14000044] = ListSettings(u"Extensions", u"exe", u"com");
  out[14000045] = ForEitherScope(ListSettings(u"Extensions", u"exe", u"com"));
  out[14000138] = ListSettings(u"Extensions", u"*.pdf", u"*.zip");
  out[14000141] = ForEitherScope(ListSettings(u"Extensions", u"*.pdf", u"*.zip"));
  out[14000146] = ListSettings(u"Protocols", u"ftp", u"file");
  out[14000145] = ForEitherScope(ListSettings(u"Protocols", u"ftp", u"file"));
  out[14000147] = AsIs();
  out[14000148] = ForEitherScope(AsIs());
  // The message actions.
  out[11000011] = AsIs();
  out[11000012] = {{"a category", [](CVOKInfoBlock& b) { SetText(b, u"Category", u"Finance"); }, u"Finance"}};
  out[11000013] = NumberSettings(u"Importance", {0, 1, 2});
  out[11000014] = NumberSettings(u"Sensitivity", {0, 1, 2, 3});
  for (const DWORD type : {0u, 1u, 2u}) {
    // The first push_back creates the entry through operator[]; later rounds append to it. A plain
    // assignment to the same ID further down would discard what was collected.
    out[11000216].push_back({"subject kind " + std::to_string(type),
                             [type](CVOKInfoBlock& b) {
                               SetNumber(b, u"Type", type);
                               SetText(b, u"Text", u"[External]");
                             },
                             u"[External]"});
  }
  out[11000215] = AsIs();
  for (const DWORD units : {0u, 1u, 2u, 3u}) {
    for (const DWORD amount : {1u, 3u}) {
      out[11000217].push_back({"expires in " + std::to_string(amount) + " of unit " + std::to_string(units),
                               [units, amount](CVOKInfoBlock& b) {
                                 SetNumber(b, u"Type", 0);
                                 SetNumber(b, u"UnitsType", units);
                                 SetNumber(b, u"UnitsAmount", amount);
                               },
                               amount == 3 ? u"3" : nullptr});
    }
  }
  // Joins the eight settings with an amount from the loop above, which makes nine for this action.
  out[11000217].push_back({"expires at a time", [](CVOKInfoBlock& b) { SetNumber(b, u"Type", 1); }});
  out[CZPQJRuleMessage::kMessageSaveID] = LocationSettings({0, 1, 2});
  out[CZPQJRuleMessage::kMessageMoveID] = LocationSettings({0, 1, 2});
  out[CZPQJRuleMessage::kMoveToPSTFileID] = AsIs();
  out[11000010] = NumberSettings(u"Type", {0, 1});
  // The attachment actions.
  out[CZPQJRuleAttachment::kReportID] = AsIs();
  out[CZPQJRuleAttachment::kSaveID] = LocationSettings({0, 1, 2});
  out[CZPQJRuleAttachment::kMoveID] = LocationSettings({0, 1, 2, 3});
  out[CZPQJRuleAttachment::kDeleteID] = NumberSettings(u"Type", {0, 1});
  // The hyperlink actions.
  out[CZPQJRuleHyperlink::kRedirectID] = {{"by words",
                                           [](CVOKInfoBlock& b) {
                                             // The source word is what the summary must show; the
                                             // destination is set as well but not looked for.
                                             SetNumber(b, u"RedirectType", 0);
                                             SetTexts(b, u"RedirectWordsSource", {u"oldserver"});
                                             SetText(b, u"RedirectWordsDestination", u"newserver");
                                           },
                                           u"oldserver"},
                                          {"the whole link",
                                           [](CVOKInfoBlock& b) {
                                             SetNumber(b, u"RedirectType", 1);
                                             SetText(b, u"RedirectEntireHyperlink", u"https://example.org/moved");
                                           },
                                           u"https://example.org/moved"}};
  out[CZPQJRuleHyperlink::kReattachID] = AsIs();
  out[CZPQJRuleHyperlink::kDeleteID] = AsIs();
  return out;
}

// The user-configured conditions, exceptions and actions below the block,
// at every level, as the rule wizard's lists show them.
void CollectMembers(CVOKInfoBlock& block, std::vector<CVOKInfoBlock*>& out) {
  // Walks the tree depth first and adds each member before those below it. It appends to `out`
  // without clearing it, and the pointers still belong to the tree, so the block must outlive the
  // list.
  for (INT i = 0; i < block.GetSubBlockCountDirect(); ++i) {
    CVOKInfoBlock* sub = block.GetSubBlockAt(i);
    if (sub == nullptr) continue;
    const bool member = sub->IsKindOf(RUNTIME_CLASS(CVOKCondition)) || sub->IsKindOf(RUNTIME_CLASS(CVOKException)) ||
                        sub->IsKindOf(RUNTIME_CLASS(CVOKAction));
    if (member && sub->IsUserConfigured()) out.push_back(sub);
    // Goes down whether or not the block itself was listed, so members below a plain container or
    // below a member that users cannot configure are still found.
    CollectMembers(*sub, out);
  }
}

class RuleMemberTextsTest : public ProductResourceTextsTest {
 protected:
  void SetUp() override {
    ProductResourceTextsTest::SetUp();
    // Installed after the base has loaded the texts, and removed in TearDown before the base
    // cleans up, so the scope never outlasts the resources it refers to.
    m_scope = std::make_unique<CVOKScopedApplication>(&m_resourcesApp);
  }
  void TearDown() override {
    m_scope.reset();
    ProductResourceTextsTest::TearDown();
  }

  // The shipped text of the ID, which must exist and not be empty.
  void ExpectShipped(DWORD id, const std::string& what) {
    CVOKString text;
    EXPECT_NE(id, 0u) << what;
    // ID 0 means no text and has already failed on the line above; letting it pass here keeps that
    // to one failure instead of two.
    EXPECT_TRUE(id == 0 || (m_resources.FindResourceLine(id, text) && !text.GetCString().IsEmpty()))
        << what << ": text " << id << " is not shipped";
  }
  // The block's text of the kind, expanded against it: no error, no
  // placeholder left, not empty.
  std::string ExpandedText(CVOKInfoBlock& block, DWORD kind, const std::string& what) {
    CVOKString text;
    // Errors left on the block by an earlier expansion would otherwise be counted against this
    // one.
    block.ClearErrors();
    EXPECT_TRUE(block.GetKindText(kind, text)) << what << ": " << product_test::ErrorsOf(block);
    EXPECT_EQ(block.GetErrorCount(), 0) << what << ": " << product_test::ErrorsOf(block);
    const CString shown = text.GetCString();
    EXPECT_FALSE(shown.IsEmpty()) << what;
    EXPECT_EQ(shown.Find(u"<%"), -1) << what << ": " << shown.ToUtf8();
    // Returned even when a check has failed: the EXPECT checks let the caller go on to compare the
    // text and report more in the same run.
    return shown.ToUtf8();
  }

  // Holds the address of the base class's m_resources, which is destroyed after the members of
  // this class. m_scope comes after it so that the scope is destroyed first.
  CVOKResourcesApplication m_resourcesApp{&m_resources};
  std::unique_ptr<CVOKScopedApplication> m_scope;
};

// Every member the rule wizard lists (the rule's own and those of its
// attachment and hyperlink parts) has a shipped title (and every action a
// short description), and each summary its settings can choose is shipped
// and expands on the configured member without error, showing the value it
// was given.
TEST_F(RuleMemberTextsTest, EveryMemberOfANewRuleHasItsShippedTitleAndSummaries) {
  // Owns the rule and with it the blocks in `members`, so it has to live until the end of the
  // test.
  CZPQJPolicyExchangeMailbox policy;
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  std::vector<CVOKInfoBlock*> members;
  CollectMembers(*rule, members);
  const std::map<DWORD, Settings> table = MemberSettings();
  std::set<DWORD> seen;
  for (CVOKInfoBlock* member : members) {
    const DWORD id = member->GetClassID();
    // Recorded before the table lookup, so a member without settings still counts in the
    // comparison of sizes at the end.
    seen.insert(id);
    const std::string name = std::string(member->GetRuntimeClass()->m_lpszClassName) + " " + std::to_string(id);
    const auto found = table.find(id);
    if (found == table.end()) {
      ADD_FAILURE() << name << " has no settings to try";
      continue;
    }
    ExpectShipped(member->GetTextResourceID(1), name + " title");
    // Taken before any setting is applied; it is the reference for the title check after each
    // setting and for members without a summary of their own.
    const std::string title = ExpandedText(*member, 1, name + " title");
    // The policies list sums up a policy's actions by their short
    // descriptions.
    if (member->IsKindOf(RUNTIME_CLASS(CVOKAction))) {
      ExpectShipped(member->GetTextResourceID(4), name + " short description");
      ExpandedText(*member, 4, name + " short description");
    }
    for (const MemberSetting& setting : found->second) {
      const std::string what = name + ", " + setting.label;
      setting.apply(*member);
      SetFlag(*member, u"Configured", TRUE);
      // A member without a summary of its own shows its title.
      const DWORD summaryId = member->GetTextResourceID(18);
      if (summaryId != 0) ExpectShipped(summaryId, what + " summary");
      const std::string summary = ExpandedText(*member, 18, what + " summary");
      if (summaryId == 0) {
        EXPECT_EQ(summary, title) << what;
      }
      if (setting.shows != nullptr) {
        EXPECT_NE(summary.find(CString(setting.shows).ToUtf8()), std::string::npos) << what << ": " << summary;
      }
      // The title stays the member's name whatever its settings.
      EXPECT_EQ(ExpandedText(*member, 1, what + " title"), title) << what;
    }
  }
  // The opposite direction to the lookup in the loop: a table entry whose class the rule no longer
  // holds would otherwise go unnoticed.
  for (const auto& [id, settings] : table) EXPECT_TRUE(seen.count(id) == 1) << id << " is no member of a new rule";
  // `seen` holds distinct class IDs and `members` each block, so two blocks of one class make the
  // first number smaller.
  EXPECT_EQ(seen.size(), members.size()) << "a member class is held twice";

  // A rule of a public-folder policy deletes its messages permanently, and
  // its summary says so.
  CZPQJPolicyExchangePublicFolder folders;
  auto* folderRule = DYNAMIC_DOWNCAST(
      CZPQJRuleMessage, folders.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(folderRule, nullptr);
  // The same action ID was tried in the loop under a mailbox policy; here its rule belongs to a
  // public-folder policy, and the summary ID is read after Type and Configured are set.
  CVOKInfoBlock* remove = folderRule->GetMember(11000010);
  ASSERT_NE(remove, nullptr);
  SetNumber(*remove, u"Type", 1);
  SetFlag(*remove, u"Configured", TRUE);
  ExpectShipped(remove->GetTextResourceID(18), "the permanent delete of public-folder messages");
  ExpandedText(*remove, 18, "the permanent delete of public-folder messages");
}

}  // namespace product_resource_texts_tests
