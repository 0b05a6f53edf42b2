// Info blocks: construction, the standard data items, declaring and finding
// data items, lazy configuration reads, destruction under the busy flag.
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/containers/infoblock_lock.h"
#include "core/containers/map.h"
#include "testsupport/fake_application.h"
#include "infoblock/rules/action.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/errors/error_list.h"
#include "infoblock/seams.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/clock.h"
#include "infoblock/block/infoblock_config.h"

namespace {

// The position in this list is the item's index in a new block. These nine come before anything a
// derived class declares, which is why the tests below use 9 as the index of the first added item.
const char16_t* const kStandardNames[] = {u"ConfigVersion",     u"Configured",     u"ConfigID",
                                          u"LastModifiedTime",  u"LastModifiedBy", u"ConfigComputer",
                                          u"ConfigHasBeenRead", u"UserConfigured", u"ConfigReadCache"};

TEST(InfoBlockTest, NewBlockDeclaresTheStandardItemsInOrder) {
  CVOKInfoBlock block(13000170);
  EXPECT_EQ(block.GetClassID(), 13000170u);
  ASSERT_EQ(block.GetDataItemCount(), 9);
  for (INT i = 0; i < 9; ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    EXPECT_EQ(record->GetName().GetCString(), CString(kStandardNames[i])) << i;
    // Of the nine, ConfigVersion alone is saved, and the two LastModified items alone are cached.
    // A cached item can still have mode 0, so the mode by itself does not tell whether an item is
    // cached.
    EXPECT_EQ(record->IsSaved(), i == 0 ? TRUE : FALSE) << i;
    const bool cached = i == 3 || i == 4;
    EXPECT_EQ(record->IsCached(), cached ? TRUE : FALSE) << i;
    EXPECT_EQ(record->GetCacheMode(), 0);
    EXPECT_NE(record->GetValueObject(), nullptr);
  }
  EXPECT_TRUE(block.IsCopyExcludedName(u"interface"));
  EXPECT_FALSE(block.IsCopyExcludedName(u"ConfigID"));
}

TEST(InfoBlockTest, SettingAnItemRecordsWhyItFailed) {
  CVOKInfoBlock block;
  const mDWORD five(5);
  EXPECT_TRUE(block.SetDataItemValue(u"configid", &five));
  EXPECT_EQ(block.GetConfigID(), 5u);
  EXPECT_EQ(block.GetErrorCount(), 0);
  EXPECT_FALSE(block.SetDataItemValue(u"NoSuchItem", &five));
  EXPECT_EQ(block.GetErrorCount(), 1);
  // An unknown name, a value of the wrong class and a null value give the same code, so the code
  // does not tell them apart. The errors are cleared between the steps, because a code left from
  // the step before would satisfy the next check.
  EXPECT_TRUE(block.HasErrorCode(16000115));
  block.ClearErrors();
  EXPECT_FALSE(block.SetDataItemValue(u"LastModifiedBy", &five));  // a string takes no number
  EXPECT_TRUE(block.HasErrorCode(16000115));
  block.ClearErrors();
  EXPECT_FALSE(block.SetDataItemValue(u"ConfigID", nullptr));
  EXPECT_TRUE(block.HasErrorCode(16000115));
}

TEST(InfoBlockTest, StandardValuesOfANewBlock) {
  CVOKInfoBlock block;
  const auto* version = static_cast<const mDWORD*>(block.GetDataItem(u"ConfigVersion"));
  // GetDataItem returns the general object type. The static_cast checks nothing at run time, so it
  // has to name the class the item was declared with.
  EXPECT_EQ(version->GetValue(), 7u);
  EXPECT_EQ(static_cast<const mDWORD*>(block.GetDataItem(u"ConfigID"))->GetValue(), 0u);
  EXPECT_TRUE(block.GetDataItem(u"LastModifiedBy")->IsEmpty());
  const auto* time = static_cast<const CVOKTime*>(block.GetDataItem(u"LastModifiedTime"));
  // The time is invalid and counts as empty, yet it still gives a usable-looking date: 1 January
  // 1980, 01:01:01. Whether a time was set must be asked of IsValid or the status, not of the
  // date.
  EXPECT_FALSE(time->IsValid());
  EXPECT_TRUE(time->IsEmpty());
  EXPECT_EQ(time->GetStatus(), VOK_TIME_INVALID);
  EXPECT_DOUBLE_EQ(time->GetDate(), CVOKTime(1980, 1, 1, 1, 1, 1).GetDate());
}

TEST(InfoBlockTest, NamesCompareExactlyThenIgnoringCase) {
  CVOKInfoBlock block;
  mDWORD other(3);
  // The same name in another letter case is a duplicate, so the declaration returns null. The
  // lookup then still gives the first record with its first spelling.
  EXPECT_EQ(block.AddDataItem(&other, u"configversion", CVOKInfoBlock::kItemSaved), nullptr);
  const CZZVOKInfoBlockDataItemInfo* found = block.FindDataItem(u"CONFIGVERSION");
  ASSERT_NE(found, nullptr);
  EXPECT_EQ(found->GetName().GetCString(), CString(u"ConfigVersion"));
  EXPECT_EQ(block.GetDataItemCount(), 9);
}

TEST(InfoBlockTest, RefusedDeclarationsChangeNothing) {
  CVOKInfoBlock block;
  // The name must be set before the declarations, as "self" is refused for matching it without
  // regard to case.
  block.SetName(u"Self");
  mDWORD value;
  EXPECT_EQ(block.AddDataItem(&value, CString(), CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(block.AddDataItem(&value, u"self", CVOKInfoBlock::kItemSaved), nullptr);  // the block's own name
  // The sub-block is created first because two of the refusals below depend on it: the reserved
  // name for the last created sub-block then refers to an object, and "made" matches the
  // sub-block's own name.
  ASSERT_NE(block.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Made", -1), nullptr);
  EXPECT_EQ(block.AddDataItem(&value, u"SubBlockLastCreated", CVOKInfoBlock::kItemSaved),
            nullptr);                                                                 // reserved, with an object
  EXPECT_EQ(block.AddDataItem(&value, u"made", CVOKInfoBlock::kItemSaved), nullptr);  // a direct sub-block
  EXPECT_EQ(block.GetDataItemCount(), 9);
  // A refused declaration reports itself through the null result alone. It records no error on the
  // block, unlike a failed SetDataItemValue.
  EXPECT_EQ(block.GetErrorCount(), 0);
}

TEST(InfoBlockTest, ItemNamedLikeASubBlockIsRefusedOnlyOnceTheSubBlockExists) {
  CVOKInfoBlock parent;
  CVOKInfoBlock child;
  mDWORD first;
  mDWORD second;
  EXPECT_NE(parent.AddDataItem(&first, u"Options", CVOKInfoBlock::kItemNotSaved), nullptr);
  // The clash is tested when an item is declared. "Options" went in while there was no sub-block;
  // "child" is refused from here on because it matches the name "Child".
  parent.AddSubBlock(&child, 0, u"Child");
  EXPECT_EQ(parent.AddDataItem(&second, u"child", CVOKInfoBlock::kItemNotSaved), nullptr);
}

TEST(InfoBlockTest, FindDataItemWrapsAroundFromTheStartIndex) {
  CVOKInfoBlock block;
  // The start index is a hint about where to begin and not a lower limit: from 5 the search passes
  // 5 to 8, goes on at 0 and finds item 1. A start beyond the end, such as 99, still finds item 0.
  EXPECT_EQ(block.FindDataItem(u"Configured", 5), block.GetDataItemInfoAt(1));
  EXPECT_EQ(block.FindDataItem(u"ConfigReadCache", 8), block.GetDataItemInfoAt(8));
  EXPECT_EQ(block.FindDataItem(u"ConfigVersion", 99), block.GetDataItemInfoAt(0));
  EXPECT_EQ(block.FindDataItem(u"Missing", 3), nullptr);
}

// Past a handful of items the block finds them through its name index: the
// answers must stay those of the scan, through declarations and removals.
TEST(InfoBlockTest, ManyItemsAreFoundAsTheScanFindsThem) {
  CVOKInfoBlock block;
  // The block keeps the address of each value, so the values are allocated one by one. A growing
  // vector of plain mDWORD objects would move them and leave the records pointing at freed memory.
  std::vector<std::unique_ptr<mDWORD>> values;
  for (int i = 0; i < 60; ++i) {
    values.push_back(std::make_unique<mDWORD>(static_cast<DWORD>(i)));
    const CString name = CString(u"Item") + CString::FromAscii(std::to_string(i).c_str());
    ASSERT_NE(block.AddDataItem(values.back().get(), name, CVOKInfoBlock::kItemSaved), nullptr) << i;
    // Declaring the same name again in capitals must fail at every table size, both while the
    // table is scanned and after the index has taken over.
    ASSERT_EQ(block.AddDataItem(values.back().get(), CString(u"ITEM") + CString::FromAscii(std::to_string(i).c_str()),
                                CVOKInfoBlock::kItemSaved),
              nullptr);
  }
  block.RemoveDataItem(u"item7");
  block.RemoveDataItem(u"CONFIGID");
  mDWORD late;
  ASSERT_NE(block.AddDataItem(&late, u"Item7", CVOKInfoBlock::kItemSaved), nullptr);  // declared again, now last
  const INT count = block.GetDataItemCount();
  // Of the nine standard items ConfigID is gone, which leaves 8. Item7 was removed and declared
  // again, so the sixty are complete, and the count is 68.
  ASSERT_EQ(count, 9 - 1 + 60);
  for (INT i = 0; i < count; ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    CString upper = record->GetName().GetCString();
    upper.MakeUpper();
    // The starts cover both ends, the item's own place and three values outside the table (count,
    // -1 and count + 5). None of them may change which record is found.
    for (const INT start : {0, i, count - 1, count, -1, count + 5}) {
      EXPECT_EQ(block.FindDataItem(upper, start), record) << i << " from " << start;
    }
  }
  EXPECT_EQ(block.FindDataItem(u"item7", 0)->GetValueObject(), &late);
  EXPECT_EQ(block.FindDataItem(u"ConfigID", 0), nullptr);
  EXPECT_EQ(block.FindDataItem(u"Item60", 3), nullptr);
  EXPECT_EQ(block.FindDataItem(CString(), 3), nullptr);
  // Shrinking back to a few items leaves the scan with the same answers.
  for (int i = 0; i < 60; ++i) block.RemoveDataItem(CString(u"Item") + CString::FromAscii(std::to_string(i).c_str()));
  // Only the standard items without ConfigID are left. Item7 went in the same loop, although its
  // second declaration had placed it last.
  ASSERT_EQ(block.GetDataItemCount(), 8);
  EXPECT_EQ(block.FindDataItem(u"configured", 5), block.GetDataItemInfoAt(1));
}

// Blocks declaring items named in the code, as constructors do: the first
// `items` names of the list, in list order or reversed.
constexpr char16_t kShapeNames[][12] = {u"ShapeItem00", u"ShapeItem01", u"ShapeItem02", u"ShapeItem03", u"ShapeItem04",
                                        u"ShapeItem05", u"ShapeItem06", u"ShapeItem07", u"ShapeItem08", u"ShapeItem09",
                                        u"ShapeItem10", u"ShapeItem11", u"ShapeItem12", u"ShapeItem13", u"ShapeItem14",
                                        u"ShapeItem15", u"ShapeItem16", u"ShapeItem17", u"ShapeItem18", u"ShapeItem19"};

// The block holds the values it declares, so the addresses in its records stay good for as long as
// the block itself lives.
class CShapeBlock : public CVOKInfoBlock {
 public:
  explicit CShapeBlock(size_t items, bool reversed = false) {
    for (size_t i = 0; i < items; ++i) {
      // A value always goes with the name of the same number, whichever way round the items are
      // declared. For 20 items reversed, the first step takes name 19 and values[19]. Only the
      // order in the table differs, so the tests can look up kShapeNames[i] and expect values[i]
      // in both cases.
      const size_t name = reversed ? items - 1 - i : i;
      declared.push_back(AddDataItem(&values[name], kShapeNames[name], kItemSaved));
    }
  }
  std::array<mDWORD, std::size(kShapeNames)> values;
  // Kept in order of declaration, unlike the values. A refused declaration leaves a null here,
  // which the tests look for.
  std::vector<CZZVOKInfoBlockDataItemInfo*> declared;
};

// Every record is found under its name in upper case from any start, and
// the names the block lacks are not found.
void ExpectEveryItemFound(const CVOKInfoBlock& block) {
  const INT count = block.GetDataItemCount();
  for (INT i = 0; i < count; ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(i);
    CString upper = record->GetName().GetCString();
    upper.MakeUpper();
    // The starts are the first item, the item itself and the last one, so that the search has to
    // run forwards, hit at once and wrap around.
    for (const INT start : {0, i, count - 1}) EXPECT_EQ(block.FindDataItem(upper, start), record) << i;
  }
  for (const char16_t* name : kShapeNames) {
    const CZZVOKInfoBlockDataItemInfo* found = block.FindDataItem(name);
    bool held = false;
    // Comparing record addresses shows that a found record belongs to this very block. A record of
    // another block with the same names would have the right name and the wrong address.
    for (INT i = 0; i < count; ++i) held = held || block.GetDataItemInfoAt(i) == found;
    EXPECT_TRUE(found == nullptr || held);
  }
}

// Blocks of one class share the shape of their names and its index; one
// block leaving it (an item removed, a name made at run time, an item
// replaced) changes nothing for the others, and each keeps its answers.
TEST(InfoBlockTest, BlocksDeclaringTheSameNamesFindTheirOwnItems) {
  enum class Leave { kStay, kRemove, kRuntimeName, kReplace };
  for (const Leave leave : {Leave::kStay, Leave::kRemove, Leave::kRuntimeName, Leave::kReplace}) {
    SCOPED_TRACE(static_cast<int>(leave));
    // The five blocks relate to one another in different ways: the first two have the same names,
    // the longer one goes on from them, the shorter one stops after four, and the last has the
    // names in reverse and so parts from the others at its first own item.
    CShapeBlock first(16);
    CShapeBlock second(16);
    CShapeBlock longer(20);
    CShapeBlock shorter(4);
    CShapeBlock reversed(20, true);
    for (CShapeBlock* block : {&first, &second, &longer, &shorter, &reversed}) {
      for (size_t i = 0; i < block->declared.size(); ++i) ASSERT_NE(block->declared[i], nullptr) << i;
    }
    mDWORD extra;
    // The change is made after all five blocks exist, so the others already have their names and
    // index in place when the first one departs from them.
    switch (leave) {
      case Leave::kStay: break;
      case Leave::kRemove: first.RemoveDataItem(u"shapeitem03"); break;
      case Leave::kRuntimeName:
        // Wrapping the name in a CVOKString marks it as made at run time, although the text stands
        // in the code. A bare literal would be taken as a name written in the code, and the case
        // would test nothing new.
        ASSERT_NE(first.AddDataItem(&extra, CVOKString(u"Extra"), CVOKInfoBlock::kItemSaved), nullptr);
        break;
      case Leave::kReplace:
        ASSERT_NE(first.ReplaceDataItem(&extra, CVOKString(u"ShapeItem05"), CVOKInfoBlock::kItemSaved), nullptr);
        break;
    }
    // A name written in the code declared after leaving the shape.
    ASSERT_NE(first.AddDataItem(&first.values[19], u"ShapeItem19", CVOKInfoBlock::kItemSaved), nullptr);
    // The spelling in capitals is still a duplicate once the block has left the shared shape.
    EXPECT_EQ(first.AddDataItem(&first.values[19], u"SHAPEITEM19", CVOKInfoBlock::kItemSaved), nullptr);
    for (CShapeBlock* block : {&first, &second, &longer, &shorter, &reversed}) ExpectEveryItemFound(*block);
    // Both sides are truth values: the item must be missing when it was removed, and must be
    // present in the other three cases.
    EXPECT_EQ(first.FindDataItem(u"ShapeItem03") == nullptr, leave == Leave::kRemove);
    EXPECT_EQ(first.GetDataItem(u"ShapeItem05"), leave == Leave::kReplace ? &extra : &first.values[5]);
    EXPECT_EQ(first.GetDataItem(u"ShapeItem19"), &first.values[19]);
    // The nine standard items and sixteen own ones. The second block must not have gained the item
    // that the first one declared after leaving.
    EXPECT_EQ(second.GetDataItemCount(), 9 + 16);
    EXPECT_EQ(second.FindDataItem(u"ShapeItem19"), nullptr);
    EXPECT_EQ(longer.GetDataItem(u"shapeitem19"), &longer.values[19]);
    EXPECT_EQ(second.GetDataItem(u"ShapeItem15"), &second.values[15]);
    EXPECT_EQ(reversed.GetDataItemInfoAt(9)->GetName().GetCString(), CString(u"ShapeItem19"));
    // The shorter block has the names 00 to 03. The longer one begins with the same four and goes
    // on with 04, which must not be found here.
    EXPECT_EQ(shorter.FindDataItem(u"ShapeItem04"), nullptr);
  }
}

// A name met before in another block's order is still refused when it
// repeats one of this block's names in another case.
TEST(InfoBlockTest, SharedShapesRefuseRepeatedNames) {
  CShapeBlock block(2);
  mDWORD value;
  // The three refusals are a repeat in another case, an exact repeat, and a clash with a standard
  // item. The count stays at 11 after them.
  EXPECT_EQ(block.AddDataItem(&value, u"SHAPEITEM01", CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(block.AddDataItem(&value, u"ShapeItem00", CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(block.AddDataItem(&value, u"configid", CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(block.GetDataItemCount(), 9 + 2);
  CShapeBlock other(3);
  EXPECT_EQ(other.GetDataItem(u"ShapeItem02"), &other.values[2]);
}

// Threads declaring the same shapes at once each get complete blocks.
TEST(InfoBlockTest, ShapesAreSharedAcrossThreads) {
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([t, &failures] {
      for (int round = 0; round < 50; ++round) {
        // The item count runs from 12 to 20 and so never exceeds the twenty names and values there
        // are. Adding the thread's number makes the threads work on different lengths in the same
        // round, and odd rounds reverse the order.
        CShapeBlock block(static_cast<size_t>(12 + (round + t) % 9), (round & 1) != 0);
        for (size_t i = 0; i < block.declared.size(); ++i) {
          // Mismatches are added to an atomic counter, and one check on the main thread judges
          // them after the threads have ended.
          if (block.GetDataItem(kShapeNames[i]) != &block.values[i]) ++failures;
        }
      }
    });
  }
  // The join has to come before the counter is read. It also keeps the threads from outliving the
  // counter, which they hold by reference.
  for (std::thread& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
}

TEST(InfoBlockTest, RecordsKeepTheirPlaceWhileTheTableGrowsAndReusesFreedRoom) {
  CVOKInfoBlock block;
  std::vector<std::unique_ptr<mDWORD>> values;
  // These addresses are kept while the table grows from 9 to 109 items and are compared further
  // down, so a table that moved its records would be caught.
  std::vector<const CZZVOKInfoBlockDataItemInfo*> records;
  for (int i = 0; i < 100; ++i) {
    values.push_back(std::make_unique<mDWORD>(static_cast<DWORD>(i)));
    records.push_back(block.AddDataItem(values.back().get(),
                                        CString(u"Item") + CString::FromAscii(std::to_string(i).c_str()),
                                        CVOKInfoBlock::kItemSaved));
    ASSERT_NE(records.back(), nullptr);
  }
  // Removing from the middle and declaring again: every other record stays
  // where it was, with its own name and value, in table order.
  for (int i = 10; i < 90; i += 7)
    block.RemoveDataItem(CString(u"ITEM") + CString::FromAscii(std::to_string(i).c_str()));
  std::vector<std::unique_ptr<mDWORD>> later;
  for (int i = 0; i < 12; ++i) {
    later.push_back(std::make_unique<mDWORD>(static_cast<DWORD>(1000 + i)));
    ASSERT_NE(block.AddDataItem(later.back().get(), CString(u"Later") + CString::FromAscii(std::to_string(i).c_str()),
                                CVOKInfoBlock::kItemNotSaved),
              nullptr);
  }
  // The loop removes 10, 17 and so on up to 87, which makes twelve items. Twelve new ones follow,
  // so the count is back at 109.
  ASSERT_EQ(block.GetDataItemCount(), 9 + 100 - 12 + 12);
  // Moves on only for items that are still there. The 88 remaining ones take the indexes 9 to 96,
  // and the later ones follow from 97 on, so freed room is not seen as a gap in the order.
  INT position = 9;
  for (int i = 0; i < 100; ++i) {
    const CString name = CString(u"Item") + CString::FromAscii(std::to_string(i).c_str());
    if (i >= 10 && i < 90 && (i - 10) % 7 == 0) {
      EXPECT_EQ(block.FindDataItem(name), nullptr) << i;
      continue;
    }
    EXPECT_EQ(block.GetDataItemInfoAt(position++), records[static_cast<size_t>(i)]) << i;
    EXPECT_EQ(records[static_cast<size_t>(i)]->GetName().GetCString(), name);
    EXPECT_EQ(records[static_cast<size_t>(i)]->GetValueObject(), values[static_cast<size_t>(i)].get());
  }
  for (int i = 0; i < 12; ++i) {
    const CZZVOKInfoBlockDataItemInfo* record = block.GetDataItemInfoAt(position++);
    EXPECT_EQ(record->GetName().GetCString(), CString(u"Later") + CString::FromAscii(std::to_string(i).c_str()));
    EXPECT_EQ(record->GetValueObject(), later[static_cast<size_t>(i)].get());
    EXPECT_FALSE(record->IsSaved());
  }
}

TEST(InfoBlockTest, NamesWrittenInTheCodeAreSharedAndOthersAreTheBlocksOwn) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  // It is the addresses of the name objects that are compared, not their texts: both blocks refer
  // to one and the same name. For "Counter", passed as a CString, the texts agree and the objects
  // differ.
  EXPECT_EQ(&first.GetDataItemInfoAt(0)->GetName(), &second.GetDataItemInfoAt(0)->GetName());
  mDWORD a;
  mDWORD b;
  ASSERT_NE(first.AddDataItem(&a, CString(u"Counter"), CVOKInfoBlock::kItemSaved), nullptr);
  ASSERT_NE(second.AddDataItem(&b, CString(u"Counter"), CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_NE(&first.FindDataItem(u"Counter")->GetName(), &second.FindDataItem(u"Counter")->GetName());
  // A buffer of the caller that holds another text the next time gives that
  // text, never the one met at the same address before.
  char16_t buffer[16] = u"FirstName";
  mDWORD c;
  mDWORD d;
  ASSERT_NE(first.AddDataItem(&c, buffer, CVOKInfoBlock::kItemSaved), nullptr);
  // Six units are the five letters of "Other" and its terminator. The rest of the old text, "ame",
  // stays behind it in the buffer and must not become part of the name.
  std::char_traits<char16_t>::copy(buffer, u"Other", 6);
  ASSERT_NE(first.AddDataItem(&d, buffer, CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(first.GetDataItem(u"FirstName"), &c);
  EXPECT_EQ(first.GetDataItem(u"Other"), &d);
  // A buffer filled to its end without a terminator gives its whole length.
  char16_t full[3] = {u'A', u'b', u'c'};
  mDWORD e;
  // The array has no terminator, so the length has to come from its size, 3. Read as an ordinary
  // string, the name would run on past the end of the array.
  ASSERT_NE(first.AddDataItem(&e, full, CVOKInfoBlock::kItemSaved), nullptr);
  EXPECT_EQ(first.FindDataItem(u"Abc")->GetName().GetCString(), CString(u"Abc"));
}

TEST(InfoBlockTest, TheCopyExclusionListKeepsEachExactName) {
  CVOKInfoBlock block;
  struct Step {
    bool add;
    const char16_t* name;
    bool interfaceExcluded;
    bool otherExcluded;
  };
  // "Interface" starts excluded; names are kept exactly as given and match
  // ignoring case, so removing one spelling leaves another in place.
  const Step steps[] = {
      {true, u"interface", true, false}, {false, u"Interface", true, false},  {false, u"interface", false, false},
      {true, u"Interface", true, false}, {true, u"Other", true, true},        {false, u"OTHER", true, true},
      {false, u"Other", true, false},    {false, u"Interface", false, false},
  };
  int index = 0;
  // The list begins with "Interface". Adding "interface" gives two entries, and removing
  // "Interface" leaves the other, so the name is still excluded until that one goes too. Removing
  // "OTHER" does nothing, because removal needs the exact spelling while the test for exclusion
  // does not.
  for (const Step& step : steps) {
    if (step.add) {
      block.AddCopyExcludedName(step.name);
    } else {
      block.RemoveCopyExcludedName(step.name);
    }
    // The comparison with FALSE turns the BOOL into a bool, so that any nonzero answer counts as
    // true.
    EXPECT_EQ(block.IsCopyExcludedName(u"INTERFACE") != FALSE, step.interfaceExcluded) << "step " << index;
    EXPECT_EQ(block.IsCopyExcludedName(u"other") != FALSE, step.otherExcluded) << "step " << index;
    ++index;
  }
}

TEST(InfoBlockTest, EnabledTwiceKeepsOneRecordForTheSecondMember) {
  CVOKInfoBlock block;
  mBOOL first(TRUE);
  mBOOL second(FALSE);
  block.SetEnabledDataItem(&first, CVOKInfoBlock::kItemSaved);
  // The second call puts its member in place of the first one, where a plain declaration of a name
  // already in use would be refused. The item is cached as well, although the call asks just for
  // saving.
  block.SetEnabledDataItem(&second, CVOKInfoBlock::kItemSaved);
  int records = 0;
  for (INT i = 0; i < block.GetDataItemCount(); ++i) {
    if (block.GetDataItemInfoAt(i)->GetName().GetCString() == CString(u"Enabled")) ++records;
  }
  EXPECT_EQ(records, 1);
  const CZZVOKInfoBlockDataItemInfo* record = block.FindDataItem(u"Enabled");
  EXPECT_EQ(record->GetValueObject(), &second);
  EXPECT_TRUE(record->IsCached());
  EXPECT_FALSE(block.IsEnabled());
}

TEST(InfoBlockTest, AdoptedItemsShareTheOtherBlocksMembers) {
  CVOKInfoBlock exception;
  CVOKInfoBlock condition;
  mBOOL ownEnabled(TRUE);
  mBOOL conditionEnabled(TRUE);
  mDWORD limit(5);
  exception.SetEnabledDataItem(&ownEnabled, CVOKInfoBlock::kItemSaved);
  condition.SetEnabledDataItem(&conditionEnabled, CVOKInfoBlock::kItemSaved);
  condition.AddDataItem(&limit, u"Limit", CVOKInfoBlock::kItemSaved);
  condition.SetDataItemClassByName(u"Limit", RUNTIME_CLASS(CVOKInfoBlock));

  // An item the block already has is kept, so Enabled still refers to its own member. Limit comes
  // over with its saved flag and its read action class, and its record points at the condition's
  // value.
  exception.AdoptDataItemsOf(&condition);
  EXPECT_EQ(exception.GetDataItem(u"Enabled"), &ownEnabled);
  const CZZVOKInfoBlockDataItemInfo* adopted = exception.FindDataItem(u"Limit");
  ASSERT_NE(adopted, nullptr);
  EXPECT_EQ(adopted->GetValueObject(), &limit);
  EXPECT_TRUE(adopted->IsSaved());
  EXPECT_EQ(adopted->GetReadActionClass(), RUNTIME_CLASS(CVOKInfoBlock));
  const mDWORD nine(9);
  // The value is set through the exception and read through the condition. Since both records
  // point at one mDWORD, that object has to outlive the use of either block.
  exception.SetDataItemValue(u"Limit", &nine);
  EXPECT_EQ(static_cast<const mDWORD*>(condition.GetDataItem(u"Limit"))->GetValue(), 9u);
}

// A record keeps its flags beside its name and value: changing one leaves
// the value, the name and the other flags as they were.
TEST(InfoBlockTest, ItemRecordFlagsAreKeptApart) {
  CVOKInfoBlock block;
  mDWORD limit(5);
  CString runtimeName(u"Run");
  // The text is put together in two steps so that it is built at run time and no literal with the
  // whole name exists.
  runtimeName += u"TimeName";
  for (const bool runtime : {false, true}) {
    SCOPED_TRACE(runtime ? "name made at run time" : "name written in the code");
    CZZVOKInfoBlockDataItemInfo* record =
        runtime ? block.AddDataItem(&limit, CVOKString(runtimeName), CVOKInfoBlock::kItemNotSaved)
                : block.AddDataItem(&limit, u"Limit", CVOKInfoBlock::kItemNotSaved);
    ASSERT_NE(record, nullptr);
    const CString name = record->GetName().GetCString();
    EXPECT_EQ(name, runtime ? runtimeName : CString(u"Limit"));
    EXPECT_FALSE(record->IsSaved());
    EXPECT_FALSE(record->IsCached());
    EXPECT_EQ(record->GetCacheHolder().GetPtr(), nullptr);

    record->SetSaved(TRUE);
    record->SetRestoredFromCache(TRUE);
    // The item is found by the address of its value, not by its name. Mode 0 makes it cached
    // without filling the cache holder; mode 1 below points the holder at the value.
    block.SetDataItemMode(&limit, 0);
    EXPECT_TRUE(record->IsCached());
    EXPECT_EQ(record->GetCacheMode(), 0);
    EXPECT_EQ(record->GetCacheHolder().GetPtr(), nullptr);
    block.SetDataItemClassByName(name, RUNTIME_CLASS(CVOKInfoBlock));
    block.SetDataItemMode(&limit, 1);
    EXPECT_EQ(record->GetCacheMode(), 1);
    EXPECT_EQ(record->GetCacheHolder().GetPtr(), &limit);
    // Once held, the cache holder stays with mode 0.
    block.SetDataItemMode(&limit, 0);
    EXPECT_EQ(record->GetCacheHolder().GetPtr(), &limit);
    EXPECT_EQ(record->GetValueObject(), &limit);
    EXPECT_TRUE(record->IsSaved());
    EXPECT_TRUE(record->IsRestoredFromCache());
    EXPECT_FALSE(record->OwnsValue());
    EXPECT_EQ(record->GetReadActionClass(), RUNTIME_CLASS(CVOKInfoBlock));
    EXPECT_EQ(record->GetName().GetCString(), name);

    record->SetRestoredFromCache(FALSE);
    // Drops the read action classes and nothing else: the saved and cached flags stay, and the
    // record is still found under its name.
    block.ClearDataItemReadActions();
    EXPECT_TRUE(record->IsSaved());
    EXPECT_FALSE(record->IsRestoredFromCache());
    EXPECT_EQ(record->GetReadActionClass(), nullptr);
    EXPECT_TRUE(record->IsCached());
    EXPECT_EQ(block.FindDataItem(name), record);
    // Both rounds declare the same value object. Without the removal the second round would leave
    // two records for one address, and SetDataItemMode goes by that address.
    block.RemoveDataItem(name);
  }
}

TEST(InfoBlockTest, ItemCopyOwnsAValueOfTheSameClass) {
  CVOKInfoBlock block;
  const CVOKString source(u"Path\\To");
  CZZVOKInfoBlockDataItemInfo* record =
      block.AddDataItemCopy(&source, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemNotSaved);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->OwnsValue());
  EXPECT_NE(record->GetValueObject(), &source);
  // The copy takes the class of the source object, so the caller does not name it. The source may
  // go away afterwards, as the record has a value of its own.
  EXPECT_EQ(record->GetValueObject()->GetRuntimeClass(), RUNTIME_CLASS(CVOKString));
  EXPECT_EQ(static_cast<const CVOKString*>(record->GetValueObject())->GetCString(), CString(u"Path\\To"));
  // A second declaration is refused and leaves the first alone.
  EXPECT_EQ(block.AddDataItemCopy(&source, u"externalconfigfilerelativepath", CVOKInfoBlock::kItemNotSaved), nullptr);
  EXPECT_EQ(block.FindDataItem(u"ExternalConfigFileRelativePath"), record);
  // Removing the record deletes the owned copy (checked by the sanitizer).
  block.RemoveDataItem(u"EXTERNALCONFIGFILERELATIVEPATH");
  EXPECT_FALSE(block.HasDataItem(u"ExternalConfigFileRelativePath"));
}

TEST(InfoBlockTest, SetOrAddSetsAnExistingItemOrDeclaresANewOne) {
  CVOKInfoBlock block;
  const mDWORD three(3);
  EXPECT_EQ(block.SetOrAddDataItem(nullptr, u"ConfigID", CVOKInfoBlock::kItemNotSaved), nullptr);
  // The const_cast does no harm to the constant: the item exists, so its own value is set to 3 and
  // the object passed in is just read. For a new name, as with "Extra" below, the record keeps the
  // caller's pointer.
  CZZVOKInfoBlockDataItemInfo* record =
      block.SetOrAddDataItem(const_cast<mDWORD*>(&three), u"configid", CVOKInfoBlock::kItemNotSaved);
  EXPECT_EQ(record, block.FindDataItem(u"ConfigID"));
  EXPECT_EQ(block.GetConfigID(), 3u);
  mDWORD extra(4);
  EXPECT_EQ(block.SetOrAddDataItem(&extra, u"Extra", CVOKInfoBlock::kItemSaved)->GetValueObject(), &extra);
}

TEST(InfoBlockTest, NullOrEmptyItems) {
  CVOKInfoBlock block;
  CVOKString name(u"x");
  block.AddDataItem(&name, u"DisplayName", CVOKInfoBlock::kItemSaved);
  // An empty name and an unknown name count as empty just like an item without content, so a TRUE
  // answer does not prove that the item exists.
  EXPECT_TRUE(block.IsDataItemNullOrEmpty(CString()));
  EXPECT_TRUE(block.IsDataItemNullOrEmpty(u"Missing"));
  EXPECT_TRUE(block.IsDataItemNullOrEmpty(u"LastModifiedBy"));
  EXPECT_FALSE(block.IsDataItemNullOrEmpty(u"displayname"));
}

TEST(InfoBlockTest, ItemsFromStringsStopAtTheFirstFailure) {
  CVOKInfoBlock block;
  CVOKString by;
  CVOKMapStringToString values;
  values.SetAt(u"LastModifiedBy", u"admin");
  values.SetAt(u"NoSuchItem", u"1");
  values.SetAt(u"ConfigComputer", u"HOST");
  // Values set before the failure stay set; nothing is rolled back. The two checks below need
  // LastModifiedBy to be visited before the unknown name and ConfigComputer after it, so they also
  // depend on the order in which the map gives its pairs.
  EXPECT_FALSE(block.SetDataItemsFromStrings(values));
  EXPECT_EQ(static_cast<const CVOKString*>(block.GetDataItem(u"LastModifiedBy"))->GetCString(), CString(u"admin"));
  EXPECT_TRUE(block.GetDataItem(u"ConfigComputer")->IsEmpty());
}

// A block that counts the configuration reads asked of it.
class CountingBlock : public CVOKInfoBlock {
 public:
  CountingBlock() : CVOKInfoBlock(13000170) {
    AddDataItem(&m_size, u"Size", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_path, u"ExternalConfigFileRelativePath", CVOKInfoBlock::kItemSaved);
    AddDataItem(&m_alias, u"Alias", CVOKInfoBlock::kItemSaved);
  }
  // The arguments are ignored and ConfigHasBeenRead is left as it is, so the block goes on looking
  // unread. That is why a second request leads to a second read in the tests below.
  BOOL ConfigRead(const CString&, BOOL, BOOL*) override {
    ++reads;
    // The flag is noted during the read because it is back at 0 by the time the caller can look at
    // it.
    sawReadingNow = GetReadingNow();
    return readResult;
  }
  int reads = 0;
  int sawReadingNow = 0;
  BOOL readResult = TRUE;
  mDWORD m_size;
  CVOKString m_path;
  CVOKStringDataItemName m_alias{u"Size"};
};

TEST(InfoBlockTest, ReadingAnItemReadsTheConfigurationOnlyWhenAllowed) {
  CountingBlock block;
  CVOKObject* value = nullptr;
  // A lazy read needs a ConfigID other than 0 and the switch turned on. The ID is set first, so
  // that the switch is the one thing still holding the read back in the next check.
  block.SetConfigID(5);  // saved to a configuration
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_EQ(block.reads, 0);  // the lazy-read switch is off
  EXPECT_EQ(value, &block.m_size);

  block.SetLazyReadSwitch(1);
  EXPECT_TRUE(VOKGetDataItemObject(block, u"size", value));
  EXPECT_EQ(block.reads, 1);
  EXPECT_EQ(block.sawReadingNow, 1);
  EXPECT_EQ(block.GetReadingNow(), 0);
  // Items that locate the block's files never trigger a read.
  EXPECT_TRUE(VOKGetDataItemObject(block, u"ExternalConfigFileRelativePath", value));
  EXPECT_TRUE(VOKGetDataItemObject(block, u"ConfigID", value));
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Alias", value));  // names another item
  EXPECT_EQ(block.reads, 1);

  block.readResult = FALSE;
  // A failed read makes the request for the item fail as well, even though the item exists. This
  // is the second read.
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Size", value));
  block.SetTransient(TRUE);
  // The prepared result is still FALSE, so a read would make this call fail. Its success, like
  // that within the suppress scope, shows that none took place, and the count of 2 confirms it.
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  block.SetTransient(FALSE);
  {
    CVOKReadSuppressScope suppress(&block);
    EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  }
  EXPECT_EQ(block.reads, 2);
  const mBOOL read(TRUE);
  // Marking the configuration as read ends lazy reading for the block, so the FALSE still prepared
  // no longer matters.
  block.SetDataItemValue(u"ConfigHasBeenRead", &read);
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_EQ(block.reads, 2);
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Missing", value));
  // The pointer still held the Size item from the call before, so this shows that a failed lookup
  // sets it to null.
  EXPECT_EQ(value, nullptr);
}

TEST(InfoBlockTest, ANonSavedBlockDoesNotReadLazily) {
  CountingBlock block;
  block.SetLazyReadSwitch(1);
  CVOKObject* value = nullptr;
  // ConfigID is still 0 here, so the block belongs to no configuration, and the switch alone does
  // not cause a read.
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_EQ(block.reads, 0);
}

TEST(InfoBlockTest, UniqueKeyComparesByValue) {
  CVOKInfoBlock first;
  CVOKInfoBlock second;
  CVOKString key1(u"abc");
  CVOKString key2(u"abc");
  // A block without a unique key equals nothing, whatever the other key holds.
  EXPECT_FALSE(first.IsUniqueKeyEqual(&key2));
  first.SetUniqueKeyDataItem(&key1, CVOKInfoBlock::kItemSaved);
  second.SetUniqueKeyDataItem(&key2, CVOKInfoBlock::kItemSaved);
  EXPECT_EQ(first.GetUniqueKey(), &key1);
  EXPECT_TRUE(first.HasSameUniqueKey(&second));
  // The block refers to the caller's string and does not keep a copy, so a change made here is
  // seen at the next comparison.
  key2 = u"abd";
  EXPECT_FALSE(first.HasSameUniqueKey(&second));
}

class InfoBlockDestroyTest : public ::testing::Test {
 protected:
  void SetUp() override { InitInfoBlockLibrary(); }
  platform::ScopedVirtualClock clock_;
  CFakeApplication app_;
  // Declared after the application it points to, so it is destroyed first and the application is
  // no longer in place when it goes away.
  CVOKScopedApplication scope_{&app_};
};

TEST_F(InfoBlockDestroyTest, ABlockLockedByAnotherThreadIsLoggedAndLeftAlive) {
  auto* block = new CVOKInfoBlock(13000170);
  block->GetBusyFlag()->store(1);  // another thread holds the lock
  const DWORD before = GetTickCount();
  // The wait runs on the virtual clock, so the 10000 ms go by without real time being spent. After
  // that the deletion is given up with one log line that names the class ID.
  delete block;
  EXPECT_EQ(GetTickCount() - before, 10000u);
  ASSERT_EQ(app_.LogLines().size(), 1u);
  EXPECT_NE(app_.LogLines()[0].Find(u"13000170"), -1);
  // Still a usable block (the sanitizer would report a freed one).
  EXPECT_EQ(block->GetClassID(), 13000170u);
  EXPECT_EQ(block->IsDestroying(), FALSE);
  // Once the other thread lets go, deleting frees it.
  block->GetBusyFlag()->store(0);
  delete block;
  EXPECT_EQ(app_.LogLines().size(), 1u);
}

// A virtual clock on which the busy flag's holder (another thread) lets go
// after some sleeps of the waiting thread.
class ReleasingClock final : public platform::Clock {
 public:
  ReleasingClock(std::atomic<LONG>* flag, int releaseAfter) : m_flag(flag), m_left(releaseAfter) {}
  ULONGLONG MonotonicMs() override { return m_inner.MonotonicMs(); }
  ULONGLONG UtcFileTime() override { return m_inner.UtcFileTime(); }
  void SleepMs(DWORD ms) override {
    m_inner.SleepMs(ms);
    // The countdown is zero once, so the flag is released a single time, after the chosen number
    // of sleeps. The sleep is passed on first and so is included in the total.
    if (--m_left == 0) m_flag->store(0);
  }
  ULONGLONG Slept() const { return m_inner.TotalSleptMs(); }

 private:
  platform::VirtualClock m_inner;
  std::atomic<LONG>* m_flag;
  int m_left;
};

TEST_F(InfoBlockDestroyTest, DeletingWaitsForTheLockToBeReleased) {
  auto* block = new CVOKInfoBlock(13000170);
  block->GetBusyFlag()->store(1);  // another thread holds the lock
  ReleasingClock clock(block->GetBusyFlag(), 30);
  // The clock is a local object, so the earlier one must be put back before this function ends;
  // otherwise the process would be left with a pointer to a destroyed clock.
  platform::Clock* previous = platform::InstallClock(&clock);
  delete block;
  platform::InstallClock(previous);
  // Thirty sleeps come to 3000 ms, which is 100 ms a sleep. The limit of 10000 ms in the test
  // above would take 100 such sleeps, so the release comes well before it.
  EXPECT_EQ(clock.Slept(), 3000u);
  EXPECT_TRUE(app_.LogLines().empty());
}

TEST_F(InfoBlockDestroyTest, AFreeBlockIsDeletedWithoutWaiting) {
  auto* block = new CVOKInfoBlock;
  const DWORD before = GetTickCount();
  // Deleting through the base class has to reach the block's own destructor. The unchanged tick
  // count shows that a free lock is taken without a single sleep.
  delete static_cast<CVOKObject*>(block);
  EXPECT_EQ(GetTickCount(), before);
  EXPECT_TRUE(app_.LogLines().empty());
}

}  // namespace

namespace {

// The read action stand-in: an info block class whose runs the runner counts.
class CTestReadAction : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CTestReadAction)
};
IMPLEMENT_DYNCREATE(CTestReadAction, CVOKInfoBlock)

int g_runs = 0;
// Shared by the runner and by the inline action further down. A test that sets it to FALSE has to
// set it back, or the next one starts with failing actions.
BOOL g_runResult = TRUE;

BOOL RunTestAction(CVOKObject* action, CVOKInfoBlock* block, BOOL* isAction) {
  *isAction = action->IsKindOf(RUNTIME_CLASS(CTestReadAction));
  // A FALSE result has two meanings, and isAction tells them apart: here the object was no action
  // at all, while at the end it was one that failed.
  if (!*isAction) return FALSE;
  ++g_runs;
  CVOKObject* value = nullptr;
  VOKGetDataItemObject(*block, u"Size", value);  // reading the same item again does not recurse
  // The error is recorded on the action and not on the block. The test then finds it on the block,
  // which shows that the caller passes it on.
  if (!g_runResult) static_cast<CTestReadAction*>(action)->ErrorFailEmpty();
  return g_runResult;
}

TEST(InfoBlockReadActionTest, TheReadActionRunsInlineOncePerRead) {
  InitInfoBlockLibrary();
  // Keeps the changed hooks to this test. The later test for actions without a runner needs the
  // runner to be gone again.
  CVOKScopedSeam<VOKInfoBlockHooks> hooks(InfoBlockHooks());
  InfoBlockHooks().runReadAction = &RunTestAction;
  CountingBlock block;
  block.SetDataItemClassByName(u"Size", RUNTIME_CLASS(CTestReadAction));
  CVOKObject* value = nullptr;
  g_runs = 0;
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  // One run, although the runner asked for the same item during it; a nested request that started
  // the action again would raise the count.
  EXPECT_EQ(g_runs, 1);
  g_runResult = FALSE;
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_EMPTY));  // the action's failure passed on
  g_runResult = TRUE;
  {
    CVOKReadSuppressScope suppress(&block);
    // The suppress scope holds back read actions as well as configuration reads. The call would
    // succeed either way, so it is the count of 2 below that shows no third run.
    EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  }
  EXPECT_EQ(g_runs, 2);
  // A class that is no action makes the request fail even though the item has a value. Clearing
  // the read actions makes it readable again.
  block.SetDataItemClassByName(u"Size", RUNTIME_CLASS(mBOOL));  // not an action
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Size", value));
  block.ClearDataItemReadActions();
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
}

// A read action of the framework's own kind: it counts its inline runs and
// fails when asked to.
int g_inlineRuns = 0;
CVOKObject* g_inlineObject = nullptr;
class CTestInlineReadAction : public CVOKAction {
  DECLARE_DYNCREATE(CTestInlineReadAction)

 public:
  BOOL Execute(CVOKObject* object) override {
    ++g_inlineRuns;
    g_inlineObject = object;
    // Records the empty error on the action and returns FALSE in one step, so the caller gets both
    // the failure and its reason.
    if (!g_runResult) return ErrorFailEmpty();
    return TRUE;
  }
};
IMPLEMENT_DYNCREATE(CTestInlineReadAction, CVOKAction)

TEST(InfoBlockReadActionTest, WithoutARunnerActionsRunInlineOnTheBlock) {
  InitInfoBlockLibrary();
  CountingBlock block;
  // No runner is installed in this test, so the framework runs the action's Execute itself and
  // passes it the block that holds the item, not the item's value.
  block.SetDataItemClassByName(u"Size", RUNTIME_CLASS(CTestInlineReadAction));
  CVOKObject* value = nullptr;
  g_inlineRuns = 0;
  g_runResult = TRUE;
  EXPECT_TRUE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_EQ(g_inlineRuns, 1);
  EXPECT_EQ(g_inlineObject, &block);
  g_runResult = FALSE;
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Size", value));
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_EMPTY));
  g_runResult = TRUE;
  block.SetDataItemClassByName(u"Size", RUNTIME_CLASS(CTestReadAction));  // not an action
  block.ClearErrors();
  EXPECT_FALSE(VOKGetDataItemObject(block, u"Size", value));
  // A class that cannot be run gives the general error, whereas a failing action passes on its
  // own. The errors were cleared before, so this one comes from the last request.
  EXPECT_TRUE(block.HasErrorCode(VOK_ERROR_GENERAL));
}

}  // namespace
