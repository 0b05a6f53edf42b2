// Case folding for searches that ignore case the way a locale does: every
// letter of every script, full foldings ("Straße" and "STRASSE" fold alike,
// final sigma as sigma), and the dotted and dotless i of the Turkic locales.
#include "platform/nls/case_fold.h"

#include <unicode/uchar.h>
#include <unicode/utypes.h>

#include <cstdint>
#include <unicode/ustring.h>

#include "platform/nls/locale.h"

namespace {

constexpr WORD kLangTurkish = 0x1F;
constexpr WORD kLangAzeri = 0x2C;

}  // namespace

std::u16string FoldCaseForLocale(LCID locale, std::u16string_view text) {
  if (text.empty()) return std::u16string();
  if (text.size() > static_cast<size_t>(INT32_MAX / 3 - 1)) return std::u16string(text);
  if (locale == 0) locale = GetUserDefaultLCID();
  const WORD language = static_cast<WORD>(locale & 0x3FF);
  const uint32_t options =
      language == kLangTurkish || language == kLangAzeri ? U_FOLD_CASE_EXCLUDE_SPECIAL_I : U_FOLD_CASE_DEFAULT;
  // Full folding grows a text at most threefold.
  std::u16string folded(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length =
      u_strFoldCase(reinterpret_cast<UChar*>(folded.data()), static_cast<int32_t>(folded.size()),
                    reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()), options, &status);
  if (U_FAILURE(status) || length < 0) return std::u16string(text);
  folded.resize(static_cast<size_t>(length));
  return folded;
}
