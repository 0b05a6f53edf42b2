// The sender key of a request (a part of the request file's name, from
// outside) judged against the master this machine names: a key is only
// obeyed when it is the master itself or begins with a class ID and then
// names a computer of the suite (this one, SS01 or a local name, or MAIL01, both installed
// by that master) followed by an account; never with a character no file
// name holds. The same key is judged the same twice, and a scheduler's key
// on MAIL01 made from the input's tail is obeyed, on MAIL02 (installed by
// another master) refused.
#include <filesystem>
#include <string>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "fuzz_text.h"
#include "infoblock/block/infoblock_config.h"
#include "infoblock/classes.h"
#include "mapi/classes.h"
#include "mapiactions/classes.h"
#include "platform/win32/paths.h"
#include "platform/winreg/machine_db.h"
#include "product/classes.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "service/communications/communications_peers.h"
#include "service/install/master_name.h"
#include "system/classes.h"

namespace {

const std::u16string kMaster = u"23000110MAIL01steward";

struct Setup {
  Setup() {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,      &SystemClassRecords,
        &EngineClassRecords,    &ServiceClassRecords,     &DirectoryClassRecords,
        &MapiClassRecords,      &MapiActionsClassRecords, &ProductClassRecords};
    RegisterAllClasses(kLibraries);
    InitProductLibrary();
    platform::SetLocalComputerName(u"SS01");
    VOKCommunicationsMasterSetOnMachine(root.Path(), CString(kMaster));
    Server(u"MAIL01", kMaster);
    Server(u"MAIL02", u"23000110MAIL09steward");
  }
  void Server(const char16_t* name, const std::u16string& master) {
    const std::string folder = root.Path() + "/servers/" + CString(name).ToUtf8();
    std::filesystem::create_directories(folder);
    VOKCommunicationsMasterSetOnMachine(folder, CString(master));
    platform::AddKnownComputer(name, folder);
  }
  platform::ScopedMachineRoot root;
};

bool StartsNoCase(std::u16string_view text, std::u16string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    char16_t a = text[i];
    char16_t b = prefix[i];
    if (a >= u'a' && a <= u'z') a = static_cast<char16_t>(a - 32);
    if (b >= u'a' && b <= u'z') b = static_cast<char16_t>(b - 32);
    if (a != b) return false;
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Setup setup;
  if (size > 256) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const CString key = CString::FromUtf8(bytes);
  const std::u16string text(key.view());
  const BOOL obeyed = VOKCommunicationsRegisteredWithMaster(key);
  if (VOKCommunicationsRegisteredWithMaster(key) != obeyed) FuzzFail("judged twice differently", "sender key");
  if (obeyed && text != kMaster) {
    if (VOKFileNameHasInvalidChars(text)) FuzzFail("a key no file name holds is obeyed", "sender key");
    size_t digits = 0;
    while (digits < text.size() && text[digits] >= u'0' && text[digits] <= u'9') ++digits;
    if (digits == 0) FuzzFail("a key without a class is obeyed", "sender key");
    const std::u16string_view rest = std::u16string_view(text).substr(digits);
    bool known = false;
    static const std::u16string host = platform::LocalHostName();
    for (std::u16string_view name :
         {std::u16string_view(u"SS01"), std::u16string_view(u"MAIL01"), std::u16string_view(u"localhost"),
          std::u16string_view(u"."), std::u16string_view(host)}) {
      known = known || (!name.empty() && StartsNoCase(rest, name) && rest.size() > name.size());
    }
    if (!known) FuzzFail("a key of no computer of the master's suite is obeyed", "sender key");
  }
  // A scheduler on MAIL01 with an account made of the input's letters is
  // obeyed; on MAIL02, installed by another master, it is refused.
  std::u16string account;
  for (char ch : bytes) {
    if ((ch >= 'a' && ch <= 'z') || (ch >= '0' && ch <= '9')) account.push_back(static_cast<char16_t>(ch));
  }
  if (!account.empty()) {
    if (!VOKCommunicationsRegisteredWithMaster(CString(u"23000029MAIL01" + account))) {
      FuzzFail("a registered scheduler is refused", "sender key");
    }
    if (VOKCommunicationsRegisteredWithMaster(CString(u"23000029MAIL02" + account))) {
      FuzzFail("another master's scheduler is obeyed", "sender key");
    }
  }
  return 0;
}
