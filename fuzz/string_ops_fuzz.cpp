// String operations on any text: searches answer positions that hold what was
// searched for, replacements change the length by what they replaced, and no
// position or count given from outside reaches past the text.
#include "fuzz_text.h"

namespace {

// The text, the searched text and the replacement, cut at the first two
// zero code units.
void Cut(const std::u16string& all, CVOKString& text, CVOKString& needle, CVOKString& replacement) {
  // Cuts at zero units: "ab", 0, "b", 0, "xy" gives text "ab", needle "b" and replacement "xy".
  // Without a zero, substr(0, npos) takes the whole input, and needle and replacement stay as the
  // caller passed them.
  const size_t first = all.find(u'\0');
  const size_t second = first == std::u16string::npos ? first : all.find(u'\0', first + 1);
  text = CString(all.substr(0, first));
  if (first == std::u16string::npos) return;
  // With zeros at 2 and 4 the count is 4 - 2 - 1 = 1. Adjacent zeros give an empty needle, which
  // the caller has to allow for.
  needle = CString(all.substr(first + 1, second == std::u16string::npos ? second : second - first - 1));
  if (second != std::u16string::npos) replacement = CString(all.substr(second + 1));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Two bytes steer the calls, so from size 3 on, size - 2 is at least 1 and cannot wrap.
  if (size < 3) return 0;
  const BOOL ignoreCase = (data[0] & 1) != 0;
  // Read as signed, so positions run from -128 to 127 and also fall before the text or past its
  // end.
  const int start = static_cast<int8_t>(data[1]);
  CVOKString text, needle, replacement;
  Cut(FuzzUtf16(data + 2, size - 2), text, needle, replacement);
  const int length = text.GetLength();

  if (!needle.IsEmpty()) {
    const int found = text.Find(needle, ignoreCase, start);
    if (found >= 0 && !text.Mid(found, needle.GetLength()).IsEqual(needle, ignoreCase)) {
      FuzzFail("the position found does not hold the text searched for", "Find");
    }
    const int last = text.FindLast(needle, length, ignoreCase);
    if (last >= 0 && !text.Mid(last, needle.GetLength()).IsEqual(needle, ignoreCase)) {
      FuzzFail("the last position found does not hold the text searched for", "FindLast");
    }
    // Contains takes no start position, while a positive start can make Find pass over an early
    // match, so the answers are compared only for start <= 0.
    if ((found >= 0 || last >= 0) != (text.Contains(needle, ignoreCase) != FALSE) && start <= 0) {
      FuzzFail("the searches disagree", "Contains");
    }
    text.CountOccurrences(needle, ignoreCase);
    // The end lies between start - 128 and start + 127, so it may come before the start.
    text.CountOccurrencesBetween(needle, ignoreCase, start, start + static_cast<int8_t>(data[0]));
    text.FindMatchingClose(needle, replacement, ignoreCase, start);
    text.ExtractBetween(needle, replacement, ignoreCase, start, (data[0] & 2) != 0);

    CVOKString replaced(text);
    const int count = replaced.Replace(needle, ignoreCase, replacement, FALSE);
    // For "aba" with "a" replaced by "xyz", count is 2 and the length must be 3 + 2 * (3 - 1) = 7.
    if (count < 0 || replaced.GetLength() != length + count * (replacement.GetLength() - needle.GetLength())) {
      FuzzFail("the length after the replacements does not match their count", "Replace");
    }

    CVOKString head, tail;
    text.SplitInTwo(needle, head, tail, start);
    CVOKString split(text);
    split.SplitAt(needle, (data[0] & 4) != 0, start);
    CVOKString splitLast(text);
    splitLast.SplitAtLast(needle, (data[0] & 4) != 0);
  }

  if (text.Left(start).GetLength() > length || text.Right(start).GetLength() > length ||
      text.Mid(start, static_cast<int8_t>(data[0])).GetLength() > length) {
    FuzzFail("an extraction is longer than the text", "Left/Right/Mid");
  }
  // From here on the needle may be empty too.
  text.MatchPattern(needle, replacement.IsEmpty() ? CVOKString(u"*") : replacement, ignoreCase);
  CVOKString edited(text);
  edited.InsertAt(start, needle);
  edited.RemovePrefix(needle);
  edited.RemoveSuffix(replacement);
  edited.RemoveTrailingBackslash();
  edited.AddTrailingBackslash();
  edited.PadToWidth(needle, start, (data[0] & 8) != 0);
  // The remainder keeps the sign of start, so the count stays within -7 to 7 and the result cannot
  // grow large.
  text.Repeat(start % 8);
  return 0;
}
