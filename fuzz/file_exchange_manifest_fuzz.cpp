// Reading the manifest of a file exchange, over any bytes (as UTF-16 text).
// A text that reads writes back to a text that reads to the same entries;
// a refused text leaves the manifest empty; every path read stays inside
// the folder it is joined to.

#include <cstdint>
#include <cstdlib>

#include "fuzz_text.h"
#include "infoblock/block/infoblock.h"
#include "service/communications/file_exchange.h"
#include "infoblock/block/infoblock_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::u16string text = FuzzUtf16(data, size);
  CVOKFileExchangeManifest manifest;
  manifest.Add(4, u"before.txt", nullptr, 0);
  if (!manifest.LoadFromText(text)) {
    if (manifest.GetCount() != 0) FuzzFail("a refused text left entries", "CVOKFileExchangeManifest");
    return 0;
  }
  if (manifest.GetCount() > CVOKFileExchangeManifest::kMaxEntries) {
    FuzzFail("more entries than the bound", "CVOKFileExchangeManifest");
  }
  const std::u16string saved = manifest.SaveToText();
  CVOKFileExchangeManifest again;
  if (!again.LoadFromText(saved) || again.SaveToText() != saved) {
    FuzzFail("the text form does not read back", "CVOKFileExchangeManifest");
  }
  // Every listed path joins below a folder.
  size_t start = 0;
  while (start < saved.size()) {
    const size_t end = saved.find(u'\n', start);
    const std::u16string line = saved.substr(start, end - start);
    start = end + 1;
    const size_t first = line.find(u'|');
    const size_t last = line.rfind(u'|');
    CString joined;
    if (!VOKAppendRelativePath(CString(u"C:\\root\\"), CString(line.substr(first + 1, last - first - 1)), joined) ||
        joined.Left(8).CompareNoCase(u"C:\\root\\") != 0) {
      FuzzFail("a listed path leaves its folder", "CVOKFileExchangeManifest");
    }
  }
  return 0;
}
