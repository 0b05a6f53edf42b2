// Policies on their configuration road: a policy file read and written again
// byte for byte, a rule's settings kept through a save and a fresh read, a
// configuration that names a class this program does not know refused
// before anything runs, and the collections, kinds and exclusions with their
// members, texts and folders.
#include <gtest/gtest.h>

#include <cstdio>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "config/xml/block_xml.h"
#include "core/seams.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/storage/config_road.h"
#include "mapi/folders/mapi_folder_messages.h"
#include "core/strings/array_string.h"
#include "product/policies/policy.h"
#include "product/tests/product_fixture.h"
#include "testsupport/test_files.h"

namespace policy_config_tests {

using platform_test::ReadAll;
using platform_test::WriteAll;
using product_test::ErrorsOf;
using product_test::FlagItem;

// The UTF-8 byte order mark. Both policy texts get it in front of the XML declaration, and the
// byte comparison after a save includes it, so a save that dropped the mark would show as a
// difference.
constexpr char kBom[] = "\xEF\xBB\xBF";

// A mailbox policy as the system writes it: its settings, its empty rules
// set and its exclusions with two members switched on.
constexpr char kMailboxPolicy[] =
    "<?xml version = \"1.0\" standalone=\"yes\"?>\r\n"
    "<22000022 ID=\"22000022\">\r\n"
    "   <ConfigVersion>7</ConfigVersion>\r\n"
    "   <ConfigID>12</ConfigID>\r\n"
    "   <LastModifiedTime>20260301091500</LastModifiedTime>\r\n"
    "   <LastModifiedBy>admin</LastModifiedBy>\r\n"
    "   <ConfigComputer>mail01</ConfigComputer>\r\n"
    "   <Enabled>1</Enabled>\r\n"
    "   <DisplayName>Sales mailboxes</DisplayName>\r\n"
    "   <Description>Keeps ^$!@old&#%@ mail*#&@out of the way</Description>\r\n"
    "   <Precedence>250</Precedence>\r\n"
    "   <22000003 ID=\"22000003\">\r\n"
    "      <ConfigVersion>7</ConfigVersion>\r\n"
    "      <Enabled>1</Enabled>\r\n"
    "      <DisplayName></DisplayName>\r\n"
    "      <Description></Description>\r\n"
    "   </22000003>\r\n"
    "   <24000009 ID=\"24000009\">\r\n"
    "      <ConfigVersion>7</ConfigVersion>\r\n"
    "      <Type>0</Type>\r\n"
    "      <14000170 ID=\"14000170\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>1</Enabled>\r\n"
    "         <IncludeNestedGroups>0</IncludeNestedGroups>\r\n"
    "         <ADGroupsSelected ID=\"13000159\">\r\n"
    "            <ConfigVersion>7</ConfigVersion>\r\n"
    "            <InfoBlocksAssociated></InfoBlocksAssociated>\r\n"
    "            <InfoBlockAssociatedID>13000158</InfoBlockAssociatedID>\r\n"
    "            <AssociatedID>13000347</AssociatedID>\r\n"
    "         </ADGroupsSelected>\r\n"
    "      </14000170>\r\n"
    "      <14000172 ID=\"14000172\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>0</Enabled>\r\n"
    "         <IncludeSubContainers>1</IncludeSubContainers>\r\n"
    "         <ADContainersSelected ID=\"13000330\">\r\n"
    "            <ConfigVersion>7</ConfigVersion>\r\n"
    "            <InfoBlocksAssociated></InfoBlocksAssociated>\r\n"
    "            <InfoBlockAssociatedID>13000160</InfoBlockAssociatedID>\r\n"
    "            <AssociatedID>13000346</AssociatedID>\r\n"
    "         </ADContainersSelected>\r\n"
    "      </14000172>\r\n"
    "      <14000175 ID=\"14000175\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>0</Enabled>\r\n"
    "         <ExchangeStorageGroupsSelected ID=\"13000329\">\r\n"
    "            <ConfigVersion>7</ConfigVersion>\r\n"
    "            <InfoBlocksAssociated></InfoBlocksAssociated>\r\n"
    "            <InfoBlockAssociatedID>13000024</InfoBlockAssociatedID>\r\n"
    "            <AssociatedID>13000345</AssociatedID>\r\n"
    "         </ExchangeStorageGroupsSelected>\r\n"
    "      </14000175>\r\n"
    "      <14000177 ID=\"14000177\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>0</Enabled>\r\n"
    "         <ExchangeMailboxStoresSelected ID=\"13000329\">\r\n"
    "            <ConfigVersion>7</ConfigVersion>\r\n"
    "            <InfoBlocksAssociated></InfoBlocksAssociated>\r\n"
    "            <InfoBlockAssociatedID>13000023</InfoBlockAssociatedID>\r\n"
    "            <AssociatedID>13000345</AssociatedID>\r\n"
    "         </ExchangeMailboxStoresSelected>\r\n"
    "      </14000177>\r\n"
    "      <14000179 ID=\"14000179\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>0</Enabled>\r\n"
    "         <ExchangeMailboxesSelected ID=\"13000121\">\r\n"
    "            <ConfigVersion>7</ConfigVersion>\r\n"
    "            <InfoBlocksAssociated></InfoBlocksAssociated>\r\n"
    "            <InfoBlockAssociatedID>13000047</InfoBlockAssociatedID>\r\n"
    "            <AssociatedID>13000345</AssociatedID>\r\n"
    "         </ExchangeMailboxesSelected>\r\n"
    "      </14000179>\r\n"
    "      <14000201 ID=\"14000201\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>1</Enabled>\r\n"
    "         <WordList>\xEE\x85\x84</WordList>\r\n"
    "         <MatchType>1</MatchType>\r\n"
    "         <MatchCase>0</MatchCase>\r\n"
    "         <MatchStringType>0</MatchStringType>\r\n"
    "         <Wildcards>0</Wildcards>\r\n"
    "         <ExactMatch>1</ExactMatch>\r\n"
    "      </14000201>\r\n"
    "      <14000202 ID=\"14000202\" Dynamic=\"1\">\r\n"
    "         <ConfigVersion>7</ConfigVersion>\r\n"
    "         <Enabled>0</Enabled>\r\n"
    "         <WordList>\xEE\x85\x84</WordList>\r\n"
    "         <MatchType>0</MatchType>\r\n"
    "         <MatchCase>0</MatchCase>\r\n"
    "         <MatchStringType>0</MatchStringType>\r\n"
    "         <Wildcards>1</Wildcards>\r\n"
    "         <ExactMatch>0</ExactMatch>\r\n"
    "      </14000202>\r\n"
    "   </24000009>\r\n"
    "</22000022>";

// A PST-file policy whose one rule has the administrator's two members
// switched on; the members left at their defaults are not written.
std::string PSTPolicyWithRule(const std::string& ruleExtra, const std::string& setExtra) {
  // Starting from a std::string lets + join the literals that follow. ruleExtra lands as the last
  // child of rule 22000013, setExtra as a sibling after that rule inside set 22000003. Each must
  // bring its own indentation and CRLF line ends; two empty strings give the plain policy with one
  // rule.
  return std::string(kBom) +
         "<?xml version = \"1.0\" standalone=\"yes\"?>\r\n"
         "<22000015 ID=\"22000015\">\r\n"
         "   <ConfigVersion>7</ConfigVersion>\r\n"
         "   <ConfigID>7</ConfigID>\r\n"
         "   <Enabled>1</Enabled>\r\n"
         "   <DisplayName>Archive files</DisplayName>\r\n"
         "   <Precedence>100</Precedence>\r\n"
         "   <22000003 ID=\"22000003\">\r\n"
         "      <ConfigVersion>7</ConfigVersion>\r\n"
         "      <Enabled>1</Enabled>\r\n"
         "      <22000013 ID=\"22000013\" Dynamic=\"1\">\r\n"
         "         <ConfigVersion>7</ConfigVersion>\r\n"
         "         <ConfigID>3</ConfigID>\r\n"
         "         <Enabled>1</Enabled>\r\n"
         "         <DisplayName>Important mail</DisplayName>\r\n"
         "         <14000012 ID=\"14000012\">\r\n"
         "            <ConfigVersion>7</ConfigVersion>\r\n"
         "            <Enabled>1</Enabled>\r\n"
         "            <Importance>2</Importance>\r\n"
         "         </14000012>\r\n"
         "         <11000011 ID=\"11000011\">\r\n"
         "            <ConfigVersion>7</ConfigVersion>\r\n"
         "            <Enabled>1</Enabled>\r\n"
         "         </11000011>\r\n" +
         ruleExtra + "      </22000013>\r\n" + setExtra +
         "   </22000003>\r\n"
         "</22000015>";
}

// A null block, or an item that is no mDWORD, answers 0xFFFFFFFF. A missing value therefore fails
// the comparison in the calling test and cannot be mistaken for a stored 0.
DWORD NumberItem(CVOKInfoBlock* block, const char16_t* name) {
  const auto* number = block != nullptr ? DYNAMIC_DOWNCAST(mDWORD, block->GetDataItem(CString(name))) : nullptr;
  return number != nullptr ? number->GetValue() : 0xFFFFFFFFu;
}

// The text with the values of the save's stamps taken out.
std::string Unstamped(std::string text) {
  // Only the first appearance of each tag is emptied. That is enough for the mailbox policy, where
  // the three stamps stand once, at the top level; a stamp written into a nested block would stay
  // and show up as a difference.
  for (const char* tag : {"LastModifiedTime", "LastModifiedBy", "ConfigComputer"}) {
    const std::string open = std::string("<") + tag + ">";
    const size_t at = text.find(open);
    if (at == std::string::npos) continue;
    const size_t from = at + open.size();
    // Erases from behind the opening tag up to the next '<', so the tags themselves are still
    // compared: "<LastModifiedBy>admin</LastModifiedBy>" becomes
    // "<LastModifiedBy></LastModifiedBy>".
    text.erase(from, text.find('<', from) - from);
  }
  return text;
}

// Asks the block for a computed value and gives its text. A failed request and an answer without
// an object both return an empty string, so a caller that must tell them apart passes ok, which
// receives the block's own answer.
std::u16string Computed(CVOKInfoBlock& block, const char16_t* name, BOOL* ok = nullptr) {
  CVOKPtrAutoDeleteObject holder;
  const BOOL answered = block.GetComputedValue(CString(name), holder);
  if (ok != nullptr) *ok = answered;
  CVOKString text;
  // The cast is not checked at run time: the helper relies on every value it is used for being a
  // CVOKObject.
  if (answered && holder.GetPtr() != nullptr) static_cast<CVOKObject*>(holder.GetPtr())->SaveToText(text);
  return std::u16string(text.GetString());
}

// Gives the tests a settings folder for PST and for mailbox policies. The tests write their files
// under the same folders through Linux(), so a folder text changed here must be changed in those
// paths too.
class PolicyConfigTest : public product_test::ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    // The two numbers are the ones GetTextResourceID(16) answers for a PST and a mailbox policy,
    // as ANewPolicyAndItsKinds checks. Without these texts the policies would not be pointed at
    // the folders the tests fill.
    m_app.SetText(25000295, u"C:\\Settings\\Policies PST");
    m_app.SetText(25000296, u"C:\\Settings\\Policies Mailbox");
  }
  // The file name is the class ID followed by the configuration ID padded with zeros to eight
  // digits: 7 gives "2200001500000007.dat". The longest DWORD has ten digits, which still fits the
  // buffer.
  std::string PSTPolicyFile(DWORD configId) const {
    char name[64];
    std::snprintf(name, sizeof name, "Settings/Policies PST/22000015%08u.dat", configId);
    return Linux(name);
  }
};

// Reads the stored text into a policy, checks single values, saves over the same file and compares
// the bytes, then reads the result into a second policy. The single values come first because a
// read that lost something could only be seen in the file later, without telling which part was
// lost.
TEST_F(PolicyConfigTest, AMailboxPolicyFileReadsAndIsWrittenByteForByte) {
  // The name must end in the ID given to SetConfigID below, 12 as "00000012", or the policy would
  // not find its file.
  WriteAll(Linux("Settings/Policies Mailbox/2200002200000012.dat"), std::string(kBom) + kMailboxPolicy);
  CZPQJPolicyExchangeMailbox policy;
  policy.SetConfigID(12);
  ASSERT_TRUE(VOKConfigReadIfNeeded(policy, CString(), FALSE)) << ErrorsOf(policy);
  EXPECT_EQ(policy.GetPrecedence(), 250u);
  EXPECT_EQ(NumberItem(&policy, u"Precedence"), 250u);
  CZEQJPolicyExclusionsExchangeMailbox& exclusions = policy.GetExclusions();
  // An assertion and not an expectation, because the lines below index members 0, 5 and 6.
  ASSERT_EQ(exclusions.GetFixedMembers().size(), 7u);
  // The stored members carry Dynamic="1", yet they must fill the seven that the set already has.
  // Were they added beside them, the count would be higher than 7.
  EXPECT_EQ(exclusions.GetSubBlockCountDirect(), 7) << "the stored members read into the set's own members";
  // Positions follow the order of the stored text: 0 is 14000170 (Enabled 1, IncludeNestedGroups
  // 0), 5 is 14000201 (Enabled 1) and 6 is 14000202 (Enabled 0).
  EXPECT_TRUE(FlagItem(exclusions.GetFixedMembers()[0], u"Enabled"));
  EXPECT_FALSE(FlagItem(exclusions.GetFixedMembers()[0], u"IncludeNestedGroups"));
  EXPECT_TRUE(FlagItem(exclusions.GetFixedMembers()[5], u"Enabled"));
  EXPECT_FALSE(FlagItem(exclusions.GetFixedMembers()[6], u"Enabled"));

  // Saved again, the file is the same bytes but for the values of the
  // save's own stamps.
  ASSERT_TRUE(policy.SaveConfig(FALSE)) << ErrorsOf(policy);
  const std::string saved = ReadAll(Linux("Settings/Policies Mailbox/2200002200000012.dat"));
  // Both sides go through Unstamped, so everything else must match exactly: order, indentation,
  // line ends, empty elements and the byte order mark.
  EXPECT_EQ(Unstamped(saved), Unstamped(std::string(kBom) + kMailboxPolicy));
  // The comparison above ignores the stamps and would also pass if the save had left the old time
  // in place, so the change of the time is checked by itself.
  EXPECT_EQ(saved.find("<LastModifiedTime>20260301091500<"), std::string::npos) << "the save stamps the file";

  // A fresh policy reads the saved file into the same settings.
  CZPQJPolicyExchangeMailbox again;
  // The second object has nothing but the ID, so every value found in it below must have come from
  // the saved file or from its defaults; 250 differs from the default precedence of 500.
  again.SetConfigID(12);
  ASSERT_TRUE(VOKConfigReadIfNeeded(again, CString(), FALSE)) << ErrorsOf(again);
  EXPECT_EQ(again.GetPrecedence(), 250u);
  EXPECT_TRUE(FlagItem(again.GetExclusions().GetFixedMembers()[5], u"Enabled"));
  EXPECT_EQ(again.GetExclusions().GetSubBlockCountDirect(), 7);
}

// Follows one rule through file, policy, file and a second policy. Values are checked by member
// after the first read, then the whole block text of both policies is compared, which also covers
// settings not looked at one by one.
TEST_F(PolicyConfigTest, ARulesSettingsSurviveASaveAndAFreshRead) {
  WriteAll(PSTPolicyFile(7), PSTPolicyWithRule("", ""));
  CZPQJPolicyPST policy;
  policy.SetConfigID(7);
  ASSERT_TRUE(VOKConfigReadIfNeeded(policy, CString(), FALSE)) << ErrorsOf(policy);
  ASSERT_EQ(policy.GetRules().GetSubBlockCountDirect(), 1);
  // The rule is taken out by its real class because GetMember, used below to reach a member by its
  // class ID, is called on CZPQJRuleMessage.
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, policy.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rule, nullptr);
  EXPECT_EQ(rule->GetConfigID(), 3u);
  EXPECT_TRUE(FlagItem(rule->GetMember(14000012), u"Enabled"));
  EXPECT_EQ(NumberItem(rule->GetMember(14000012), u"Importance"), 2u);
  EXPECT_TRUE(FlagItem(rule->GetMember(11000011), u"Enabled"));
  // 14000030 does not appear in the stored text, so what is seen here is the member's default.
  EXPECT_FALSE(FlagItem(rule->GetMember(14000030), u"Enabled")) << "members not stored stay off";
  // Inside its policy the rule is known by both configuration IDs.
  const auto* key = DYNAMIC_DOWNCAST(mDWORDID, rule->GetUniqueKey());
  ASSERT_NE(key, nullptr);
  // Policy 7 and rule 3 together give 10. A policy standing alone has its own ID as its key, as
  // ANewPolicyAndItsKinds shows with 55.
  EXPECT_EQ(key->GetValue(), 10u);

  CString first;
  CVOKErrors errors;
  // This text is taken before the save, from the policy as it was read. It is the measure for the
  // text of the fresh policy further down.
  ASSERT_TRUE(VOKWriteBlockText(errors, &policy, first));
  ASSERT_TRUE(policy.SaveConfig(FALSE)) << ErrorsOf(policy);
  CZPQJPolicyPST again;
  again.SetConfigID(7);
  ASSERT_TRUE(VOKConfigReadIfNeeded(again, CString(), FALSE)) << ErrorsOf(again);
  CString second;
  ASSERT_TRUE(VOKWriteBlockText(errors, &again, second));
  // Block texts are compared here, not files, so the test shows that the settings came back and
  // not merely that a file was written.
  EXPECT_EQ(second.ToUtf8(), first.ToUtf8());
  auto* rereadRule = DYNAMIC_DOWNCAST(CZPQJRuleMessage, again.GetRules().GetSubBlockAt(0));
  ASSERT_NE(rereadRule, nullptr);
  EXPECT_EQ(NumberItem(rereadRule->GetMember(14000012), u"Importance"), 2u);
  EXPECT_EQ(again.GetRules().GetSubBlockCountDirect(), 1) << "a rule is read once, not added again";
}

// Puts an unknown class ID at three depths and expects each read to fail as a whole. It then
// checks that the refusal reaches the object that runs policies, and last that a block outside
// policies still accepts such a text.
TEST_F(PolicyConfigTest, AConfigurationNamingAnUnknownClassIsRefused) {
  // `what` names the case in a failure message; the two texts go straight into the matching
  // parameters of PSTPolicyWithRule.
  struct Case {
    const char* what;
    std::string ruleExtra;
    std::string setExtra;
  };
  // The unknown IDs stand beside the rule's members (99999999), beside the rule (99999998) and
  // inside a known member (99999997). A check that looked only at the direct children of one level
  // would miss at least one of them.
  const Case cases[] = {
      {"an unknown member of a rule",
       "         <99999999 ID=\"99999999\">\r\n"
       "            <Enabled>1</Enabled>\r\n"
       "         </99999999>\r\n",
       ""},
      {"an unknown rule in the rules set", "",
       "      <99999998 ID=\"99999998\" Dynamic=\"1\">\r\n"
       "         <Enabled>1</Enabled>\r\n"
       "      </99999998>\r\n"},
      {"a member deep inside a rule's member",
       "         <14000019 ID=\"14000019\">\r\n"
       "            <Enabled>1</Enabled>\r\n"
       "            <99999997 ID=\"99999997\">\r\n"
       "            </99999997>\r\n"
       "         </14000019>\r\n",
       ""},
  };
  // Each pass overwrites the same file and reads it with a new policy, so no error or setting is
  // carried from one case into the next.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteAll(PSTPolicyFile(7), PSTPolicyWithRule(c.ruleExtra, c.setExtra));
    CZPQJPolicyPST policy;
    policy.SetConfigID(7);
    EXPECT_FALSE(VOKConfigReadIfNeeded(policy, CString(), FALSE));
    EXPECT_TRUE(policy.HasErrorCode(VOK_ERROR_GENERAL)) << ErrorsOf(policy);
    // The flag must stay off after a refusal; otherwise a later read "if needed" could take the
    // half-read policy for a complete one.
    EXPECT_FALSE(FlagItem(&policy, u"ConfigHasBeenRead")) << "the policy is not taken as read";
  }

  // The object that runs policies refuses to load one that cannot be read.
  WriteAll(PSTPolicyFile(7), PSTPolicyWithRule(cases[0].ruleExtra, ""));
  // This policy is never read in the test itself. It only lends its ID to the selection, and
  // LoadPolicies has to meet the bad file on its own.
  CZPQJPolicyPST loaded;
  loaded.SetConfigID(7);
  CZPVOKObjectWithPolicies runner;
  // The selection is told the class of its policies and of its entries before the first entry is
  // added.
  runner.GetPoliciesSelected().SetClasses(RUNTIME_CLASS(CZPQJPolicyPST),
                                          RUNTIME_CLASS(CVOKInfoBlockAssociatedConfigID));
  ASSERT_NE(runner.GetPoliciesSelected().AddAssociatedFrom(&loaded), nullptr);
  CVOKInfoBlock target;
  EXPECT_FALSE(runner.LoadPolicies(&target));
  // The error must be found on the runner, where a caller of LoadPolicies looks, not only on the
  // policy that failed to load.
  EXPECT_TRUE(runner.HasErrorCode(VOK_ERROR_GENERAL)) << ErrorsOf(runner);

  // Blocks outside policies keep leaving out what they cannot hold.
  CZPQJPoliciesPST collection;
  // Holds the characters for the whole check: the pieces in `split` are views into this string, so
  // it must outlive them and stay unchanged.
  CString lines = CString(
      u"<22000017 ID=\"22000017\">\r\n   <99999999 ID=\"99999999\">\r\n   </99999999>\r\n"
      u"</22000017>");
  CVOKErrors errors;
  std::vector<std::u16string_view> split;
  const std::u16string_view all = lines.view();
  // Cuts the text at each CRLF and leaves the line ends out. The four lines here give four pieces;
  // the last has no CRLF behind it, so it runs to the end of the text and the loop breaks.
  for (size_t start = 0; start <= all.size();) {
    const size_t end = all.find(u"\r\n", start);
    split.push_back(all.substr(start, end == std::u16string_view::npos ? std::u16string_view::npos : end - start));
    if (end == std::u16string_view::npos) break;
    start = end + 2;
  }
  // The same ID 99999999 that made a policy fail is passed over here, and the read succeeds.
  EXPECT_TRUE(VOKReadBlockFromLines(errors, &collection, split)) << ErrorsOf(errors);
}

// Checks the defaults of the base policy, then how its summaries follow its settings, then what
// the three derived kinds change: class ID, object class and folder text.
TEST_F(PolicyConfigTest, ANewPolicyAndItsKinds) {
  CZPQJPolicy policy;
  EXPECT_EQ(policy.GetClassID(), 22000035u);
  EXPECT_EQ(policy.GetPrecedence(), 500u);
  EXPECT_TRUE(policy.IsEnabled());
  EXPECT_TRUE(policy.IsUserConfigured());
  EXPECT_TRUE(FlagItem(&policy, u"Configured"));
  EXPECT_TRUE(policy.GetRules().IsEnabled());
  EXPECT_EQ(policy.GetRules().GetSubBlockClass(), RUNTIME_CLASS(CZPQJRuleMessage));
  EXPECT_EQ(policy.GetRules().GetSubBlockClassMode(), 1);
  policy.SetConfigID(55);
  const auto* key = DYNAMIC_DOWNCAST(mDWORDID, policy.GetUniqueKey());
  ASSERT_NE(key, nullptr);
  // Outside a rules set or collection, the key is the configuration ID alone.
  EXPECT_EQ(key->GetValue(), 55u);
  EXPECT_EQ(policy.GetTextResourceID(4), 25000272u);
  EXPECT_EQ(policy.GetTextResourceID(5), 25000110u);
  EXPECT_EQ(policy.GetTextResourceID(23), 15001783u);
  // 0 means that the base policy has no text under this number. For number 16 the derived kinds
  // below answer with the text of their settings folder.
  EXPECT_EQ(policy.GetTextResourceID(1), 0u);
  EXPECT_EQ(policy.GetTextResourceID(16), 0u);

  // The summaries: status by the gate, a stored type as it stands.
  EXPECT_EQ(Computed(policy, u"SummaryStatus"), u"<%Resource=25000178%>");
  const CVOKString type(u"Archive only");
  ASSERT_TRUE(policy.SetDataItemValue(u"SummaryType", &type));
  // The name is written in small letters on purpose: the item set as SummaryType must be found
  // whatever the case. The stored text also wins over the type that would be worked out from the
  // rules.
  EXPECT_EQ(Computed(policy, u"summarytype"), u"Archive only");
  const mBOOL off(FALSE);
  ASSERT_TRUE(policy.SetDataItemValue(u"Enabled", &off));
  EXPECT_EQ(Computed(policy, u"SummaryStatus"), u"<%Resource=25000074%>");
  EXPECT_EQ(policy.GetImageIndex(FALSE), CZPQJPolicy::kIconDisabled);

  // The table holds bare pointers from new; they belong to nobody until the loop below takes them
  // over one at a time.
  const struct {
    CZPQJPolicy* policy;
    DWORD classId;
    const CRuntimeClass* objectClass;
    DWORD folderText;
  } kinds[] = {
      {new CZPQJPolicyPST, 22000015, ClassRegistryGetClass(13000031), 25000295},
      {new CZPQJPolicyExchangeMailbox, 22000022, ClassRegistryGetClass(13000047), 25000296},
      {new CZPQJPolicyExchangePublicFolder, 22000026, ClassRegistryGetClass(13000028), 25000299},
  };
  for (const auto& kind : kinds) {
    std::unique_ptr<CZPQJPolicy> owned(kind.policy);
    EXPECT_EQ(owned->GetClassID(), kind.classId);
    // ClassRegistryGetClass may have found nothing. Without this line, a null on both sides would
    // pass the next comparison.
    EXPECT_NE(kind.objectClass, nullptr);
    EXPECT_EQ(owned->GetObjectClass(), kind.objectClass);
    EXPECT_EQ(owned->GetTextResourceID(16), kind.folderText);
  }
}

// Changes one switch at a time and looks at the icon, then builds a rule and follows the summary
// of actions through three states: nothing on, an action without a description, and both actions
// described.
TEST_F(PolicyConfigTest, ComputedSummariesAndTheIcon) {
  CZPQJPolicyPST policy;
  // A new policy's rules set is an enabled action: the policy counts as
  // processing; with the rules set switched off it does none; switched off
  // itself, the policy shows so.
  EXPECT_EQ(policy.GetImageIndex(FALSE), CZPQJPolicy::kIconProcessing);
  const mBOOL off(FALSE);
  const mBOOL back(TRUE);
  // Each switch is set back before the next is tried, so every icon has a single cause. The policy
  // itself must be on again at the end, since the summaries below are taken from an enabled
  // policy.
  ASSERT_TRUE(policy.GetRules().SetDataItemValue(u"Enabled", &off));
  EXPECT_EQ(policy.GetImageIndex(FALSE), CZPQJPolicy::kIconNoProcessing);
  ASSERT_TRUE(policy.GetRules().SetDataItemValue(u"Enabled", &back));
  ASSERT_TRUE(policy.SetDataItemValue(u"Enabled", &off));
  EXPECT_EQ(policy.GetImageIndex(FALSE), CZPQJPolicy::kIconDisabled);
  ASSERT_TRUE(policy.SetDataItemValue(u"Enabled", &back));
  // Without a rule nothing but reports is done.
  auto textOf = [](DWORD id) {
    // Looks the expected text up by its resource number, so the comparisons below hold whatever
    // wording the resource has.
    CVOKString text;
    CVOKStringResource(id).SaveToText(text);
    return std::u16string(text.GetString());
  };
  BOOL answered = FALSE;
  EXPECT_EQ(Computed(policy, u"SummaryType", &answered), textOf(CZPQJPolicy::kTextReportOnly));
  // A failed request gives an empty text, which could equal a resource without text; the answer is
  // therefore checked too.
  EXPECT_TRUE(answered) << ErrorsOf(policy);

  // The actions switched on in the policy's rules, by their short
  // descriptions; the rules and the rules set add nothing.
  auto* rule = DYNAMIC_DOWNCAST(CZPQJRuleMessage,
                                policy.GetRules().CreateSubBlock(RUNTIME_CLASS(CZPQJRuleMessage), 1, CString(), -1));
  ASSERT_NE(rule, nullptr);
  CVOKInfoBlock* markRead = rule->GetMember(11000011);
  CVOKInfoBlock* importance = rule->GetMember(11000013);
  ASSERT_NE(markRead, nullptr);
  ASSERT_NE(importance, nullptr);
  // Only the first member gets its short description, number 4. The other is left without one
  // deliberately, to provoke the failure below.
  markRead->SetNumberedText(4, CString(u"Mark as read"));
  CVOKPtrAutoDeleteObject holder;
  ASSERT_TRUE(policy.GetComputedValue(CString(u"SummaryActionsArray"), holder)) << ErrorsOf(policy);
  const auto* none = DYNAMIC_DOWNCAST(CVOKArrayString, static_cast<CVOKObject*>(holder.GetPtr()));
  ASSERT_NE(none, nullptr);
  // With no action enabled, the summary succeeds with an empty array; it is neither a failure nor
  // a missing object.
  EXPECT_EQ(none->GetCount(), 0) << "nothing is switched on";
  const mBOOL on(TRUE);
  ASSERT_TRUE(markRead->SetDataItemValue(u"Enabled", &on));
  ASSERT_TRUE(importance->SetDataItemValue(u"Enabled", &on));
  // An action whose short description cannot be had fails the summary.
  CVOKPtrAutoDeleteObject failed;
  // Empties the error list first, so that the count below can only come from the request that
  // follows.
  policy.ClearErrors();
  EXPECT_FALSE(policy.GetComputedValue(CString(u"SummaryActionsArray"), failed));
  EXPECT_GT(policy.GetErrorCount(), 0);
  importance->SetNumberedText(4, CString(u"Set the importance"));
  CVOKPtrAutoDeleteObject listed;
  ASSERT_TRUE(policy.GetComputedValue(CString(u"SummaryActionsArray"), listed)) << ErrorsOf(policy);
  const auto* texts = DYNAMIC_DOWNCAST(CVOKArrayString, static_cast<CVOKObject*>(listed.GetPtr()));
  ASSERT_NE(texts, nullptr);
  // The rules set is enabled as well, yet only the two actions are listed, in the order their
  // members have in the rule.
  ASSERT_EQ(texts->GetCount(), 2);
  EXPECT_EQ(texts->GetAt(0).GetCString(), CString(u"Mark as read"));
  EXPECT_EQ(texts->GetAt(1).GetCString(), CString(u"Set the importance"));
  // A rule that marks messages read does more than report.
  EXPECT_EQ(Computed(policy, u"SummaryType", &answered), textOf(CZPQJPolicy::kTextProcessing));
  EXPECT_TRUE(answered) << ErrorsOf(policy);

  // Each policy walks a folder with the framework's folder-messages process.
  CVOKPtrAutoDeleteObject walker;
  ASSERT_TRUE(policy.CreateInstance(walker));
  EXPECT_NE(DYNAMIC_DOWNCAST(CZPVOKMapiFolderMessages, static_cast<CVOKObject*>(walker.GetPtr())), nullptr);
}

// Checks the three collections, then a save that cannot succeed, then the exclusions of each kind
// with their members and the texts under number 18.
TEST_F(PolicyConfigTest, CollectionsAndExclusions) {
  const struct {
    CZPQJPolicies* collection;
    DWORD classId;
    const CRuntimeClass* policyClass;
    DWORD displayText;
  } kinds[] = {
      {new CZPQJPoliciesPST, 22000017, RUNTIME_CLASS(CZPQJPolicyPST), 25000055},
      {new CZPQJPoliciesMailbox, 22000024, RUNTIME_CLASS(CZPQJPolicyExchangeMailbox), 25000134},
      {new CZPQJPoliciesPublicFolders, 22000025, RUNTIME_CLASS(CZPQJPolicyExchangePublicFolder), 25000144},
  };
  for (const auto& kind : kinds) {
    // Takes ownership at once, so the collection is freed at the end of the pass even when an
    // expectation fails.
    std::unique_ptr<CZPQJPolicies> owned(kind.collection);
    EXPECT_EQ(owned->GetClassID(), kind.classId);
    EXPECT_EQ(owned->GetSubBlockClass(), kind.policyClass);
    EXPECT_EQ(owned->GetSubBlockClassMode(), 2);
    EXPECT_EQ(owned->GetImageIndex(FALSE), 14);
    EXPECT_EQ(owned->GetTextResourceID(1), kind.displayText);
    EXPECT_TRUE(FlagItem(owned.get(), u"Configured"));
    EXPECT_TRUE(owned->RunProcess(nullptr));
  }
  // Exchange policies are files of their server: without one above, the
  // first save fails and the collection is left as it was.
  CZPQJPoliciesMailbox mailboxes;
  EXPECT_FALSE(mailboxes.SaveConfig(FALSE));
  EXPECT_TRUE(mailboxes.HasErrorCode(VOK_ERROR_GENERAL));
  // The block for the external files must not stay attached after the failed save, or the
  // collection would differ from one that was never saved.
  EXPECT_FALSE(mailboxes.IsSubBlock(&mailboxes.GetExternalConfigFiles()));

  CZEQJPolicyExclusionsExchangePublicFolder folders;
  EXPECT_EQ(folders.GetClassID(), 24000011u);
  ASSERT_EQ(folders.GetFixedMembers().size(), 2u);
  EXPECT_EQ(folders.GetFixedMembers()[0]->GetRuntimeClass(), ClassRegistryGetClass(14000191));
  EXPECT_EQ(folders.GetFixedMembers()[1]->GetRuntimeClass(), ClassRegistryGetClass(14000203));
  CString description;
  EXPECT_TRUE(folders.GetNumberedText(18, description));
  EXPECT_EQ(description, CString(u"QK Policy Exchange PublicFolder Exclusions.ibs"));

  CZEQJPolicyExclusionsExchangeMailbox mailbox;
  // The order matters: it is the order in which the members stand in kMailboxPolicy, and the first
  // test reaches members by position.
  const DWORD mailboxMembers[] = {14000170, 14000172, 14000175, 14000177, 14000179, 14000201, 14000202};
  ASSERT_EQ(mailbox.GetFixedMembers().size(), std::size(mailboxMembers));
  for (size_t i = 0; i < std::size(mailboxMembers); ++i) {
    EXPECT_EQ(mailbox.GetFixedMembers()[i]->GetRuntimeClass(), ClassRegistryGetClass(mailboxMembers[i])) << i;
    EXPECT_TRUE(mailbox.GetFixedMembers()[i]->IsUserConfigured());
    // New exclusions are all off, so the members found switched on after a read can only have been
    // switched on by the file.
    EXPECT_FALSE(FlagItem(mailbox.GetFixedMembers()[i], u"Enabled"));
  }
  EXPECT_TRUE(mailbox.GetNumberedText(18, description));
  EXPECT_EQ(description, CString(u"QK Policy Exchange Mailbox Exclusions.ibs"));

  CZEQJPolicyExclusionsExchangeServer server;
  EXPECT_EQ(server.GetSubBlockCountDirect(), 2);
  EXPECT_TRUE(server.GetNumberedText(18, description));
  EXPECT_EQ(description, CString(u"QK Policy Exclusions Exchange Server PublicFolder.ibs"));
  // Starts with a text in it, so the check for an empty string shows that the failing call clears
  // its output and does not simply leave it alone.
  CVOKString folder(u"left over");
  EXPECT_FALSE(server.GetConfigFolderPath(folder)) << "no directory server above";
  EXPECT_TRUE(folder.GetCString().IsEmpty());
}

}  // namespace policy_config_tests
