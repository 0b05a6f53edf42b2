// A small snap-in for the console host's tests: a root with two scope
// children, one of which has two children of its own; "Servers" shows rows
// (Name, State) with "Start" and "Stop" commands and a property page opened
// by double-click; "Policies" shows a web view.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/mmc/mmc.h"

namespace mmc_test {

// Declares a console snap-in whose content is an in-memory tree held by value in the object, so
// tests can inspect and change it directly. One class implements the scope side, the result side,
// the context menu and the about page, and these share the same tree and console pointers.
// Notifications and commands are kept in public vectors and the two teardown counts in public
// integers, which tests read after driving the host. The root and every node below it live no
// longer than the snap-in object.
inline constexpr GUID kSnapinGuid = {0x5a1d0c3e, 0x1b2c, 0x4d5e, {0x8f, 0x90, 0xa1, 0xb2, 0xc3, 0xd4, 0xe5, 0xf6}};
constexpr LONG kStart = 100;
constexpr LONG kStop = 101;
constexpr LONG kDelete = 102;
constexpr LONG kRefresh = 200;
constexpr LONG kNewServer = 300;

// Children and rows are owned through unique_ptr, so a node keeps its address when a vector grows
// and a TestNode pointer stays usable until its node is removed.
struct TestNode {
  std::u16string name;
  std::u16string state;
  // A plain back pointer that owns nothing; ownership runs from parent to child only.
  TestNode* parent = nullptr;
  std::vector<std::unique_ptr<TestNode>> children;  // scope children
  std::vector<std::unique_ptr<TestNode>> rows;      // result rows
  HSCOPEITEM item = 0;
  HRESULTITEM row_item = 0;
  TestNode* AddChild(std::u16string child_name);
  TestNode* AddRow(std::u16string row_name, std::u16string row_state);
};

struct Notice {
  MMC_NOTIFY_TYPE event;
  std::u16string node;
  LPARAM arg;
};

class TestSnapin;
TestSnapin* NewTestSnapin();

class TestSnapin : public platform::ComObject<IComponentData, IComponent, IExtendContextMenu, ISnapinAbout> {
 public:
  TestSnapin();
  ~TestSnapin() override;

  TestNode root;
  std::vector<Notice> notices;
  std::vector<LONG> commands;
  int destroyed = 0;
  int component_destroyed = 0;

  // IComponentData
  HRESULT Initialize(IUnknown* unknown) override;
  HRESULT CreateComponent(IComponent** component) override;
  HRESULT Notify(LPDATAOBJECT object, MMC_NOTIFY_TYPE event, LPARAM arg, LPARAM param) override;
  HRESULT Destroy() override;
  HRESULT QueryDataObject(MMC_COOKIE cookie, DATA_OBJECT_TYPES type, LPDATAOBJECT* object) override;
  HRESULT GetDisplayInfo(SCOPEDATAITEM* item) override;
  HRESULT CompareObjects(LPDATAOBJECT, LPDATAOBJECT) override { return E_NOTIMPL; }
  // IComponent
  HRESULT Initialize(LPCONSOLE console) override;
  HRESULT Destroy(MMC_COOKIE cookie) override;
  HRESULT GetResultViewType(MMC_COOKIE cookie, LPOLESTR* view_type, LONG* options) override;
  HRESULT GetDisplayInfo(RESULTDATAITEM* item) override;
  // IExtendContextMenu
  HRESULT AddMenuItems(LPDATAOBJECT object, LPCONTEXTMENUCALLBACK callback, LONG* allowed) override;
  HRESULT Command(LONG command_id, LPDATAOBJECT object) override;
  // ISnapinAbout
  HRESULT GetSnapinDescription(LPOLESTR* text) override;
  HRESULT GetProvider(LPOLESTR* text) override;
  HRESULT GetSnapinVersion(LPOLESTR* text) override;
  HRESULT GetSnapinImage(HICON* icon) override;
  HRESULT GetStaticFolderImage(HBITMAP* small_image, HBITMAP* small_open, HBITMAP* large_image,
                               COLORREF* mask) override;

  TestNode* NodeOf(IDataObject* object) const;
  int NoticeCount(MMC_NOTIFY_TYPE event, std::u16string_view node) const;

 private:
  void ShowRows(TestNode* node);
  bool EditRow(IDataObject* object, TestNode* node);

  // These are plain pointers, so destroying the members releases no reference by itself.
  IConsole* m_console = nullptr;
  IConsoleNameSpace* m_name_space = nullptr;
  IConsole* m_component_console = nullptr;
  TestNode* m_shown = nullptr;
};

}  // namespace mmc_test
