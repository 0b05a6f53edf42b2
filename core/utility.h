// Small helpers used throughout the core library.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/hex.h"

// TRUE when the pointer is not null. Every operation tests object pointers
// with it before use.
inline BOOL IsValidPointer(const void* p) { return p != nullptr ? TRUE : FALSE; }

// A check point placed around conditions and at operations that should not
// be reached: it has no effect and returns its argument unchanged, so a test
// of its result is a test of the value itself.
template <class T>
constexpr T VerifyCondition(T value) {
  return value;
}

// '0'..'9' for 0..9, 'A'..'F' for 10..15, the character 0 for anything else.
constexpr char16_t HexDigitChar(unsigned value) { return static_cast<char16_t>(platform::HexDigit(value)); }

// '1'..'9' give 1..9, 'A'..'F' and 'a'..'f' give 10..15; every other
// character (including '0') gives 0.
constexpr unsigned HexDigitValue(char16_t ch) {
  const int value = platform::HexDigitValue(ch);
  return value < 0 ? 0u : static_cast<unsigned>(value);
}

// A zero-filled block of `bytes` bytes from the COM task allocator; null when
// the allocation fails. Free it with FreeCoTaskMem.
LPVOID AllocateCoTaskMem(SIZE_T bytes);
// Frees a block from AllocateCoTaskMem; null is ignored. Answers the pointer.
LPVOID FreeCoTaskMem(LPVOID block);

// A number from 0 to n inclusive: a draw from 0..32767 scaled to the range.
// Each thread has its own generator, seeded from the system's random source
// and the thread's ID, so threads started together draw different sequences.
DWORD GetRandomNumber(DWORD n);
// A number from 0 to 99,999,999: GetRandomNumber(9999) x 10000 +
// GetRandomNumber(9999), the first draw giving the high four digits.
DWORD GenerateRandomNumber();
