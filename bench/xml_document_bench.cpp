// Configuration documents of a 5,000-block tree: building the document,
// saving it to its file, loading it back into a fresh tree, and parsing the
// same bytes into elements; libxml2 reading the same bytes into its own tree
// is the reference, measured in the same run.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "config/classes.h"
#include "config/xml/block_xml.h"
#include "config/xml/xml_document.h"
#include "core/seams.h"
#include "core/strings/array_string.h"
#include "core/strings/text_bytes.h"
#include "core/time/time.h"
#include "core/values.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "config/filesystem/file_system.h"

namespace {

// Builds one tree of configuration blocks and times the steps between that tree and its XML file.
// World() creates the shared BenchWorld on first use; its constructor installs the class registry,
// fills the tree, saves it and reads the file's bytes back. The benchmarks then start from the
// tree, the file or those bytes, so the results describe the same content. BM_SaveFile rewrites
// the file that BM_LoadFile and BM_Libxml2ReadFile read.
constexpr DWORD kBenchBlockID = 13099301;
constexpr int kGroups = 50;
constexpr int kPerGroup = 99;  // 50 groups of 99 and the groups themselves: 5,000 blocks with the root
constexpr char16_t kPath[] = u"C:\\Config\\1309930100000001.dat";

class CBenchConfigBlock : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CBenchConfigBlock)

 public:
  // Registers the members by address as named, saved items, so they must live as long as the
  // block. Naming its own class for sub-blocks lets one class serve as root, group and leaf.
  CBenchConfigBlock() : CVOKInfoBlock(kBenchBlockID) {
    SetEnabledDataItem(&m_enabled, kItemSaved);
    AddDataItem(&m_displayName, u"DisplayName", kItemSaved);
    AddDataItem(&m_description, u"Description", kItemSaved);
    AddDataItem(&m_limit, u"Limit", kItemSaved);
    AddDataItem(&m_when, u"When", kItemSaved);
    AddDataItem(&m_folders, u"Folders", kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CBenchConfigBlock), 1);
  }
  mBOOL m_enabled{TRUE};
  CVOKString m_displayName;
  CVOKString m_description;
  mDWORD m_limit;
  CVOKTime m_when;
  CVOKArrayString m_folders;
};

IMPLEMENT_DYNCREATE(CBenchConfigBlock, CVOKInfoBlock)

class CBenchRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == kBenchBlockID ? RUNTIME_CLASS(CBenchConfigBlock) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass* runtimeClass) const override {
    return runtimeClass == RUNTIME_CLASS(CBenchConfigBlock) ? kBenchBlockID : 0;
  }
};

// Named blocks keep the document well-formed XML, so libxml2 reads it too.
void FillBlock(CBenchConfigBlock& block, int number) {
  const std::u16string digits(CString::FromUtf8(std::to_string(number)).view());
  if (number > 0) block.SetName(CString(u"Block" + digits));
  block.m_displayName = CString(u"Policy block " + digits);
  block.m_description = CString(u"Moves attachments older than ninety days to the single share " + digits);
  block.m_limit.SetValue(static_cast<DWORD>(number) * 7u);
  // The remainders keep each part in range, and a day of at most 28 exists in every month. Block
  // 100 gets month 1 + 4, day 1 + 16, hour 4 and minute 40: 17 May 2024, 04:40.
  block.m_when.SetDateTime(2024, 1 + number % 12, 1 + number % 28, number % 24, number % 60, 0);
  block.m_folders.Add(u"Inbox");
  block.m_folders.Add(u"Sent Items");
}

// The environment of one run: a machine root with a C: drive, the library
// start-up, and the tree.
struct BenchWorld {
  BenchWorld() {
    SetClassRegistry(&registry);
    InitInfoBlockLibrary();
    InitSystemLibrary();
    std::filesystem::create_directories(root.Path() + "/drive_c/Config");
    tree.SetName(u"Policies");
    tree.SetConfigID(1);
    FillBlock(tree, 0);
    // Runs on through groups and leaves: group 0 is number 1 with leaves 2 to 100, group 1 is 101,
    // and the last leaf is 5,000.
    int number = 1;
    for (int g = 0; g < kGroups; ++g) {
      auto* group = static_cast<CBenchConfigBlock*>(tree.CreateSubBlock(nullptr, 1, CString(), -1));
      FillBlock(*group, number++);
      for (int c = 0; c < kPerGroup; ++c) {
        auto* child = static_cast<CBenchConfigBlock*>(group->CreateSubBlock(nullptr, 1, CString(), -1));
        FillBlock(*child, number++);
      }
    }
    CVOKFileSystem files;
    files.SaveBlockFile(kPath, &tree);
    std::string linux;
    platform::MapPath(kPath, linux);
    std::ifstream in(linux, std::ios::binary);
    // Taken from the file rather than from a document in memory, so the parsers get exactly what
    // SaveBlockFile wrote.
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    linuxPath = linux;
  }
  // Members are built in this order and destroyed in reverse, so the registry and the machine root
  // outlive the tree.
  CBenchRegistry registry;
  platform::ScopedMachineRoot root;
  CBenchConfigBlock tree;
  std::string bytes;
  std::string linuxPath;
};

// The benchmarks call this before their timing loop, so the set-up done by the first call is not
// measured.
BenchWorld& World() {
  static BenchWorld world;
  return world;
}

void BM_BuildDocument(benchmark::State& state) {
  BenchWorld& world = World();
  for (auto _ : state) {
    CVOKErrors errors;
    CVOKXMLDocument document;
    VOKWriteBlockXML(errors, &world.tree, TRUE, FALSE, document, 0, nullptr);
    std::string utf8 = document.GetText().ToUtf8();
    benchmark::DoNotOptimize(utf8.data());
  }
  // The size of the saved file, not of the text built in the loop.
  state.counters["bytes"] = static_cast<double>(world.bytes.size());
}

void BM_SaveFile(benchmark::State& state) {
  BenchWorld& world = World();
  for (auto _ : state) {
    CVOKFileSystem files;
    benchmark::DoNotOptimize(files.SaveBlockFile(kPath, &world.tree));
  }
}

void BM_LoadFile(benchmark::State& state) {
  // Called only for its side effect: the file and the class registry must exist before the first
  // load.
  World();
  for (auto _ : state) {
    CBenchConfigBlock fresh;
    CVOKFileSystem files;
    benchmark::DoNotOptimize(files.LoadBlockFile(kPath, &fresh));
    if (fresh.GetSubBlockCount() != kGroups) state.SkipWithError("the tree did not load");
  }
  // 1 + 50 * (1 + 99) = 5,001: the root, 50 groups and 4,950 leaves.
  state.counters["blocks"] = 1 + kGroups * (1 + kPerGroup);
}

void BM_ParseElements(benchmark::State& state) {
  BenchWorld& world = World();
  for (auto _ : state) {
    CString text;
    VOKDecodeTextBytes(reinterpret_cast<const BYTE*>(world.bytes.data()), world.bytes.size(), text);
    // The lines are views into text, so text has to stay alive and unchanged until the parse is
    // done.
    std::vector<std::u16string_view> lines;
    SplitLinesView(text.view(), lines);
    CVOKXMLDocument document;
    CVOKXMLItems elements;
    benchmark::DoNotOptimize(ConfigFileParse(document, lines, elements));
  }
}

void BM_Libxml2ReadMemory(benchmark::State& state) {
  BenchWorld& world = World();
  for (auto _ : state) {
    xmlDocPtr document =
        xmlReadMemory(world.bytes.data(), static_cast<int>(world.bytes.size()), "config.xml", nullptr, XML_PARSE_NONET);
    if (document == nullptr) state.SkipWithError("libxml2 refused the document");
    // Freed in each pass, so the time covers both building and releasing libxml2's tree;
    // xmlFreeDoc accepts a null document.
    xmlFreeDoc(document);
  }
}

void BM_Libxml2ReadFile(benchmark::State& state) {
  BenchWorld& world = World();
  for (auto _ : state) {
    // libxml2 opens the file itself and knows nothing of the C: drive, so it needs the mapped
    // Linux path.
    xmlDocPtr document = xmlReadFile(world.linuxPath.c_str(), nullptr, XML_PARSE_NONET);
    if (document == nullptr) state.SkipWithError("libxml2 refused the document");
    xmlFreeDoc(document);
  }
}

BENCHMARK(BM_BuildDocument)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ReadMemory)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ReadFile)->Unit(benchmark::kMillisecond);

}  // namespace
