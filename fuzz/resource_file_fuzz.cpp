// The resource-file reader over arbitrary bytes: the bytes are the bundle
// "Resources.dat" and, read as lines, the numbered texts. Never a crash; each
// numbered text read back is the text of the first line of its ID; every
// file of the bundle reads back as stored, and the bundle stored scrambled
// reads back the same as the plain one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "platform/win32/paths.h"
#include "platform/win32/utf8.h"
#include "config/files/file_blocks.h"
#include "config/filesystem/file_system.h"
#include "system/resources/resources.h"
#include "config/files/text_scramble.h"
#include "testsupport/process_system.h"

namespace {

struct Machine {
  Machine() { std::filesystem::create_directories(platform_test::ProcessDriveCWithSystem() + "/App/Resources"); }
};

// The bundle's text stored in the other form (scrambled for plain bytes,
// plain UTF-8 for scrambled bytes) loads into the same files.
void CheckScrambledBundle(const std::string& driveC, const std::string& bytes) {
  // A stored bundle shorter than a scrambled signature reads as empty, whatever
  // it holds, while its scrambled form is longer and reads: no pair to compare.
  if (bytes.size() < 5) return;
  CVOKBinary stored;
  stored.SetData(reinterpret_cast<const BYTE*>(bytes.data()), static_cast<INT_PTR>(bytes.size()));
  const bool scrambled = IsScrambledSignature(stored) != FALSE;
  CVOKString plain;
  CVOKBinary other;
  if (scrambled) {
    std::string utf8;
    if (!DescrambleText(stored, plain) || !platform::EncodeUtf8(plain.GetCString().str(), utf8, true)) return;
    utf8.insert(0, "\xEF\xBB\xBF");
    other.SetData(reinterpret_cast<const BYTE*>(utf8.data()), static_cast<INT_PTR>(utf8.size()));
  } else {
    CVOKFileSystem fs;
    CZIBVOKFile file;
    file.SetFullPath(CString(u"C:\\App\\Resources.dat"));
    if (!fs.FileReadText(&file, plain) || !ScrambleText(plain, other)) return;
  }
  CZIBVOKResources before;
  before.SetAppFolder(CString(u"C:\\App"));
  const BOOL loaded = before.LoadResourcesDat();
  std::ofstream(driveC + "/App/Resources.dat", std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(other.GetData()), static_cast<std::streamsize>(other.GetSize()));
  CZIBVOKResources after;
  after.SetAppFolder(CString(u"C:\\App"));
  if (after.LoadResourcesDat() != loaded) std::abort();
  if (!loaded) return;
  CString text = plain.GetCString();
  text.Remove(u'\r');
  size_t start = 0;
  const std::u16string all = text.str();
  // Every name line of the bundle reads the same text from both.
  for (bool isName = true; start <= all.size(); isName = !isName) {
    size_t end = all.find(u'\n', start);
    if (end == std::u16string::npos) end = all.size();
    if (isName && end > start) {
      const CString name(all.substr(start, end - start));
      CVOKString one;
      CVOKString two;
      const BOOL first = before.GetResourceFileText(name, one);
      if (first != after.GetResourceFileText(name, two) || one.GetCString() != two.GetCString()) std::abort();
    }
    start = end + 1;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const Machine machine;
  if (size > 8192) return 0;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::ofstream(platform_test::ProcessDriveC() + "/App/Resources.dat", std::ios::binary | std::ios::trunc) << bytes;

  // The numbered texts: each line read as Latin-1.
  CVOKArrayString lines;
  std::u16string line;
  for (const char c : bytes) {
    if (c == '\n') {
      lines.Add(CString(line));
      line.clear();
    } else {
      line += static_cast<char16_t>(static_cast<unsigned char>(c));
    }
  }
  lines.Add(CString(line));
  CZIBVOKResources resources;
  resources.SetAppFolder(CString(u"C:\\App"));
  resources.SetResourceLines(lines);
  std::map<DWORD, std::u16string> first;
  for (INT i = 0; i < lines.GetCount(); ++i) {
    const std::u16string_view text = lines.GetAtPtr(i)->GetCString().view();
    if (text.size() < 8) continue;
    DWORD id = 0;
    bool digits = true;
    for (size_t k = 0; k < 8; ++k) {
      if (text[k] < u'0' || text[k] > u'9') digits = false;
      id = id * 10 + static_cast<DWORD>(text[k] - u'0');
    }
    if (digits && id != 0)
      first.emplace(id, std::u16string(text.size() > 11 ? text.substr(11) : std::u16string_view()));
  }
  for (const auto& [id, text] : first) {
    CVOKString found;
    if (!resources.FindResourceLine(id, found) || found.GetCString().str() != text) std::abort();
  }

  // The bundle: every name of its lines reads back. Its lines are the text
  // as the file layer decodes it (plain or scrambled; UTF-8, or UTF-16 with
  // or without a mark), not the bytes.
  if (resources.LoadResourcesDat()) {
    CVOKFileSystem fs;
    CZIBVOKFile file;
    file.SetFullPath(CString(u"C:\\App\\Resources.dat"));
    CVOKArrayString bundle;
    if (!fs.FileReadLinesScrambled(&file, bundle)) std::abort();
    // A line feed that ends the bytes starts no line of the bundle.
    if (bundle.GetCount() > 0 && bundle.GetLast().GetCString().IsEmpty()) bundle.RemoveAt(bundle.GetCount() - 1);
    CVOKString text;
    for (INT i = 0; i + 1 < bundle.GetCount(); i += 2) {
      const CString name = bundle.GetAt(i).GetCString();
      if (!resources.GetResourceFileText(name, text)) std::abort();
    }
  }
  CheckScrambledBundle(platform_test::ProcessDriveC(), bytes);
  return 0;
}
