// The shipped resource texts and description files the product's classes
// name: every text ID is shipped, every description file is found, and a
// rule's description formats with the rule's own name.
#include <gtest/gtest.h>

#include "platform/win32/paths.h"
#include "product/policies/policy.h"
#include "product/tests/product_fixture.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"
#include "testsupport/build_paths.h"

namespace product_resource_texts_tests {

class ProductResourceTextsTest : public product_test::ProductFixture {
 protected:
  void SetUp() override {
    ProductFixture::SetUp();
    m_resources.SetAppFolder(CString(platform::WindowsPathFromLinux(build_paths::Path("program_folder"))));
    ASSERT_TRUE(m_resources.ReadLanguage());
    ASSERT_TRUE(m_resources.LoadResourceLines(CString(u"QK")));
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
    CVOKString text;
    EXPECT_TRUE(m_resources.FindResourceLine(id, text)) << id;
    EXPECT_FALSE(text.GetCString().IsEmpty()) << id;
  }
  CZPQJRuleMessage rule;
  CZEQJPolicyExclusionsExchangeServer server;
  CVOKInfoBlock* described[] = {&rule, &server.GetMailboxExclusions(), &server.GetPublicFolderExclusions(), &server};
  for (CVOKInfoBlock* block : described) {
    CString name;
    ASSERT_TRUE(block->GetNumberedText(18, name));
    EXPECT_FALSE(m_resources.FindResourceFile(name).IsEmpty()) << name.ToUtf8();
  }
  const CVOKString ruleName(u"Large <old> mail");
  ASSERT_TRUE(rule.SetDataItemValue(u"DisplayName", &ruleName));
  CVOKString description;
  ASSERT_TRUE(VOKFormatResourceFile(&rule, CString(u"QK Rule Description.ibs"), &rule, description, nullptr, FALSE,
                                    &m_resources))
      << product_test::ErrorsOf(rule);
  EXPECT_NE(description.GetCString().Find(u"Large <old> mail"), -1) << description.GetCString().ToUtf8();
}

}  // namespace product_resource_texts_tests
