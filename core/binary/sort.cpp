// The sort order of value lists and the partition sort of parallel arrays: keys
// and their 32-bit order entries moved together, with only the comparison
// differing by kind. The sorts are not stable. The smaller part is sorted by a
// nested call and the larger by the loop, so the nesting stays within log2 of
// the count; the pivot is the middle entry, so sorted input of either order
// takes n log n steps.
#include "core/binary/sort.h"

#include <cstring>
#include <utility>
#include <vector>

#include "core/seams.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"
#include "platform/nls/locale.h"

namespace {

// The partition sort. `notLess(k, p)` and `notGreater(k, p)` are the two
// tests of a key against the pivot; they need not form a strict weak order
// (time keys do not), so the scheme only ever asks these two questions.
// The scans pass over keys that are strictly on their side of the pivot and
// stop at keys equal to it, so equal keys are spread over both parts and a
// range of equal keys splits in the middle: any input sorts in n log n steps
// (the order among equal keys is not kept, as before).
template <class Key, class NotLess, class NotGreater>
void PartitionSort(Key* keys, INT* order, long first, long last, const NotLess& notLess, const NotGreater& notGreater) {
  while (first < last) {
    // The middle entry becomes the pivot at the front of the range.
    const long middle = first + (last - first) / 2;
    std::swap(keys[first], keys[middle]);
    std::swap(order[first], order[middle]);
    const Key pivot = keys[first];
    const INT pivotOrder = order[first];
    long i = first;
    long j = last;
    while (i < j) {
      while (i < j && notLess(keys[j], pivot) && !notGreater(keys[j], pivot)) --j;
      if (i != j) {
        keys[i] = keys[j];
        order[i] = order[j];
        ++i;
      }
      while (i < j && notGreater(keys[i], pivot) && !notLess(keys[i], pivot)) ++i;
      if (j != i) {
        keys[j] = keys[i];
        order[j] = order[i];
        --j;
      }
    }
    keys[i] = pivot;
    order[i] = pivotOrder;
    // Nest into the smaller part, loop over the larger.
    if (i - first < last - i) {
      PartitionSort(keys, order, first, i - 1, notLess, notGreater);
      first = i + 1;
    } else {
      PartitionSort(keys, order, i + 1, last, notLess, notGreater);
      last = i - 1;
    }
  }
}

template <class Key>
void SortNumbers(Key* keys, INT* order, long first, long last) {
  PartitionSort(
      keys, order, first, last, [](Key k, Key p) { return k >= p; }, [](Key k, Key p) { return k <= p; });
}

bool TimeLess(const VOKDateValue& a, const VOKDateValue& b) {
  return a.status == VOK_TIME_VALID && b.status == VOK_TIME_VALID && VOKDateToLinear(a.date) < VOKDateToLinear(b.date);
}

bool TimeEqual(const VOKDateValue& a, const VOKDateValue& b) {
  if (a.status != b.status) return false;
  if (a.status == VOK_TIME_VALID) return VOKDateToLinear(a.date) == VOKDateToLinear(b.date);
  return a.status == VOK_TIME_NULL;
}

int CompareCodeUnits(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr) a = u"";
  if (b == nullptr) b = u"";
  while (*a != 0 && *a == *b) {
    ++a;
    ++b;
  }
  return static_cast<int>(*a) - static_cast<int>(*b);
}

// A text with its collation sort key, moved together by the partition.
struct KeyedText {
  LPCWSTR text;
  const char* sortKey;
};

}  // namespace

void SortKeys64(ULONGLONG* keys, INT* order, int first, int last) {
  if (keys == nullptr || order == nullptr) return;
  SortNumbers(keys, order, first, last);
}

void SortByNumber(DWORD* keys, INT* values, int first, int last) {
  if (keys == nullptr || values == nullptr) return;
  SortNumbers(keys, values, first, last);
}

void SortKeysDWORD(int count, DWORD* keys, INT* order) {
  if (count <= 0 || keys == nullptr || order == nullptr) return;
  SortByNumber(keys, order, 0, count - 1);
}

void SortTimes(VOKDateValue* elements, INT* order, int first, int last) {
  if (elements == nullptr || order == nullptr) return;
  PartitionSort(
      elements, order, first, last,
      [](const VOKDateValue& k, const VOKDateValue& p) { return TimeLess(p, k) || TimeEqual(k, p); },
      [](const VOKDateValue& k, const VOKDateValue& p) { return TimeLess(k, p) || TimeEqual(k, p); });
}

void SortByText(LPCWSTR* keys, INT* values, int first, int last, BOOL collate) {
  if (keys == nullptr || values == nullptr) return;
  CString localeName;
  if (collate) {
    if (const IVOKApplication* app = GetAppResources()) localeName = app->GetCollationLocaleName();
  }
  if (localeName.IsEmpty()) {
    PartitionSort(
        keys, values, first, last, [](LPCWSTR k, LPCWSTR p) { return CompareCodeUnits(k, p) >= 0; },
        [](LPCWSTR k, LPCWSTR p) { return CompareCodeUnits(k, p) <= 0; });
    return;
  }
  // One sort key per text, made once; the partition moves each text with its
  // key and compares the keys.
  const int count = last >= first ? last - first + 1 : 0;
  std::vector<BYTE> bytes;
  std::vector<size_t> offsets;
  if (count > 1 && GetSortKeysForLocaleName(localeName, keys + first, count, bytes, offsets)) {
    std::vector<KeyedText> keyed(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
      keyed[static_cast<size_t>(i)] = {keys[first + i],
                                       reinterpret_cast<const char*>(bytes.data() + offsets[static_cast<size_t>(i)])};
    }
    PartitionSort(
        keyed.data(), values + first, 0, count - 1,
        [](const KeyedText& k, const KeyedText& p) { return std::strcmp(k.sortKey, p.sortKey) >= 0; },
        [](const KeyedText& k, const KeyedText& p) { return std::strcmp(k.sortKey, p.sortKey) <= 0; });
    for (int i = 0; i < count; ++i) keys[first + i] = keyed[static_cast<size_t>(i)].text;
    return;
  }
  PartitionSort(
      keys, values, first, last,
      [&localeName](LPCWSTR k, LPCWSTR p) { return CompareStringsForLocaleName(localeName, k, p) >= 0; },
      [&localeName](LPCWSTR k, LPCWSTR p) { return CompareStringsForLocaleName(localeName, k, p) <= 0; });
}

void SortStrings(int count, LPCWSTR* texts, INT* order) {
  if (count <= 0 || texts == nullptr || order == nullptr) return;
  SortByText(texts, order, 0, count - 1, TRUE);
}

BOOL SortOrder(const CArray<CVOKObject*>& values, CArray<INT>& order) {
  order.RemoveAll();
  const INT_PTR count = values.GetSize();
  if (count == 0) return TRUE;
  const CVOKObject* first = values[0];
  if (first == nullptr || count > 0x7FFFFFFF) return FALSE;
  const CRuntimeClass* kinds[] = {RUNTIME_CLASS(mSIZE), RUNTIME_CLASS(CVOKString), RUNTIME_CLASS(CVOKTime),
                                  RUNTIME_CLASS(mDWORD)};
  const CRuntimeClass* kind = nullptr;
  for (const CRuntimeClass* k : kinds) {
    if (first->IsKindOf(k)) {
      kind = k;
      break;
    }
  }
  if (kind == nullptr) return FALSE;
  for (INT_PTR i = 1; i < count; ++i) {
    if (values[i] == nullptr || !values[i]->IsKindOf(kind)) return FALSE;
  }
  order.SetSize(count);
  for (INT_PTR i = 0; i < count; ++i) order[i] = static_cast<INT>(i);
  const int last = static_cast<int>(count - 1);
  if (kind == RUNTIME_CLASS(mSIZE)) {
    CArray<ULONGLONG> keys;
    keys.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) keys[i] = static_cast<const mSIZE*>(values[i])->GetValue();
    SortKeys64(keys.GetData(), order.GetData(), 0, last);
  } else if (kind == RUNTIME_CLASS(CVOKString)) {
    CArray<LPCWSTR> keys;
    keys.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) keys[i] = static_cast<const CVOKString*>(values[i])->GetString();
    SortStrings(static_cast<int>(count), keys.GetData(), order.GetData());
  } else if (kind == RUNTIME_CLASS(CVOKTime)) {
    CArray<VOKDateValue> keys;
    keys.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) keys[i] = static_cast<const CVOKTime*>(values[i])->GetDateValue();
    SortTimes(keys.GetData(), order.GetData(), 0, last);
  } else {
    CArray<DWORD> keys;
    keys.SetSize(count);
    for (INT_PTR i = 0; i < count; ++i) keys[i] = static_cast<const mDWORD*>(values[i])->GetValue();
    SortKeysDWORD(static_cast<int>(count), keys.GetData(), order.GetData());
  }
  return TRUE;
}
