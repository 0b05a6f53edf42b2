// CArray: the class library's growable array, the element storage of every
// array value.
//
// Growth: when an array must grow past its allocation, the allocation grows by
// the grow-by that was set, or (grow-by 0, the default) by one eighth of the
// current count, at least 4 and at most 1024 elements; a request for more than
// that takes exactly what is asked. GetAllocatedSize answers by that rule;
// underneath, the storage grows at least geometrically (doubling), so that
// appending one by one costs amortised constant time at any size. Nothing
// throws: operations that cannot get memory answer failure (FALSE or -1) and
// leave the array as it was.
#pragma once

#include <algorithm>
#include <new>
#include <type_traits>
#include <utility>
#include <vector>

#include "platform/win32/types.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class CArray {
 public:
  CArray() = default;
  // A copy's allocation holds exactly its elements.
  CArray(const CArray& other) : m_data(other.m_data), m_nGrowBy(other.m_nGrowBy), m_nMaxSize(other.GetSize()) {}
  CArray(CArray&&) noexcept = default;
  CArray& operator=(const CArray& other) {
    if (&other != this) {
      m_data = other.m_data;
      m_nGrowBy = other.m_nGrowBy;
      m_nMaxSize = std::max(m_nMaxSize, GetSize());
    }
    return *this;
  }
  CArray& operator=(CArray&&) noexcept = default;
  ~CArray() = default;

  INT_PTR GetSize() const noexcept { return static_cast<INT_PTR>(m_data.size()); }
  INT_PTR GetCount() const noexcept { return GetSize(); }
  BOOL IsEmpty() const noexcept { return m_data.empty() ? TRUE : FALSE; }
  INT_PTR GetUpperBound() const noexcept { return GetSize() - 1; }
  // Elements the current allocation holds, by the growth rule.
  INT_PTR GetAllocatedSize() const noexcept { return m_nMaxSize; }
  INT_PTR GetGrowBy() const noexcept { return m_nGrowBy; }

  // Sets the count; new elements are value-initialised. A negative grow-by
  // keeps the one set before. FALSE when memory runs out (array unchanged).
  BOOL SetSize(INT_PTR nNewSize, INT_PTR nGrowBy = -1) noexcept {
    if (nGrowBy >= 0) m_nGrowBy = nGrowBy;
    if (nNewSize < 0) return FALSE;
    if (!Reserve(nNewSize)) return FALSE;
    try {
      m_data.resize(static_cast<size_t>(nNewSize));
    } catch (...) {
      return FALSE;
    }
    return TRUE;
  }

  void RemoveAll() noexcept { m_data.clear(); }
  void FreeExtra() noexcept {
    try {
      m_data.shrink_to_fit();
    } catch (...) {
    }
    m_nMaxSize = GetSize();
  }

  // Element access; the index must lie inside the array.
  const TYPE& GetAt(INT_PTR i) const noexcept { return m_data[static_cast<size_t>(i)]; }
  TYPE& ElementAt(INT_PTR i) noexcept { return m_data[static_cast<size_t>(i)]; }
  const TYPE& operator[](INT_PTR i) const noexcept { return GetAt(i); }
  TYPE& operator[](INT_PTR i) noexcept { return ElementAt(i); }
  void SetAt(INT_PTR i, ARG_TYPE element) noexcept { m_data[static_cast<size_t>(i)] = element; }
  const TYPE* GetData() const noexcept { return m_data.data(); }
  TYPE* GetData() noexcept { return m_data.data(); }

  // Sets the element, growing the array when the index lies beyond it.
  BOOL SetAtGrow(INT_PTR i, ARG_TYPE element) noexcept {
    if (i < 0) return FALSE;
    if (i >= GetSize()) {
      TYPE copy(element);  // the element may live inside this array
      if (!SetSize(i + 1)) return FALSE;
      m_data[static_cast<size_t>(i)] = std::move(copy);
    } else {
      m_data[static_cast<size_t>(i)] = element;
    }
    return TRUE;
  }

  // Appends; the new element's index, or -1 when memory runs out.
  INT_PTR Add(ARG_TYPE element) noexcept {
    try {
      TYPE copy(element);  // the element may live inside this array
      if (!Reserve(GetSize() + 1)) return -1;
      m_data.push_back(std::move(copy));
    } catch (...) {
      return -1;
    }
    return GetSize() - 1;
  }

  // Appends by moving the element in (arrays whose argument type is a
  // reference); the new element's index, or -1 when memory runs out.
  INT_PTR Add(TYPE&& element) noexcept requires(!std::is_same_v<ARG_TYPE, TYPE>) {
    try {
      TYPE moved(std::move(element));  // the element may live inside this array
      if (!Reserve(GetSize() + 1)) return -1;
      m_data.push_back(std::move(moved));
    } catch (...) {
      return -1;
    }
    return GetSize() - 1;
  }

  // Appends all elements of another array; the index of the first, or -1.
  INT_PTR Append(const CArray& src) noexcept {
    const INT_PTR first = GetSize();
    try {
      std::vector<TYPE> copy(src.m_data);  // src may be this array
      if (!Reserve(first + static_cast<INT_PTR>(copy.size()))) return -1;
      for (auto& e : copy) m_data.push_back(std::move(e));
    } catch (...) {
      m_data.resize(static_cast<size_t>(first));
      return -1;
    }
    return first;
  }

  BOOL Copy(const CArray& src) noexcept {
    if (&src == this) return TRUE;
    try {
      std::vector<TYPE> copy(src.m_data);
      m_data.swap(copy);
    } catch (...) {
      return FALSE;
    }
    m_nMaxSize = GetSize();
    return TRUE;
  }

  // Inserts count copies of the element at the index (an index at or beyond
  // the end appends, padding with value-initialised elements).
  BOOL InsertAt(INT_PTR nIndex, ARG_TYPE element, INT_PTR nCount = 1) noexcept {
    if (nIndex < 0 || nCount <= 0) return nCount == 0 && nIndex >= 0;
    try {
      TYPE copy(element);
      const INT_PTR oldSize = GetSize();
      const INT_PTR newSize = std::max(oldSize, nIndex) + nCount;
      if (!Reserve(newSize)) return FALSE;
      if (nIndex >= oldSize) {
        m_data.resize(static_cast<size_t>(nIndex));
        m_data.insert(m_data.end(), static_cast<size_t>(nCount), copy);
      } else {
        m_data.insert(m_data.begin() + nIndex, static_cast<size_t>(nCount), copy);
      }
    } catch (...) {
      return FALSE;
    }
    return TRUE;
  }

  // Removes count elements from the index; out-of-range parts are ignored.
  void RemoveAt(INT_PTR nIndex, INT_PTR nCount = 1) noexcept {
    if (nIndex < 0 || nCount <= 0 || nIndex >= GetSize()) return;
    const INT_PTR end = std::min(GetSize(), nIndex + nCount);
    m_data.erase(m_data.begin() + nIndex, m_data.begin() + end);
  }

 private:
  // Makes room for at least `needed` elements: the allocation the growth
  // rule answers, with storage underneath that at least doubles.
  bool Reserve(INT_PTR needed) noexcept {
    const INT_PTR capacity = m_nMaxSize;
    if (needed <= capacity) return true;
    INT_PTR grow = m_nGrowBy;
    if (grow == 0) grow = std::min<INT_PTR>(1024, std::max<INT_PTR>(4, GetSize() / 8));
    const INT_PTR newMax = std::max(needed, capacity + grow);
    const auto storage = static_cast<INT_PTR>(m_data.capacity());
    if (newMax > storage) {
      try {
        m_data.reserve(static_cast<size_t>(std::max(newMax, storage * 2)));
      } catch (...) {
        return false;
      }
    }
    m_nMaxSize = newMax;
    return true;
  }

  std::vector<TYPE> m_data;
  INT_PTR m_nGrowBy = 0;
  // The allocation by the growth rule (the storage underneath may be larger).
  INT_PTR m_nMaxSize = 0;
};
