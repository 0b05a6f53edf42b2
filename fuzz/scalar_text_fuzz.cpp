// The persisted texts of scalar values and the number texts they are made of:
// every text a value reads leaves a value whose written text reads back as
// the same value, and a number written in a base reads back as itself.
#include <cstring>

#include "core/binary/rect.h"
#include "core/binary/variant.h"
#include "core/numbers.h"
#include "core/strings/ascii.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/values.h"
#include "fuzz_text.h"

namespace {

void CheckNumberTexts(const uint8_t* data, size_t size) {
  if (size < 5) return;
  DWORD value;
  std::memcpy(&value, data + 1, sizeof value);
  const UINT base = 2 + data[0] % 15;
  CVOKString text;
  if (NumberToText(value, 0, base, text) && StringToNumber(text.GetString(), base) != value) {
    FuzzFail("a number written in a base reads back as another", "NumberToText");
  }
  CVOKString padded;
  if (NumberToText(value, 14, base, padded) && StringToNumber(padded.GetString(), base) != value) {
    FuzzFail("a padded number reads back as another", "NumberToText");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(mBOOL),
      RUNTIME_CLASS(mBYTE),
      RUNTIME_CLASS(mINT),
      RUNTIME_CLASS(mLONG),
      RUNTIME_CLASS(mUINT),
      RUNTIME_CLASS(mULONG),
      RUNTIME_CLASS(mDWORD),
      RUNTIME_CLASS(mDWORDID),
      RUNTIME_CLASS(mLCID),
      RUNTIME_CLASS(mDWORD64),
      RUNTIME_CLASS(mSIZE),
      RUNTIME_CLASS(mFLOAT),
      RUNTIME_CLASS(mCURRENCY),
      RUNTIME_CLASS(mDOUBLE),
      RUNTIME_CLASS(mVERSION),
      RUNTIME_CLASS(mHRESULT),
      RUNTIME_CLASS(mCOLOURREF),
      RUNTIME_CLASS(CVOKString),
      RUNTIME_CLASS(CVOKStringASCII),
      RUNTIME_CLASS(CVOKStringUnicodeOrASCII),
      RUNTIME_CLASS(CVOKRect),
      RUNTIME_CLASS(CVOKVariant),
  };
  CheckNumberTexts(data, size);
  FuzzTextForms(kClasses, data, size);
  return 0;
}
