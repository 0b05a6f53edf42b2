// The configuration road on files: the refresh of a folder of 2,000
// unchanged configuration files (which must only stat them: the reads of
// configuration files are counted and reported), against stat(2) of the same
// files; and saving and reading a configured tree of 5,000 blocks in its
// configuration file, against libxml2 reading the same bytes.
#include <benchmark/benchmark.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/seams.h"
#include "testsupport/fake_application.h"
#include "config/classes.h"
#include "infoblock/classes.h"
#include "infoblock/block/infoblock.h"
#include "infoblock/storage/config_road.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"
#include "system/classes.h"

namespace {

constexpr DWORD kItemClass = 13099401;
constexpr DWORD kRootClass = 13099402;
constexpr DWORD kTreeClass = 13099403;
std::atomic<long> g_fileReads{0};

class CBenchItem : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CBenchItem)

 public:
  CBenchItem() : CVOKInfoBlock(kItemClass) {
    SetEnabledDataItem(&m_enabled, kItemSaved);
    AddDataItem(&m_text, u"Text", kItemSaved);
    AddDataItem(&m_limit, u"Limit", kItemSaved);
  }
  BOOL ConfigRead(const CString& folder, BOOL useCache, BOOL* read) override {
    BOOL readLocal = FALSE;
    const BOOL ok = CVOKInfoBlock::ConfigRead(folder, useCache, read != nullptr ? read : &readLocal);
    if (read != nullptr ? *read : readLocal) ++g_fileReads;
    return ok;
  }
  mBOOL m_enabled{TRUE};
  CVOKString m_text;
  mDWORD m_limit;
};

class CBenchRoot : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CBenchRoot)

 public:
  CBenchRoot() : CVOKInfoBlock(kRootClass) { SetSubBlockClassMode2(RUNTIME_CLASS(CBenchItem)); }
};

class CBenchTree : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CBenchTree)

 public:
  CBenchTree() : CVOKInfoBlock(kTreeClass) {
    SetEnabledDataItem(&m_enabled, kItemSaved);
    AddDataItem(&m_text, u"Text", kItemSaved);
    AddDataItem(&m_limit, u"Limit", kItemSaved);
    SetSubBlockClass(RUNTIME_CLASS(CBenchTree), 1);
  }
  mBOOL m_enabled{TRUE};
  CVOKString m_text;
  mDWORD m_limit;
};

IMPLEMENT_DYNCREATE(CBenchItem, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CBenchRoot, CVOKInfoBlock)
IMPLEMENT_DYNCREATE(CBenchTree, CVOKInfoBlock)

class CBenchRegistry : public IVOKClassRegistry {
 public:
  const CRuntimeClass* GetClass(DWORD classId) const override {
    return classId == kTreeClass ? RUNTIME_CLASS(CBenchTree) : nullptr;
  }
  const CRuntimeClass* FindClass(const CString&) const override { return nullptr; }
  DWORD GetID(const CRuntimeClass*) const override { return 0; }
};

// One machine root with its settings folder for the whole program.
struct Machine {
  Machine() {
    InitInfoBlockLibrary();
    InitConfigLibrary();
    InitSystemLibrary();
    SetClassRegistry(&registry);
    SetApplication(&app);
    app.SetFolderPath(u"FolderPathSettings", u"C:\\Settings");
    std::filesystem::create_directories(root.Path() + "/drive_c/Settings");
  }
  std::string Folder() const { return root.Path() + "/drive_c/Settings"; }
  platform::ScopedMachineRoot root;
  CFakeApplication app;
  CBenchRegistry registry;
};

Machine& TheMachine() {
  static Machine machine;
  return machine;
}

// A folder of `count` item files read into a root.
struct Folder {
  explicit Folder(int count) {
    Machine& machine = TheMachine();
    std::filesystem::remove_all(machine.Folder());
    std::filesystem::create_directories(machine.Folder());
    for (int i = 1; i <= count; ++i) {
      CBenchItem item;
      item.SetConfigID(static_cast<DWORD>(i));
      item.m_text = CString(u"Configured item text");
      item.m_limit.SetValue(static_cast<DWORD>(i));
      item.SaveConfig(FALSE);
      char name[64];
      std::snprintf(name, sizeof name, "/%08u%08u.dat", kItemClass, i);
      paths.push_back(machine.Folder() + name);
    }
    VOKConfigReadIfNeeded(root, CString(), FALSE);
  }
  CBenchRoot root;
  std::vector<std::string> paths;
};

void BM_RefreshUnchangedFiles(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  if (folder.root.GetSubBlockCountDirect() != state.range(0)) state.SkipWithError("the folder did not read");
  const long before = g_fileReads.load();
  for (auto _ : state) {
    BOOL changed = FALSE;
    if (!VOKConfigRefreshSubBlockFiles(folder.root, FALSE, &changed) || changed) state.SkipWithError("refresh changed");
  }
  state.counters["file_reads"] = static_cast<double>(g_fileReads.load() - before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_RefreshAndScanUnchangedFolder(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  const long before = g_fileReads.load();
  for (auto _ : state) {
    BOOL changed = FALSE;
    if (!folder.root.ConfigReadSubBlockFiles(FALSE, &changed) || changed) state.SkipWithError("scan changed");
  }
  state.counters["file_reads"] = static_cast<double>(g_fileReads.load() - before);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The reference: stat(2) of the same files, and a listing of the folder.
void BM_StatReference(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    struct stat status;
    for (const std::string& path : folder.paths) benchmark::DoNotOptimize(stat(path.c_str(), &status));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_StatAndListReference(benchmark::State& state) {
  Folder folder(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    struct stat status;
    for (const std::string& path : folder.paths) benchmark::DoNotOptimize(stat(path.c_str(), &status));
    size_t entries = 0;
    for (const auto& entry : std::filesystem::directory_iterator(TheMachine().Folder())) {
      benchmark::DoNotOptimize(entry);
      ++entries;
    }
    benchmark::DoNotOptimize(entries);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// A configured tree: the root, 50 groups, 99 blocks in each (5,000 blocks).
// The settings folder starts empty: a tree that was never read does not
// overwrite a file another benchmark left.
//
// The writer names a block's element after the block's own name, and an
// unnamed block after its class ID, which is no XML name. The blocks are
// named "Object", the element name the reader takes for an unnamed block,
// so the file is well-formed XML that libxml2 reads, and our reader reads
// it back into the same unnamed blocks as the numeric form.
constexpr const char16_t* kElementName = u"Object";

std::unique_ptr<CBenchTree> MakeTree(int blocks) {
  std::filesystem::remove_all(TheMachine().Folder());
  std::filesystem::create_directories(TheMachine().Folder());
  auto root = std::make_unique<CBenchTree>();
  root->SetConfigID(1);
  root->SetName(kElementName);
  const int groups = blocks >= 100 ? 50 : 1;
  const int perGroup = (blocks - 1 - groups) / groups;
  for (int g = 0; g < groups; ++g) {
    auto* group = static_cast<CBenchTree*>(root->CreateSubBlock(RUNTIME_CLASS(CBenchTree), 1, kElementName, -1));
    group->m_text = CString(u"Group");
    for (int i = 0; i < perGroup; ++i) {
      auto* block = static_cast<CBenchTree*>(group->CreateSubBlock(RUNTIME_CLASS(CBenchTree), 1, kElementName, -1));
      block->m_text = CString(u"A configured block with a line of text");
      block->m_limit.SetValue(static_cast<DWORD>(i));
    }
  }
  return root;
}

void BM_SaveConfiguredTree(benchmark::State& state) {
  TheMachine();
  auto tree = MakeTree(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    if (!tree->SaveConfig(FALSE)) state.SkipWithError("save failed");
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ReadConfiguredTree(benchmark::State& state) {
  TheMachine();
  MakeTree(static_cast<int>(state.range(0)))->SaveConfig(FALSE);
  for (auto _ : state) {
    CBenchTree fresh;
    fresh.SetConfigID(1);
    if (!VOKConfigReadIfNeeded(fresh, CString(), FALSE) || fresh.GetSubBlockCountDirect() == 0) {
      state.SkipWithError("read failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// The saved tree's file, read whole.
std::string SavedTreeBytes() {
  char name[64];
  std::snprintf(name, sizeof name, "/%08u%08u.dat", kTreeClass, 1);
  std::ifstream in(TheMachine().Folder() + name, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The reference: libxml2 reading the same file's bytes into its tree.
void BM_Libxml2ReadReference(benchmark::State& state) {
  TheMachine();
  MakeTree(static_cast<int>(state.range(0)))->SaveConfig(FALSE);
  const size_t size = SavedTreeBytes().size();
  for (auto _ : state) {
    const std::string read = SavedTreeBytes();
    xmlDocPtr document = xmlReadMemory(read.data(), static_cast<int>(read.size()), "config.xml", nullptr, 0);
    if (document == nullptr) state.SkipWithError("libxml2 refused the document");
    xmlFreeDoc(document);
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(size));
}

// The reference of the save: libxml2 serialising the same document and the
// atomic replace our save goes through (temporary file, fsync, rename).
void BM_Libxml2SaveReference(benchmark::State& state) {
  TheMachine();
  MakeTree(static_cast<int>(state.range(0)))->SaveConfig(FALSE);
  const std::string bytes = SavedTreeBytes();
  xmlDocPtr document = xmlReadMemory(bytes.data(), static_cast<int>(bytes.size()), "config.xml", nullptr, 0);
  if (document == nullptr) {
    state.SkipWithError("libxml2 refused the document");
    return;
  }
  for (auto _ : state) {
    xmlChar* text = nullptr;
    int length = 0;
    xmlDocDumpMemory(document, &text, &length);
    if (text == nullptr ||
        !platform::ReplaceFileContents(u"C:\\Settings\\reference.xml", text, static_cast<DWORD64>(length))) {
      state.SkipWithError("the reference save failed");
    }
    xmlFree(text);
  }
  xmlFreeDoc(document);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

}  // namespace

BENCHMARK(BM_RefreshUnchangedFiles)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RefreshAndScanUnchangedFolder)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatReference)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StatAndListReference)->Arg(200)->Arg(2000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SaveConfiguredTree)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadConfiguredTree)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2ReadReference)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Libxml2SaveReference)->Arg(500)->Arg(5000)->Unit(benchmark::kMillisecond);
