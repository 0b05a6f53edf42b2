// The values of the window layer: tree-item handles alone, in arrays and in
// maps by a pointer-sized key; auto-size records carried by their holder and
// kept by control ID; and the owning holder of a window.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "core/containers/map.h"
#include "dialog/controls/auto_size.h"
#include "dialog/controls/tree_item.h"
#include "dialog/window/window_holder.h"
#include "dialog_fixture.h"

namespace dialog_tests {
namespace {

HTREEITEM Handle(std::uintptr_t value) { return reinterpret_cast<HTREEITEM>(value); }

class WindowValuesTest : public DialogTest {};

TEST_F(WindowValuesTest, ATreeItemHandleIsTakenOnlyFromAnotherHandle) {
  std::unique_ptr<CObject> made(RUNTIME_CLASS(mHTREEITEM)->CreateObject());
  auto* item = DYNAMIC_DOWNCAST(mHTREEITEM, made.get());
  ASSERT_NE(item, nullptr);
  EXPECT_TRUE(item->IsEmpty());
  const mHTREEITEM other(Handle(0x40));
  EXPECT_TRUE(item->SetFrom(&other));
  EXPECT_EQ(item->GetValue(), Handle(0x40));
  const mDWORD number(7);
  EXPECT_FALSE(item->SetFrom(&number));
  EXPECT_FALSE(item->SetFrom(nullptr));
  EXPECT_EQ(item->GetValue(), Handle(0x40));
  // No text form: a handle means nothing outside its tree.
  CVOKString text;
  EXPECT_FALSE(item->SaveToText(text));
  EXPECT_TRUE(item->Clear());
  EXPECT_TRUE(item->IsEmpty());
}

TEST_F(WindowValuesTest, AnArrayOfHandlesKeepsItsOrderAndGivesItsElementsAsValues) {
  CVOKArrayHTREEITEM items;
  EXPECT_EQ(items.GetElementClass(), RUNTIME_CLASS(mHTREEITEM));
  EXPECT_EQ(items.RemoveLast(), nullptr);
  items.Add(Handle(1));
  items.Add(Handle(2));
  const mHTREEITEM third(Handle(3));
  EXPECT_TRUE(items.Add(&third));
  const mDWORD number(4);
  EXPECT_FALSE(items.Add(&number));
  ASSERT_EQ(items.GetCount(), 3);
  mHTREEITEM out;
  ASSERT_TRUE(items.GetAt(1, &out));
  EXPECT_EQ(out.GetValue(), Handle(2));
  EXPECT_TRUE(items.Find(&third));
  EXPECT_EQ(items.GetAt(5), nullptr);
  EXPECT_EQ(items.RemoveLast(), Handle(3));
  EXPECT_EQ(items.GetCount(), 2);
}

// A map of handles by pointer-sized key stores, finds and replaces like every
// map, is assigned only from a map of its own kind, and has a text only while
// it is empty (neither key nor handle has a text form).
TEST_F(WindowValuesTest, TheTreeItemMapHasATextOnlyWhileEmpty) {
  CVOKMapPtrToTreeItem map;
  CVOKString text(u"old");
  EXPECT_TRUE(map.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_TRUE(map.LoadFromText(CVOKString()));

  map.SetAt(10, Handle(0x100));
  map.SetAt(20, Handle(0x200));
  map.SetAt(10, Handle(0x300));
  ASSERT_EQ(map.GetCount(), 2);
  HTREEITEM found = nullptr;
  ASSERT_TRUE(map.Lookup(10, found));
  EXPECT_EQ(found, Handle(0x300));
  EXPECT_FALSE(map.Lookup(30, found));
  EXPECT_FALSE(map.SaveToText(text));
  EXPECT_TRUE(text.IsEmpty());
  EXPECT_FALSE(map.LoadFromText(CVOKString(u"10((^)@!256")));
  EXPECT_TRUE(map.IsEmpty());

  map.SetAt(1, Handle(0x10));
  CVOKMapPtrToTreeItem copy;
  ASSERT_TRUE(copy.SetFrom(&map));
  EXPECT_EQ(copy.GetValueAt(0), Handle(0x10));
  CVOKMap<mLONGPTR, mINT> numbers;
  numbers.SetAt(1, 5);
  EXPECT_FALSE(copy.SetFrom(&numbers));
  EXPECT_TRUE(copy.IsEmpty());
}

// The auto-size holder is no kind of plain pointer holder; a map of records
// by control ID writes the key of its first entry and stops at the record.
TEST_F(WindowValuesTest, AutoSizeRecordsTravelInTheirHolderAndMaps) {
  CVOKPtrZZVOKDlgCtrlAutoSize holder;
  EXPECT_FALSE(holder.IsKindOf(RUNTIME_CLASS(CVOKPtr)));
  CZZVOKDlgCtrlAutoSize first;
  CZZVOKDlgCtrlAutoSize second;
  EXPECT_EQ(holder.Attach(&first), nullptr);
  EXPECT_EQ(holder.Attach(&second), &first);
  EXPECT_EQ(holder.GetTyped(), &second);

  CVOKMapDWORDToAutoSize records;
  records.SetAt(5, &first);
  CVOKString text;
  EXPECT_FALSE(records.SaveToText(text));
  EXPECT_EQ(text.GetCString(), CString(u"5((^)@!"));

  // A window keeps one record per control: set once, found again, changed
  // in place.
  CVOKWindow window;
  EXPECT_EQ(window.GetCtrlAutoSize(101), nullptr);
  ASSERT_TRUE(window.SetCtrlAutoSize(101, TRUE, FALSE, FALSE, TRUE));
  CZZVOKDlgCtrlAutoSize* record = window.GetCtrlAutoSize(101);
  ASSERT_NE(record, nullptr);
  EXPECT_TRUE(record->Enabled.GetValue());
  EXPECT_TRUE(record->MoveDown.GetValue());
  ASSERT_TRUE(window.SetCtrlAutoSizeFixedWidth(101, 40));
  EXPECT_EQ(window.GetCtrlAutoSize(101), record);
  EXPECT_EQ(record->FixedWidth.GetValue(), 40u);
  EXPECT_TRUE(record->StretchWidth.GetValue());
}

// The window holder owns a copy of a window of the source's own class; a
// holder that holds nothing gives TRUE, anything that is no window FALSE.
TEST_F(WindowValuesTest, TheWindowHolderOwnsACopyOfTheWindow) {
  CVOKPtrAutoDeleteObjectWindow holder;
  const mDWORD number(5);
  EXPECT_FALSE(holder.SetFrom(&number));
  EXPECT_EQ(holder.GetPtr(), nullptr);
  EXPECT_FALSE(holder.SetFrom(nullptr));

  CVOKWindow window;
  window.SetCtrlAutoSize(7, TRUE, TRUE, FALSE, FALSE);
  ASSERT_TRUE(holder.SetFrom(&window));
  ASSERT_NE(holder.GetPtr(), nullptr);
  EXPECT_NE(holder.GetPtr(), &window);
  EXPECT_EQ(holder.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CVOKWindow));
  EXPECT_TRUE(holder.GetOwnsFlag());

  CVOKPtrAutoDeleteObjectWindow empty;
  CVOKPtrAutoDeleteObjectWindow other;
  EXPECT_TRUE(other.SetFrom(&empty));
  EXPECT_EQ(other.GetPtr(), nullptr);
  EXPECT_TRUE(other.SetFrom(&holder));
  ASSERT_NE(other.GetPtr(), nullptr);
  EXPECT_NE(other.GetPtr(), holder.GetPtr());

  EXPECT_TRUE(other.CreateObjectOfClass(CVOKPtrRuntimeClass()));
  ASSERT_NE(other.GetPtr(), nullptr);
  EXPECT_EQ(other.GetPtr()->GetRuntimeClass(), RUNTIME_CLASS(CVOKWindow));
}

}  // namespace
}  // namespace dialog_tests
