// Info blocks: construction, the standard data items, declaring and finding
// data items, destruction.
#include <gtest/gtest.h>

#include "infoblock/classes.h"
#include "infoblock/infoblock.h"

namespace {

TEST(InfoBlockTest, NewBlockAnswersTheStandardItems) {
  CVOKInfoBlock block(13000170);
  EXPECT_EQ(block.GetClassID(), 13000170u);
  EXPECT_EQ(block.GetDataItemCount(), 9);
}

}  // namespace
