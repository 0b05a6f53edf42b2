// The declared body, send and attachment actions: their kinds, the items a
// configuration restores, and the sub-actions they hold.
#include "mapiactions/messages/body_action_declarations.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "config/xml/block_xml.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapiactions/classes.h"

namespace {

// Reads the block from the lines of a configuration text.
bool ReadFrom(CVOKInfoBlock& block, const std::vector<std::u16string>& text) {
  // The views point into the caller's strings, which therefore have to live until the block has
  // been read.
  std::vector<std::u16string_view> lines(text.begin(), text.end());
  CVOKErrors errors;
  return VOKReadBlockFromLines(errors, &block, lines) != FALSE;
}

// Feeds configuration text to the actions. The outer element is named by the class ID, and the
// elements inside it by the items they fill.
TEST(BodyActionDeclarationsTest, AConfigurationRestoresTheInsertTextsAndTheHyperlinkResult) {
  InitMapiActionsLibrary();
  CZAVOKMapiMessageBodyTextInsert insert;
  EXPECT_EQ(insert.GetClassID(), 11000031u);
  ASSERT_TRUE(ReadFrom(insert, {u"<11000031 ID=\"11000031\">", u"   <TextAdd>Added text</TextAdd>",
                                u"   <TextAddHeader>Header</TextAddHeader>", u"</11000031>"}));
  EXPECT_EQ(insert.GetTextAdd().GetCString(), CString(u"Added text"));
  EXPECT_EQ(insert.GetTextAddHeader().GetCString(), CString(u"Header"));

  CZAVOKRTFHyperlinkDelete remove;
  ASSERT_TRUE(
      ReadFrom(remove, {u"<11000218 ID=\"11000218\">",
                        u"   <ResultAllBrindlecoveTextRemoved>1</ResultAllBrindlecoveTextRemoved>", u"</11000218>"}));
  // The text "1" in the configuration reads as true.
  EXPECT_TRUE(remove.GetResultAllBrindlecoveTextRemoved().GetValue());
  // Its two sub-actions, and the body delete's own text delete.
  EXPECT_EQ(remove.GetSectionDelete().GetClassID(), 11000234u);
  EXPECT_EQ(remove.GetBrindlecoveDelete().GetClassID(), 11000230u);
  EXPECT_EQ(remove.GetBrindlecoveDelete().GetTextDelete().GetClassID(), 11000233u);
}

// Checks the class relations that code elsewhere can rely on when it tests an action with
// IsKindOf, together with the class IDs a configuration names them by.
TEST(BodyActionDeclarationsTest, DerivedDeclarationsAreKindsOfTheirBases) {
  CZAVOKMapiMessageBodyTextBrindlecoveDelete bodyDelete;
  EXPECT_TRUE(bodyDelete.IsKindOf(RUNTIME_CLASS(CZAVOKRTFTextDelete)));
  EXPECT_EQ(bodyDelete.GetClassID(), 11000231u);
  CZAVOKMapiMessageSendDisplay display;
  EXPECT_TRUE(display.IsKindOf(RUNTIME_CLASS(CZAVOKMapiMessageSendInitialize)));
  CZAVOKMapiAttachmentDeleteLinkedAttachments linked;
  EXPECT_TRUE(linked.IsKindOf(RUNTIME_CLASS(CVOKProcess)));
  EXPECT_EQ(linked.GetClassID(), 11000319u);
  CZAVOKMapiAttachmentMoveToDeletedItems move;
  EXPECT_EQ(move.GetClassID(), 12000057u);
  // The move to deleted items is a plain action, unlike the delete of linked attachments above,
  // which is a process.
  EXPECT_FALSE(move.IsKindOf(RUNTIME_CLASS(CVOKProcess)));
}

TEST(BodyActionDeclarationsTest, AttachmentsHandedToTheListProcessGoIntoTheMessagesList) {
  InitMapiActionsLibrary();
  CZIBVOKMapiMessage message;
  CZAVOKMapiMessageAttachmentsGet gather;
  // The action object is the message that receives the attachments. It is set by hand because
  // RunItem is called here directly.
  gather.SetActionObject(&message);
  CZIBVOKMapiAttachment attachment;
  ASSERT_TRUE(gather.RunItem(&attachment));
  // The same attachment is handed in twice and takes two places, so the list does not sort out
  // duplicates. Index 1 below is the second.
  ASSERT_TRUE(gather.RunItem(&attachment));
  EXPECT_NE(message.GetAttachments().GetAttachmentAt(1), nullptr);
  EXPECT_FALSE(gather.RunItem(nullptr));
  EXPECT_TRUE(gather.HasErrorCode(16000115));
  CZIBVOKMapiMailUser notAMessage;
  CZAVOKMapiMessageAttachmentsGet wrong;
  // The item is a valid attachment this time; the failure comes from a target that is not a
  // message.
  wrong.SetActionObject(&notAMessage);
  EXPECT_FALSE(wrong.RunItem(&attachment));
  EXPECT_TRUE(wrong.HasErrorCode(16000115));
}

}  // namespace
