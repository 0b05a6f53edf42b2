// Random texts of digits and of hexadecimal digits for the members that need
// them (generated names and numbers), drawn from the platform's strong random
// source in groups of eight or sixteen digits and cut to the length asked.
// Nothing here is seeded or repeatable.
#include "core/numbers.h"
#include "infoblock/block/members.h"
#include "platform/win32/random.h"

namespace {

DWORD Draw(DWORD bound) { return platform::StrongRandom(bound); }

// The groups a count starts: (count - 1) / size + 1, none for 0 or less.
int GroupsFor(int count, int size) { return count <= 0 ? 0 : (count - 1) / size + 1; }

CVOKString Cut(const CString& text, int count) {
  CVOKString out(text);
  return out.Left(count);
}

}  // namespace

CVOKString GenerateRandomDigits(int count) {
  CString text;
  for (int group = GroupsFor(count, 8); group > 0; --group) {
    const DWORD high = Draw(9999);
    const DWORD low = Draw(9999);
    text += FormatUnsignedDecimal(high * 10000 + low, 8).GetCString();
  }
  return Cut(text, count);
}

CVOKString GenerateRandomHex(int count) {
  CString text;
  for (int group = GroupsFor(count, 16); group > 0; --group) {
    CVOKString digits;
    NumberToText(Draw(0xFFFFFFFFu), 16, 16, digits);
    text += digits.GetCString();
  }
  return Cut(text, count);
}
