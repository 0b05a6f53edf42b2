// Sorting value lists: kinds taken from the first value, refused lists leaving
// an empty order, strings by code units or by the application's collation,
// times with other statuses kept out, parallel arrays moving together, every
// kind in every input order, and long lists of every shape sorting within a
// two-megabyte stack.
#include "core/binary/sort.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "testsupport/fake_application.h"
#include "core/time/time.h"
#include "core/values.h"
#include "platform/nls/locale.h"

namespace {

// Owns the values of a list and hands SortOrder their pointers.
class ValueList {
 public:
  template <class T, class... Args>
  T* Add(Args&&... args) {
    auto value = std::make_unique<T>(std::forward<Args>(args)...);
    T* raw = value.get();
    m_pointers.Add(raw);
    m_owned.push_back(std::move(value));
    return raw;
  }
  void AddMissing() { m_pointers.Add(nullptr); }
  const CArray<CVOKObject*>& Pointers() const { return m_pointers; }

 private:
  std::vector<std::unique_ptr<CVOKObject>> m_owned;
  CArray<CVOKObject*> m_pointers;
};

std::vector<INT> Order(const ValueList& list, BOOL* result = nullptr) {
  CArray<INT> order;
  order.Add(99);  // SortOrder starts from an empty order
  BOOL ok = SortOrder(list.Pointers(), order);
  if (result != nullptr) *result = ok;
  return std::vector<INT>(order.GetData(), order.GetData() + order.GetSize());
}

TEST(SortOrderTest, KindsFromTheirFirstValue) {
  {
    ValueList sizes;
    sizes.Add<mSIZE>(5ull);
    sizes.Add<mSIZE>(1ull << 32);  // the high word decides
    sizes.Add<mSIZE>(3ull);
    EXPECT_EQ(Order(sizes), (std::vector<INT>{2, 0, 1}));
  }
  {
    ValueList dwords;
    dwords.Add<mDWORD>(0xFFFFFFFFu);  // unsigned
    dwords.Add<mDWORDID>(1u);
    dwords.Add<mLCID>(0u);
    EXPECT_EQ(Order(dwords), (std::vector<INT>{2, 1, 0}));
  }
  {
    ValueList times;
    times.Add<CVOKTime>(2004, 1, 2, 0, 0, 0);
    times.Add<CVOKTime>(2003, 12, 31, 0, 0, 0);
    times.Add<CVOKTime>(2004, 1, 1, 0, 0, 0);
    EXPECT_EQ(Order(times), (std::vector<INT>{1, 2, 0}));
  }
  {
    // Times before 1982 still take part; the validity bound plays no role.
    ValueList times;
    times.Add<CVOKTime>(1975, 6, 1, 12, 0, 0);
    times.Add<CVOKTime>(1899, 12, 29, 6, 0, 0);  // a negative day number
    times.Add<CVOKTime>(1899, 12, 29, 18, 0, 0);
    times.Add<CVOKTime>(1899, 12, 30, 0, 0, 0);
    EXPECT_EQ(Order(times), (std::vector<INT>{1, 2, 3, 0}));
  }
}

TEST(SortOrderTest, RefusedListsLeaveAnEmptyOrder) {
  BOOL ok = FALSE;
  ValueList empty;
  EXPECT_TRUE(Order(empty, &ok).empty());
  EXPECT_TRUE(ok);

  ValueList ints;
  ints.Add<mINT>(3);
  ints.Add<mINT>(1);
  EXPECT_TRUE(Order(ints, &ok).empty());
  EXPECT_FALSE(ok);

  ValueList missingFirst;
  missingFirst.AddMissing();
  missingFirst.Add<mDWORD>(1u);
  EXPECT_TRUE(Order(missingFirst, &ok).empty());
  EXPECT_FALSE(ok);

  // Later values that are missing or of another kind are refused, not read
  // as the first one's kind.
  ValueList mixed;
  mixed.Add<mDWORD>(1u);
  mixed.Add<mSIZE>(2ull);
  EXPECT_TRUE(Order(mixed, &ok).empty());
  EXPECT_FALSE(ok);
  ValueList gap;
  gap.Add<CVOKString>(u"a");
  gap.AddMissing();
  EXPECT_TRUE(Order(gap, &ok).empty());
  EXPECT_FALSE(ok);
}

TEST(SortOrderTest, StringsByCodeUnitsOrByTheApplicationsCollation) {
  ValueList texts;
  texts.Add<CVOKString>(u"b");
  texts.Add<CVOKStringLPCTSTR>(u"A");
  texts.Add<CVOKString>(u"a");
  // No application: code units.
  EXPECT_EQ(Order(texts), (std::vector<INT>{1, 2, 0}));

  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  EXPECT_EQ(Order(texts), (std::vector<INT>{1, 2, 0}));  // no locale name
  app.SetCollationLocaleName(u"English_United States.1252");
  EXPECT_EQ(Order(texts), (std::vector<INT>{2, 1, 0}));
  app.SetHasResources(FALSE);  // without resources there is no locale
  EXPECT_EQ(Order(texts), (std::vector<INT>{1, 2, 0}));
}

// Collated sorts compare sort keys made once per text; the result must be
// ordered as the collator compares the texts, with every text moved with its
// order entry, and only inside the range asked for.
TEST(SortTest, CollatedSortOrdersAsTheCollatorCompares) {
  CFakeApplication app;
  CVOKScopedApplication scope(&app);
  const CString locale(u"German_Germany");
  app.SetCollationLocaleName(locale);
  const std::u16string pool[] = {u"apfel",       u"Apfel",         u"\u00C4pfel", u"zebra", u"",
                                 u"stra\u00DFe", u"strasse",       u"10",         u"9",     u"co-op",
                                 u"coop",        u"\u00E9t\u00E9", u"ete"};
  std::mt19937 random(11);
  std::vector<std::u16string> owned;
  for (int i = 0; i < 300; ++i) owned.push_back(pool[random() % std::size(pool)]);
  std::vector<LPCWSTR> texts;
  for (const std::u16string& text : owned) texts.push_back(text.c_str());
  texts[5] = nullptr;  // counts as empty
  const std::vector<LPCWSTR> before = texts;
  std::vector<INT> order(texts.size());
  for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<INT>(i);
  const int first = 3;
  const int last = static_cast<int>(texts.size()) - 4;
  SortByText(texts.data(), order.data(), first, last, TRUE);
  for (int i = 0; i < static_cast<int>(texts.size()); ++i) {
    ASSERT_EQ(texts[static_cast<size_t>(i)], before[static_cast<size_t>(order[static_cast<size_t>(i)])]) << i;
    if (i < first || i > last) {
      EXPECT_EQ(order[static_cast<size_t>(i)], i);
    }
  }
  for (int i = first; i < last; ++i) {
    EXPECT_LE(CompareStringsForLocaleName(locale, texts[static_cast<size_t>(i)], texts[static_cast<size_t>(i) + 1]), 0)
        << i;
  }
}

TEST(SortOrderTest, TimesWithOtherStatusesStayOutOfTheOrder) {
  VOKDateValue keys[] = {{3.0, VOK_TIME_VALID}, {1.0, VOK_TIME_VALID}, {2.0, VOK_TIME_VALID}};
  INT order[] = {0, 1, 2};
  SortTimes(keys, order, 0, 2);
  EXPECT_EQ(std::vector<INT>(order, order + 3), (std::vector<INT>{1, 2, 0}));

  // With an invalid and a null time among them the valid ones still come out
  // ascending relative to each other.
  std::mt19937 random(7);
  std::vector<VOKDateValue> mixed;
  for (int i = 0; i < 500; ++i) {
    LONG status = i % 10 == 3 ? VOK_TIME_INVALID : (i % 10 == 7 ? VOK_TIME_NULL : VOK_TIME_VALID);
    mixed.push_back({static_cast<double>(random() % 20000) / 7.0 - 1000.0, status});
  }
  std::vector<INT> idx(mixed.size());
  for (size_t i = 0; i < idx.size(); ++i) idx[i] = static_cast<INT>(i);
  std::vector<VOKDateValue> sorted = mixed;
  SortTimes(sorted.data(), idx.data(), 0, static_cast<int>(sorted.size() - 1));
  std::vector<INT> seen = idx;
  std::sort(seen.begin(), seen.end());
  for (size_t i = 0; i < seen.size(); ++i) ASSERT_EQ(seen[i], static_cast<INT>(i));  // a permutation
  for (size_t i = 0; i < idx.size(); ++i) {
    EXPECT_EQ(sorted[i].date, mixed[static_cast<size_t>(idx[i])].date);  // keys and order moved together
  }
  // Every valid key is placed so that the partitions split around it; in
  // particular two valid keys with no other status between them are ordered.
  for (size_t i = 0; i + 1 < sorted.size(); ++i) {
    if (sorted[i].status == VOK_TIME_VALID && sorted[i + 1].status == VOK_TIME_VALID) {
      EXPECT_LE(VOKDateToLinear(sorted[i].date), VOKDateToLinear(sorted[i + 1].date));
    }
  }
}

TEST(SortTest, ParallelArraysMoveTogether) {
  DWORD keys[] = {3, 1, 2};
  INT values[] = {'c', 'a', 'b'};
  SortByNumber(keys, values, 0, 2);
  EXPECT_EQ(std::vector<DWORD>(keys, keys + 3), (std::vector<DWORD>{1, 2, 3}));
  EXPECT_EQ(std::vector<INT>(values, values + 3), (std::vector<INT>{'a', 'b', 'c'}));

  LPCWSTR texts[] = {u"pear", nullptr, u"apple", u"Zebra"};
  INT order[] = {0, 1, 2, 3};
  SortByText(texts, order, 0, 3, FALSE);
  EXPECT_EQ(std::vector<INT>(order, order + 4), (std::vector<INT>{1, 3, 2, 0}));  // null counts as empty

  // The count forms do nothing for no entries or missing arrays.
  SortKeysDWORD(0, keys, values);
  SortKeysDWORD(3, nullptr, values);
  SortStrings(0, texts, order);
  SortStrings(4, texts, nullptr);
  EXPECT_EQ(std::vector<INT>(order, order + 4), (std::vector<INT>{1, 3, 2, 0}));
}

enum class Shape { kRandom, kAscending, kDescending, kFewDistinct };

std::vector<unsigned> Keys(Shape shape, size_t n, unsigned seed) {
  std::vector<unsigned> keys(n);
  std::mt19937 random(seed);
  for (size_t i = 0; i < n; ++i) {
    switch (shape) {
      case Shape::kRandom: keys[i] = static_cast<unsigned>(random()); break;
      case Shape::kAscending: keys[i] = static_cast<unsigned>(i * 3); break;
      case Shape::kDescending: keys[i] = static_cast<unsigned>((n - i) * 3); break;
      case Shape::kFewDistinct: keys[i] = static_cast<unsigned>(random() % 16); break;
    }
  }
  return keys;
}

// Each kind in random, ascending and descending order gives the ascending
// order; the check compares against the keys sorted independently.
TEST(SortOrderTest, EveryKindInEveryInputOrder) {
  for (Shape shape : {Shape::kRandom, Shape::kAscending, Shape::kDescending, Shape::kFewDistinct}) {
    SCOPED_TRACE(static_cast<int>(shape));
    const size_t n = shape == Shape::kFewDistinct ? 300 : 2000;
    std::vector<unsigned> raw = Keys(shape, n, 11);
    ValueList sizes, dwords, times, strings;
    for (unsigned k : raw) {
      sizes.Add<mSIZE>((static_cast<ULONGLONG>(k % 7) << 32) | k);
      dwords.Add<mDWORD>(k);
      auto* t = times.Add<CVOKTime>(1990, 1, 1, 0, 0, 0);
      t->AddMinutes(static_cast<int>(k % 5000000));
      char16_t text[16];
      std::u16string digits;
      unsigned v = k;
      for (int d = 0; d < 10; ++d, v /= 10) digits.insert(digits.begin(), static_cast<char16_t>(u'0' + v % 10));
      std::copy(digits.begin(), digits.end(), text);
      text[digits.size()] = 0;
      strings.Add<CVOKString>(text);
    }
    auto check = [&](const ValueList& list, auto key) {
      std::vector<INT> order = Order(list);
      ASSERT_EQ(order.size(), n);
      std::vector<INT> seen = order;
      std::sort(seen.begin(), seen.end());
      for (size_t i = 0; i < n; ++i) ASSERT_EQ(seen[i], static_cast<INT>(i));
      for (size_t i = 0; i + 1 < n; ++i) {
        ASSERT_FALSE(key(list.Pointers()[order[i + 1]]) < key(list.Pointers()[order[i]])) << i;
      }
    };
    check(sizes, [](const CVOKObject* o) { return static_cast<const mSIZE*>(o)->GetValue(); });
    check(dwords, [](const CVOKObject* o) { return static_cast<const mDWORD*>(o)->GetValue(); });
    check(times, [](const CVOKObject* o) { return static_cast<const CVOKTime*>(o)->GetDate(); });
    check(strings, [](const CVOKObject* o) { return std::u16string(static_cast<const CVOKString*>(o)->GetString()); });
  }
}

enum class LongShape { kEqual, kAscending, kDescending, kRandom };

struct DeepSortJob {
  size_t n;
  LongShape shape;
  bool sorted = false;
  double cpuMs = 0;  // the sorting thread's own processor time
};

// The calling thread's processor time in milliseconds: unlike the time on
// the wall it does not grow while other programs hold the processors.
double ThreadCpuMs() {
  timespec now{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return static_cast<double>(now.tv_sec) * 1000.0 + static_cast<double>(now.tv_nsec) / 1e6;
}

DWORD LongKey(LongShape shape, size_t i, size_t n, std::mt19937& random) {
  switch (shape) {
    case LongShape::kEqual: return 42;
    case LongShape::kAscending: return static_cast<DWORD>(i);
    case LongShape::kDescending: return static_cast<DWORD>(n - i);
    case LongShape::kRandom: return static_cast<DWORD>(random() % n);
  }
  return 0;
}

// Sorts numbers and times of the shape and checks that the result is
// ascending and that the order entries are a permutation that moved with
// their keys.
void* RunDeepSort(void* arg) {
  auto* job = static_cast<DeepSortJob*>(arg);
  const double started = ThreadCpuMs();
  const size_t n = job->n;
  std::mt19937 random(7);
  std::vector<DWORD> original(n);
  for (size_t i = 0; i < n; ++i) original[i] = LongKey(job->shape, i, n, random);
  std::vector<DWORD> keys = original;
  std::vector<INT> order(n);
  for (size_t i = 0; i < n; ++i) order[i] = static_cast<INT>(i);
  SortKeysDWORD(static_cast<int>(n), keys.data(), order.data());
  bool ok = true;
  std::vector<bool> seen(n, false);
  for (size_t i = 0; i < n && ok; ++i) {
    const size_t from = static_cast<size_t>(order[i]);
    ok = from < n && !seen[from] && original[from] == keys[i] && (i == 0 || keys[i - 1] <= keys[i]);
    if (ok) seen[from] = true;
  }
  std::vector<VOKDateValue> times(n);
  for (size_t i = 0; i < n; ++i) {
    times[i] = {30000.0 + static_cast<double>(original[i]) / 100.0, VOK_TIME_VALID};
    order[i] = static_cast<INT>(i);
  }
  SortTimes(times.data(), order.data(), 0, static_cast<int>(n - 1));
  for (size_t i = 0; i + 1 < n; ++i) ok = ok && times[i].date <= times[i + 1].date;
  job->sorted = ok;
  job->cpuMs = ThreadCpuMs() - started;
  return nullptr;
}

// Long lists of every shape, equal keys among them, sort on a worker
// thread's 2 MB stack in n log n steps: 100,000 equal keys once took
// seconds (every key went to one side of the pivot), now milliseconds.
TEST(SortTest, LongListsOfEveryShapeSortOnATwoMegabyteStack) {
  for (LongShape shape : {LongShape::kEqual, LongShape::kAscending, LongShape::kDescending, LongShape::kRandom}) {
    SCOPED_TRACE(static_cast<int>(shape));
    DeepSortJob job{100000, shape};
    pthread_attr_t attr;
    ASSERT_EQ(pthread_attr_init(&attr), 0);
    ASSERT_EQ(pthread_attr_setstacksize(&attr, 2 * 1024 * 1024), 0);
    pthread_t thread;
    ASSERT_EQ(pthread_create(&thread, &attr, RunDeepSort, &job), 0);
    ASSERT_EQ(pthread_join(thread, nullptr), 0);
    pthread_attr_destroy(&attr);
    EXPECT_TRUE(job.sorted);
    // Quadratic work on 100,000 keys takes far longer than this.
    EXPECT_LT(job.cpuMs, 3000.0);
  }
}

}  // namespace
