// The reading of configuration file names found in a folder (names come from
// the disk): for three kinds of block (no items after the ConfigID, a key,
// a time then a key) a name is taken, passed over or refused, never a crash.
// A name taken begins with the prefix, carries a ConfigID that is not 0 in
// its characters 9 to 16, and its item texts with the head and extension
// make up the whole name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "core/time/time.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/classes.h"
#include "infoblock/storage/config_scan_internal.h"

namespace {

struct Prototypes {
  Prototypes() {
    InitInfoBlockLibrary();
    keyed.SetUniqueKeyDataItem(&key, CVOKInfoBlock::kItemSaved);
    CVOKArrayString keyOnly;
    keyOnly.Add(u"UniqueKey");
    keyed.AddDataItemCopy(&keyOnly, u"ConfigFilenameAddDataItems", CVOKInfoBlock::kItemNotSaved);
    timed.AddDataItem(&when, u"When", CVOKInfoBlock::kItemSaved);
    timed.SetUniqueKeyDataItem(&timedKey, CVOKInfoBlock::kItemSaved);
    CVOKArrayString both;
    both.Add(u"When");
    both.Add(u"UniqueKey");
    timed.AddDataItemCopy(&both, u"ConfigFilenameAddDataItems", CVOKInfoBlock::kItemNotSaved);
  }
  CVOKInfoBlock plain{13000123};
  CVOKInfoBlock keyed{13000123};
  CVOKString key;
  CVOKInfoBlock timed{13000123};
  CVOKTime when;
  CVOKString timedKey;
};

void Check(CVOKInfoBlock& prototype, const CString& prefix, const std::u16string& name) {
  CVOKConfigFileNames reader;
  if (!reader.Prepare(prototype, prefix)) std::abort();
  DWORD configId = 0;
  std::vector<CString> texts;
  if (reader.Read(name, configId, texts) != CVOKConfigFileNames::kTaken) return;
  if (configId == 0 || name.size() < 16 + 4) std::abort();
  // The prefix (digits here) begins the name.
  if (name.compare(0, prefix.view().size(), prefix.view()) != 0) std::abort();
  DWORD digits = 0;
  for (size_t i = 8; i < 16; ++i) digits = digits * 10 + static_cast<DWORD>(name[i] - u'0');
  if (digits != configId) std::abort();
  if (!reader.HasAddItems()) return;
  if (static_cast<INT>(texts.size()) != reader.AddItems().GetCount()) std::abort();
  size_t length = 16 + 4;  // the head and ".dat"
  for (const CString& text : texts) length += static_cast<size_t>(text.GetLength());
  if (length != name.size()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Prototypes* prototypes = new Prototypes;
  const CString text = CString::FromUtf8(std::string(reinterpret_cast<const char*>(data), size));
  const std::u16string name(text.view());
  Check(prototypes->plain, CString(u"13000123"), name);
  Check(prototypes->keyed, CString(u"13000123"), name);
  Check(prototypes->timed, CString(u"13000123"), name);
  // A prefix of class and group.
  Check(prototypes->keyed, CString(u"1300012300000042"), name);
  return 0;
}
