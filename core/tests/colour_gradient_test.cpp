// The colour gradient of a colour-filled panel: steps that stop one short of
// the target colour, fractions truncated toward the start colour, and no steps
// appending nothing.
#include <gtest/gtest.h>

#include "core/containers/array.h"

namespace {

TEST(ColourGradientTest, StepsStopOneShortOfTheTargetColour) {
  CVOKArrayCOLOURREF colours;
  AddColourGradient(colours, RGB(0, 100, 255), RGB(100, 0, 255), 4);
  ASSERT_EQ(colours.GetCount(), 4);
  // Each channel moves by a truncated quarter of its distance per step.
  EXPECT_EQ(colours.GetAt(0), RGB(0, 100, 255));
  EXPECT_EQ(colours.GetAt(1), RGB(25, 75, 255));
  EXPECT_EQ(colours.GetAt(2), RGB(50, 50, 255));
  EXPECT_EQ(colours.GetAt(3), RGB(75, 25, 255));
}

TEST(ColourGradientTest, FractionsTruncateTowardsTheStartColour) {
  CVOKArrayCOLOURREF colours;
  AddColourGradient(colours, RGB(10, 10, 10), RGB(0, 20, 10), 3);
  ASSERT_EQ(colours.GetCount(), 3);
  // 10 - 10/3 = 6.67 and 10 + 10/3 = 13.33 keep their whole parts: 7 and 13.
  EXPECT_EQ(colours.GetAt(1), RGB(7, 13, 10));
  EXPECT_EQ(colours.GetAt(2), RGB(4, 16, 10));
}

TEST(ColourGradientTest, NoStepsAppendNothingAndColoursAreAppended) {
  CVOKArrayCOLOURREF colours;
  colours.Add(mCOLOURREF(RGB(1, 2, 3)));
  AddColourGradient(colours, RGB(0, 0, 0), RGB(255, 255, 255), 0);
  AddColourGradient(colours, RGB(0, 0, 0), RGB(255, 255, 255), -3);
  EXPECT_EQ(colours.GetCount(), 1);
  AddColourGradient(colours, RGB(0, 0, 0), RGB(255, 255, 255), 1);
  ASSERT_EQ(colours.GetCount(), 2);
  EXPECT_EQ(colours.GetAt(0), RGB(1, 2, 3));
  EXPECT_EQ(colours.GetAt(1), RGB(0, 0, 0));
}

}  // namespace
