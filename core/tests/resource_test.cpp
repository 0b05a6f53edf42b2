// Resource strings: placeholders, expansion and loading through the
// application's resources.
#include <gtest/gtest.h>

#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/resource.h"
#include "testsupport/fake_application.h"
#include "core/values.h"

namespace {

// Stands in for an info block that collects error records.
class CTestErrorBlock : public CVOKObject {
  // Together with IMPLEMENT_DYNCREATE below this gives the block its runtime class, which SetUp
  // installs through GetThisClass() and which the cast in CountGeneralFailure tests against.
  DECLARE_DYNCREATE(CTestErrorBlock)

 public:
  int generalFailures = 0;
};

IMPLEMENT_DYNCREATE(CTestErrorBlock, CVOKObject)

void CountGeneralFailure(CVOKObject* block) {
  // An object of another class makes the cast give null and is left uncounted, so the counter only
  // grows for a real CTestErrorBlock.
  if (auto* errors = DYNAMIC_DOWNCAST(CTestErrorBlock, block)) ++errors->generalFailures;
}

// Installs the info-block class and the failure recorder for a test.
class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Both entries are needed: one names the class that counts as an info block, the other is the
    // function called with such a block when a general failure is recorded.
    UpperLayerClasses().infoBlock = CTestErrorBlock::GetThisClass();
    UpperLayerClasses().recordGeneralFailure = &CountGeneralFailure;
  }
  // Constructed with the fixture and therefore before SetUp runs, so it takes hold of
  // UpperLayerClasses() while the earlier entries are still in place.
  const CVOKScopedSeam<VOKUpperLayerClasses> upper{UpperLayerClasses()};
  CTestErrorBlock block;
};

// Returns a copy of the characters, so the result stays valid when the argument is a temporary, as
// in many checks below, and compares by content with a u"" literal.
std::u16string ResourceText(const CVOKString& s) { return s.GetCString().str(); }

TEST(ResourcePlaceholders, Forms) {
  CVOKStringResource r;
  r.SetResourceID(15000123);
  EXPECT_EQ(ResourceText(r), u"<%Resource=15000123%>");
  EXPECT_EQ(ResourceText(CVOKStringResource(15000123u)), ResourceText(r));
  EXPECT_EQ(ResourceText(CVOKStringResource(mDWORD(15000123))), ResourceText(r));
  EXPECT_TRUE(CVOKStringResource(15000123u).IsEqualExact(r));
  // Zero gets no special treatment here: it is written as a placeholder like other IDs.
  // LoadResourceText, in contrast, refuses it.
  r.SetResourceID(0);
  EXPECT_EQ(ResourceText(r), u"<%Resource=0%>");

  r.SetText(u"Error ");
  // Appending keeps the text already there, whereas SetResourceID replaces the whole string.
  r.AppendResourceID(7);
  EXPECT_EQ(ResourceText(r), u"Error <%Resource=7%>");
  r.AppendString(CVOKString(u"!"));
  EXPECT_EQ(ResourceText(r), u"Error <%Resource=7%>!");
  r.SetText(nullptr);
  EXPECT_TRUE(r.IsEmpty());
  r.SetString(CVOKString(u"a"));
  r.SetCString(CString(u"b") + CString(u"c"));
  EXPECT_EQ(ResourceText(r), u"bc");

  // Through the virtual slots of a CVOKStringResource held by its base.
  CVOKStringResource derived;
  CVOKStringResource& asResource = derived;
  asResource.SetResourceID(42);
  EXPECT_TRUE(derived.IsKindOf(RUNTIME_CLASS(CVOKString)));
  EXPECT_EQ(ResourceText(derived), u"<%Resource=42%>");
}

TEST_F(ResourceTest, ExpandReplacesTheText) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  app.SetText(7, u"disk full");
  app.SetText(8, u"line one\nline two");
  CVOKStringResource r(u"Error: ");
  // The text is now "Error: <%Resource=7%>"; expansion swaps only the placeholder and leaves the
  // words before it alone.
  r.AppendResourceID(7);
  EXPECT_TRUE(r.Expand(nullptr, &block, FALSE));
  EXPECT_EQ(ResourceText(r), u"Error: disk full");

  CVOKStringResource html(8u);
  // TRUE as the last argument asks for HTML, which turns the newline of text 8 into <br>. Neither
  // a context nor a block is needed for success.
  EXPECT_TRUE(html.Expand(nullptr, nullptr, TRUE));
  EXPECT_EQ(ResourceText(html), u"line one<br>line two");

  // A failing expansion keeps the text and hands the resources' errors on.
  CVOKStringResource unknown(99u);
  EXPECT_FALSE(unknown.Expand(nullptr, &block, FALSE));
  EXPECT_EQ(ResourceText(unknown), u"<%Resource=99%>");
  ASSERT_EQ(app.ErrorCopies().size(), 1u);
  EXPECT_EQ(app.ErrorCopies()[0], &block);
}

TEST_F(ResourceTest, ExpandWithoutResourcesRecordsTheGeneralFailure) {
  // No application is installed in this test, so the failure reaches the block through the
  // recordGeneralFailure hook and not through an application's error copies.
  CVOKStringResource r(7u);
  EXPECT_FALSE(r.Expand(nullptr, &block, FALSE));
  EXPECT_EQ(block.generalFailures, 1);
  EXPECT_EQ(ResourceText(r), u"<%Resource=7%>");
  EXPECT_FALSE(r.Expand(nullptr, nullptr, FALSE));  // no block: only the result
}

TEST_F(ResourceTest, ExpandTemplate) {
  CVOKString out(u"untouched");
  EXPECT_FALSE(CVOKString(u"<%Resource=7%>").ExpandTemplate(nullptr, out, &block));
  // Without resources the output keeps its old content; with resources, a failed expansion further
  // down leaves it empty. Callers can't rely on either state after FALSE.
  EXPECT_EQ(ResourceText(out), u"untouched");
  EXPECT_EQ(block.generalFailures, 1);

  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  app.SetText(7, u"seven");
  const mDWORD context(255);
  // The first placeholder is filled from text 7, the second from the context: 255 in hexadecimal
  // gives FF.
  EXPECT_TRUE(CVOKString(u"<%Resource=7%> is <%LookupBase!Hex%>").ExpandTemplate(&context, out, &block));
  EXPECT_EQ(ResourceText(out), u"seven is FF");
  EXPECT_FALSE(CVOKString(u"<%Resource=8%>").ExpandTemplate(&context, out, &block));
  EXPECT_TRUE(out.IsEmpty());
  // Only the unknown ID 8 added a copy. The earlier failure happened before the application
  // existed and was counted on the block instead.
  EXPECT_EQ(app.ErrorCopies().size(), 1u);
}

TEST_F(ResourceTest, LoadResourceText) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  app.SetText(7, u"seven <%LookupBase!EnglishDecimal%>");
  // An ID registered with an empty text differs from an unregistered one: IsKnownTextID still
  // accepts it at the end of this test.
  app.SetText(9, u"");

  CVOKString s(u"old");
  const mDWORD number(12);
  // A context that is not an info block receives nothing, but is expanded.
  EXPECT_TRUE(s.LoadResourceText(7, const_cast<mDWORD*>(&number), TRUE));
  EXPECT_EQ(ResourceText(s), u"seven 12");

  // ID 0 with resources: FALSE and the general failure on a block.
  EXPECT_FALSE(s.LoadResourceText(0, &block, FALSE));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(block.generalFailures, 1);
  EXPECT_FALSE(s.LoadResourceText(0, nullptr, FALSE));
  // Still 1, since the call without a block had nowhere to record its failure.
  EXPECT_EQ(block.generalFailures, 1);

  // An empty text passes only when emptiness is allowed.
  EXPECT_TRUE(s.LoadResourceText(9, nullptr, FALSE));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_FALSE(s.LoadResourceText(9, &block, TRUE));
  // The refused empty text is reported through the application's error copies; the ID 0 failures
  // above added none there.
  EXPECT_EQ(app.ErrorCopies().size(), 1u);

  // An unknown ID.
  EXPECT_FALSE(s.LoadResourceText(12345, &block, FALSE));
  EXPECT_EQ(app.ErrorCopies().size(), 2u);

  EXPECT_TRUE(IsKnownTextID(7));
  EXPECT_TRUE(IsKnownTextID(9));
  EXPECT_FALSE(IsKnownTextID(12345));
  EXPECT_FALSE(IsKnownTextID(0));
}

TEST_F(ResourceTest, StringArraysAddAndGiveResourceTexts) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  app.SetText(7, u"seven <%LookupBase!EnglishDecimal%>");
  app.SetText(9, u"");
  CVOKArrayString array;
  array.Add(u"first");
  const mDWORD number(12);
  // The result is the index of the new entry, 1 after "first", and the text is expanded with the
  // context before it is stored.
  EXPECT_EQ(array.AddResourceText(7, const_cast<mDWORD*>(&number)), 1);
  EXPECT_EQ(array.AddResourceText(12345, &block), -1);  // unknown
  EXPECT_EQ(array.AddResourceText(9, &block), -1);      // empty
  // Both refused adds left the array as it was, with no blank entries.
  ASSERT_EQ(array.GetCount(), 2);
  const CVOKStringResource text = array.GetResourceAt(1);
  EXPECT_EQ(ResourceText(text), u"seven 12");
  // Index 2 is one past the last entry and yields an empty string.
  EXPECT_TRUE(array.GetResourceAt(2).IsEmpty());
}

TEST_F(ResourceTest, LoadResourceTextWithoutAnApplication) {
  CVOKString s(u"old");
  EXPECT_FALSE(s.LoadResourceText(kGeneralFailureTextID, &block, FALSE));
  EXPECT_TRUE(s.IsEmpty());
  EXPECT_EQ(block.generalFailures, 0);  // the general failure's own text
  EXPECT_FALSE(s.LoadResourceText(7, &block, FALSE));
  EXPECT_EQ(block.generalFailures, 1);
  EXPECT_FALSE(IsKnownTextID(7));

  // An application without its resources counts as none.
  CFakeApplication app;
  app.SetHasResources(FALSE);
  app.SetText(7, u"seven");
  CVOKScopedApplication scope(&app);
  EXPECT_FALSE(s.LoadResourceText(7, &block, FALSE));
  // Grows from 1 to 2: text 7 is registered, yet it isn't reached while the resources are off.
  EXPECT_EQ(block.generalFailures, 2);
  EXPECT_FALSE(IsKnownTextID(7));
}

TEST(ResourceSeam, NeutralDefaults) {
  // An application that overrides nothing has no resources.
  class CBareApplication : public IVOKApplication {};
  CBareApplication bare;
  CVOKScopedApplication scope(&bare);
  EXPECT_TRUE(HasApp());
  EXPECT_EQ(GetAppResources(), nullptr);
  // Passed as the output of all three failing calls, then compared at the end to show that the
  // defaults don't write to it.
  CVOKString text(u"kept");
  EXPECT_FALSE(bare.GetText(7, text));
  EXPECT_FALSE(bare.GetExpandedText(7, nullptr, text));
  EXPECT_FALSE(bare.ExpandPlaceholders(CVOKString(u"x"), nullptr, text, FALSE));
  EXPECT_EQ(bare.GetResourcesLocaleID(), 0u);
  NUMBERFMTW number{};
  CURRENCYFMTW currency{};
  EXPECT_FALSE(bare.GetNumberFormat(&number));
  EXPECT_FALSE(bare.GetCurrencyFormat(&currency));
  EXPECT_EQ(text.GetCString().str(), u"kept");
}

}  // namespace
