// The file name a saved attachment gets from the name the mail gives it:
// whatever the name holds, the result is empty or one name that stays in its
// folder (no separator, no control character, not made of dots only, no
// character a file name may not hold, no old device name, within the length
// limit), and making it safe again changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_text.h"
#include "infoblock/block/infoblock.h"
#include "mapiactions/attachments/attachment_save.h"
#include "infoblock/block/infoblock_config.h"

namespace {

size_t Utf8Bytes(const std::u16string& text) { return CString(text.c_str()).ToUtf8().size(); }

bool IsDevice(const std::u16string& name) {
  std::u16string base = name.substr(0, name.find(u'.'));
  while (!base.empty() && (base.back() == u' ' || base.back() == u'.')) base.pop_back();
  for (char16_t& ch : base) {
    if (ch >= u'a' && ch <= u'z') ch = static_cast<char16_t>(ch - u'a' + u'A');
  }
  if (base == u"CON" || base == u"PRN" || base == u"AUX" || base == u"NUL" || base == u"CONIN$" || base == u"CONOUT$") {
    return true;
  }
  return base.size() == 4 && (base.compare(0, 3, u"COM") == 0 || base.compare(0, 3, u"LPT") == 0) && base[3] >= u'0' &&
         base[3] <= u'9';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string input = FuzzUtf16(data, size);
  const std::u16string safe(VOKAttachmentFileNameMakeSafe(CString(input)).view());
  if (safe.empty()) return 0;
  if (safe.find_first_not_of(u'.') == std::u16string::npos) FuzzFail("a name of dots only", "file name");
  for (const char16_t ch : safe) {
    if (ch < 0x20 || ch == 0x7F) FuzzFail("a control character", "file name");
  }
  if (VOKFileNameHasInvalidChars(safe)) FuzzFail("a character a file name may not hold", "file name");
  if (IsDevice(safe)) FuzzFail("a device name", "file name");
  if (Utf8Bytes(safe) > static_cast<size_t>(VOK_ATTACHMENT_FILE_NAME_MAX_BYTES)) FuzzFail("too long", "file name");
  // The name joins below a folder as one name.
  CString joined;
  if (!VOKAppendRelativePath(CString(u"Z:\\saved\\"), CString(safe), joined))
    FuzzFail("refused by the join", "file name");
  if (std::u16string(joined.view()) != u"Z:\\saved\\" + safe) FuzzFail("not one name below the folder", "file name");
  // Safe names stay as they are.
  if (std::u16string(VOKAttachmentFileNameMakeSafe(CString(safe)).view()) != safe) FuzzFail("not stable", "file name");
  return 0;
}
