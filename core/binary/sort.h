// Sort order of value lists and the partition sorts of parallel arrays.
//
// Every sort here is the same partition sort: a pivot, keys and their
// parallel 32-bit values (the order entries) moved together, the part before
// the pivot and the part after it sorted the same way. Only the comparison
// differs by kind. The sorts are not stable. The smaller part is sorted by a
// nested call and the larger one by the loop, so the nesting stays within
// log2 of the count, and the pivot is the middle entry of each range, so
// ascending and descending input sort in n log n steps; keys equal to the
// pivot are spread over both parts, so runs of equal keys do too.
#pragma once

#include "platform/afx/afx.h"

class CVOKObject;
struct VOKDateValue;

// The ascending order of a list of values of one kind: order[i] is the index
// of the value that belongs at position i. Sortable kinds, tested in this
// order on the first value: mSIZE (unsigned 64-bit), CVOKString and its
// kinds (collation of the application's locale, or code units), CVOKTime
// (day number and status) and mDWORD and its kinds (unsigned 32-bit). An
// empty list gives TRUE with an empty order; a missing first value, a kind
// not named above, or any later value that is missing or not of the first
// value's kind gives FALSE with an empty order.
BOOL SortOrder(const CArray<CVOKObject*>& values, CArray<INT>& order);

// The sorts by kind; first and last are inclusive indexes. The count forms do
// nothing for a count below 1 or a missing array.
void SortKeys64(ULONGLONG* keys, INT* order, int first, int last);
void SortKeysDWORD(int count, DWORD* keys, INT* order);
// Less and greater hold only between two times of status 0 (by their day
// numbers on the linear day line); equal holds for equal statuses that are
// both 0 with equal day numbers or both null.
void SortTimes(VOKDateValue* elements, INT* order, int first, int last);
// SortByText over the whole list with the application's collation.
void SortStrings(int count, LPCWSTR* texts, INT* order);

// Ascending by text: with collate, by the collation of the application's
// locale (CompareStringsForLocaleName with the application's collation
// locale name); without, or without an application or a name, by UTF-16
// code units. Null texts count as empty.
void SortByText(LPCWSTR* keys, INT* values, int first, int last, BOOL collate);
// Ascending by unsigned 32-bit key.
void SortByNumber(DWORD* keys, INT* values, int first, int last);
