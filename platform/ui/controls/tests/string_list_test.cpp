// The entries of list boxes and combo boxes past one chunk of the sequence
// that keeps them: insertions at an index and sorted, deletions and sorted
// searches give what one plain vector gives.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/controls/string_list_internal.h"

namespace {

using platform::controls::ChunkedSequence;
using platform::controls::ListEntry;
using platform::controls::StringList;

TEST(StringListTest, ChunkedSequenceActsAsOneVectorAcrossChunks) {
  ChunkedSequence<int> chunked;
  std::vector<int> plain;
  std::mt19937 random(7);
  const auto check = [&] {
    ASSERT_EQ(chunked.size(), plain.size());
    for (std::size_t i = 0; i < plain.size(); ++i) ASSERT_EQ(chunked[i], plain[i]) << i;
  };
  // Growing past several chunks at the front, middle and end, then shrinking
  // to nothing and growing again.
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 3000; ++i) {
      const std::size_t at = i % 3 == 0 ? 0 : (i % 3 == 1 ? plain.size() : random() % (plain.size() + 1));
      chunked.insert(at, i);
      plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), i);
    }
    check();
    while (!plain.empty()) {
      const std::size_t at = random() % plain.size();
      chunked.erase(at);
      plain.erase(plain.begin() + static_cast<std::ptrdiff_t>(at));
      if (plain.size() % 500 == 0) check();
    }
    check();
  }
  // Sorted searches at every place, duplicates included.
  chunked.clear();
  plain.clear();
  for (int i = 0; i < 4000; ++i) {
    const int value = static_cast<int>(random() % 1000);
    const std::size_t at = chunked.UpperBound(value, [](int v, int e) { return v < e; });
    ASSERT_EQ(at, static_cast<std::size_t>(std::upper_bound(plain.begin(), plain.end(), value) - plain.begin()));
    chunked.insert(at, value);
    plain.insert(plain.begin() + static_cast<std::ptrdiff_t>(at), value);
  }
  check();
  EXPECT_EQ(chunked.UpperBound(-1, [](int v, int e) { return v < e; }), 0u);
  EXPECT_EQ(chunked.UpperBound(1000, [](int v, int e) { return v < e; }), plain.size());
}

TEST(StringListTest, SortedAddingOverManyEntriesKeepsTheTextsInOrder) {
  StringList list;
  std::mt19937 random(11);
  std::vector<std::u16string> texts;
  for (int i = 0; i < 2000; ++i) {
    std::u16string text;
    for (int c = 0; c < 4; ++c) text += static_cast<char16_t>((random() % 2 ? u'a' : u'A') + random() % 26);
    texts.push_back(text);
    list.Insert(-1, ListEntry{text, i}, true);
  }
  ASSERT_EQ(list.size(), texts.size());
  for (std::size_t i = 1; i < list.size(); ++i) {
    ASSERT_LE(platform::controls::CompareNoCase(list.at(i - 1).text, list.at(i).text), 0) << i;
  }
  // Each text found exactly, ignoring case.
  for (const std::u16string& text : texts)
    ASSERT_GE(list.Find(-1, text, true), 0) << std::string(text.begin(), text.end());
}

}  // namespace
