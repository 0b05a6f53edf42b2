// The file name a saved message gets from its subject (mail data) and its
// date texts: whatever they hold, the name is one name inside its folder
// (the checked join takes it), ends in ".rtf", holds no control character
// and no character a file name may not hold, keeps within its byte limit,
// and, without dates, is no longer than the cut asks.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_text.h"
#include "infoblock/block/infoblock.h"
#include "mapiactions/messages/message_save.h"
#include "infoblock/block/infoblock_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte chooses the cut of the subject and where the dates begin.
  const int limit = (data[0] & 0x80) != 0 ? (data[0] & 0x3F) : -1;
  const std::u16string text = FuzzUtf16(data + 1, size - 1);
  const size_t split = text.find(u'\x1E');
  const CString subject(split == std::u16string::npos ? text : text.substr(0, split));
  const CString dates(split == std::u16string::npos ? std::u16string() : text.substr(split + 1));

  const CString name = MapiMessageFileName(subject, limit, dates);
  const std::u16string_view view = name.view();
  if (view.size() < 4 || view.substr(view.size() - 4) != std::u16string_view(u".rtf"))
    FuzzFail("no .rtf", "MapiMessageFileName");
  if (name.ToUtf8().size() > CZAVOKMapiMessageSaveFilenameGet::kMaxNameBytes) {
    FuzzFail("too long", "MapiMessageFileName");
  }
  for (const char16_t ch : view) {
    if (ch < 0x20 || ch == 0x7F) FuzzFail("control character", "MapiMessageFileName");
  }
  if (VOKFileNameHasInvalidChars(view)) FuzzFail("invalid character", "MapiMessageFileName");
  const CString folder(u"C:\\Saved\\Inbox\\");
  CString joined;
  if (!VOKAppendRelativePath(folder, name, joined)) FuzzFail("refused by the join", "MapiMessageFileName");
  if (joined.Left(folder.GetLength()) != folder || joined.Mid(folder.GetLength()).Find(u'\\') >= 0) {
    FuzzFail("leaves the folder", "MapiMessageFileName");
  }
  // With a cut, the subject's part is no longer than the cut.
  if (limit >= 0 && dates.IsEmpty() && name.GetLength() - 4 > limit + 1) FuzzFail("not cut", "MapiMessageFileName");
  return 0;
}
