// The window system's overhead: a report list control of 1000 and 10000 rows
// filled (two columns) and sorted by the rows' values beside the same rows
// kept and sorted in a plain vector; and a dialog of 50 controls created from
// its template, filled (texts, checks, entries) and closed beside the same
// values set in plain structures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listbox.h"

namespace {

std::u16string Number(long long value) {
  std::u16string text;
  for (const char ch : std::to_string(value)) text.push_back(static_cast<char16_t>(ch));
  return text;
}

std::vector<LPARAM> Values(int count) {
  std::vector<LPARAM> values(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) values[static_cast<std::size_t>(i)] = i;
  std::shuffle(values.begin(), values.end(), std::mt19937(7));
  return values;
}

LRESULT Parent(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

int CompareValues(LPARAM a, LPARAM b, LPARAM) { return a < b ? -1 : (a > b ? 1 : 0); }

void BM_ListControlFillAndSort(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  for (auto _ : state) {
    HWND list = platform::CreateControl(kListViewClassName, parent, 1, LVS_REPORT, u"", 400, 300);
    LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<LPWSTR>(u"Mailbox"), 0, 0};
    SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
    column.pszText = const_cast<LPWSTR>(u"Size");
    SendMessageW(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&column));
    for (std::size_t i = 0; i < values.size(); ++i) {
      std::u16string name = u"Mailbox " + Number(values[i]);
      std::u16string size = Number(values[i] * 1024);
      LVITEMW item{};
      item.mask = LVIF_TEXT | LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      item.pszText = name.data();
      item.lParam = values[i];
      const auto row = SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      item = LVITEMW{};
      item.iSubItem = 1;
      item.pszText = size.data();
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
    }
    SendMessageW(list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(CompareValues));
    benchmark::DoNotOptimize(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    DestroyWindow(list);
  }
  DestroyWindow(parent);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ListControlFillAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

struct PlainRow {
  std::u16string name;
  std::u16string size;
  LPARAM value;
};

void BM_PlainVectorFillAndSort(benchmark::State& state) {
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<PlainRow> rows;
    for (const LPARAM value : values)
      rows.push_back(PlainRow{u"Mailbox " + Number(value), Number(value * 1024), value});
    std::stable_sort(rows.begin(), rows.end(),
                     [](const PlainRow& a, const PlainRow& b) { return CompareValues(a.value, b.value, 0) < 0; });
    benchmark::DoNotOptimize(rows.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainVectorFillAndSort)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// A template (the standard layout) of 50 controls: ten each of check boxes,
// edits, statics, list boxes and combo boxes.
constexpr int kControls = 50;
constexpr WORD kAtoms[] = {0x80, 0x81, 0x82, 0x83, 0x85};

std::vector<WORD> MakeTemplate() {
  std::vector<WORD> words;
  auto put = [&](const void* data, std::size_t bytes) {
    const auto* begin = static_cast<const WORD*>(data);
    words.insert(words.end(), begin, begin + bytes / 2);
  };
  auto align = [&] {
    if (words.size() % 2 != 0) words.push_back(0);
  };
  const DLGTEMPLATE dialog{WS_POPUP | WS_CAPTION, 0, kControls, 0, 0, 400, 300};
  put(&dialog, sizeof dialog);
  words.insert(words.end(), {0, 0, 0});  // no menu, the dialog class, no title
  for (int i = 0; i < kControls; ++i) {
    align();
    const WORD atom = kAtoms[i % 5];
    DWORD style = WS_CHILD | WS_VISIBLE | WS_TABSTOP;
    if (atom == 0x80) style |= BS_AUTOCHECKBOX;
    if (atom == 0x85) style |= CBS_DROPDOWNLIST;
    const DLGITEMTEMPLATE item{style,
                               0,
                               static_cast<short>(10 + (i % 5) * 75),
                               static_cast<short>(10 + (i / 5) * 25),
                               70,
                               20,
                               static_cast<WORD>(100 + i)};
    put(&item, sizeof item);
    words.insert(words.end(), {0xFFFF, atom, 0, 0});  // class, no title, no creation data
  }
  return words;
}

INT_PTR CALLBACK_DialogProc(HWND, UINT message, WPARAM, LPARAM) { return message == WM_INITDIALOG ? TRUE : FALSE; }

void BM_DialogOf50ControlsCreateFillClose(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<WORD> words = MakeTemplate();
  const auto* dialog_template = reinterpret_cast<LPCDLGTEMPLATEW>(words.data());
  for (auto _ : state) {
    HWND dialog = CreateDialogIndirectParamW(nullptr, dialog_template, nullptr, CALLBACK_DialogProc, 0);
    if (dialog == nullptr) {
      state.SkipWithError("the dialog could not be made");
      break;
    }
    for (int i = 0; i < kControls; ++i) {
      HWND control = GetDlgItem(dialog, 100 + i);
      switch (kAtoms[i % 5]) {
        case 0x80: SendMessageW(control, BM_SETCHECK, BST_CHECKED, 0); break;
        case 0x83:
        case 0x85:
          for (const char16_t* entry : {u"first", u"second", u"third"}) {
            SendMessageW(control, kAtoms[i % 5] == 0x83 ? LB_ADDSTRING : CB_ADDSTRING, 0,
                         reinterpret_cast<LPARAM>(entry));
          }
          break;
        default: SetWindowTextW(control, u"A value of the window"); break;
      }
    }
    DestroyWindow(dialog);
  }
  state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_DialogOf50ControlsCreateFillClose)->Unit(benchmark::kMicrosecond);

struct PlainControl {
  int id = 0;
  std::u16string text;
  bool checked = false;
  std::vector<std::u16string> entries;
};

void BM_PlainStructuresOf50Controls(benchmark::State& state) {
  for (auto _ : state) {
    std::vector<PlainControl> controls(kControls);
    for (int i = 0; i < kControls; ++i) {
      PlainControl& control = controls[static_cast<std::size_t>(i)];
      control.id = 100 + i;
      switch (kAtoms[i % 5]) {
        case 0x80: control.checked = true; break;
        case 0x83:
        case 0x85: control.entries = {u"first", u"second", u"third"}; break;
        default: control.text = u"A value of the window"; break;
      }
    }
    benchmark::DoNotOptimize(controls.data());
  }
  state.SetItemsProcessed(state.iterations() * kControls);
}
BENCHMARK(BM_PlainStructuresOf50Controls)->Unit(benchmark::kMicrosecond);

}  // namespace
