// GUID, SID and byte-block texts: every text a value reads leaves a value whose
// written text reads back as the same value, and hexadecimal texts of bytes
// read back as the bytes written.
#include <cstring>
#include <vector>

#include "core/binary/binary.h"
#include "core/binary/binary_set.h"
#include "core/binary/guid.h"
#include "core/numbers.h"
#include "core/strings/utf8.h"
#include "fuzz_text.h"

namespace {

void CheckHexTexts(const uint8_t* data, size_t size) {
  const CVOKString hex = BytesToHexText(data, size);
  std::vector<BYTE> bytes;
  ReadHexBytesLeniently(hex.GetCString().view(), bytes);
  if (bytes.size() != size || (size != 0 && std::memcmp(bytes.data(), data, size) != 0)) {
    FuzzFail("a byte block's hexadecimal text reads back as other bytes", "BytesToHexText");
  }
  if (size != 0) {
    std::vector<BYTE> exact(size);
    if (!HexTextToBytes(hex.GetCString(), exact.data(), size) || std::memcmp(exact.data(), data, size) != 0) {
      FuzzFail("a byte block's hexadecimal text does not read back exactly", "HexTextToBytes");
    }
  }
  if (size >= 8) {
    ULONGLONG value;
    std::memcpy(&value, data, sizeof value);
    ULONGLONG back = 0;
    if (!HexTextToQuadWord(QuadWordToHexText(value), back) || back != value) {
      FuzzFail("a 64-bit value's hexadecimal text reads back as another", "QuadWordToHexText");
    }
  }
  // Whatever the text, the lenient reader's bytes are written and read back.
  const std::u16string text = FuzzUtf16(data, size);
  ReadHexBytesLeniently(text, bytes);
  std::vector<BYTE> again;
  ReadHexBytesLeniently(BytesToHexText(bytes.data(), bytes.size()).GetCString().view(), again);
  if (again != bytes) FuzzFail("leniently read bytes do not read back", "ReadHexBytesLeniently");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const CRuntimeClass* const kClasses[] = {
      RUNTIME_CLASS(CVOKGUID),      RUNTIME_CLASS(CVOKSID),           RUNTIME_CLASS(CVOKBinary),
      RUNTIME_CLASS(CVOKBinarySet), RUNTIME_CLASS(CVOKGUIDBinarySet), RUNTIME_CLASS(CVOKStringUTF8),
  };
  CheckHexTexts(data, size);
  FuzzTextForms(kClasses, data, size);
  return 0;
}
