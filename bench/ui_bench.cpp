// The window system's overhead: a report list control of 1000 to 100000 rows
// filled (two columns) and sorted by the rows' values, searched and read, and
// emptied row by row, beside the same rows kept, sorted, searched and removed
// in a plain vector; list boxes, combo boxes and tree controls of 1000 to
// 100000 entries filled in sorted order (the sorting styles, TVI_SORT) or
// filled and sorted (TVM_SORTCHILDREN), searched by text and read (tree:
// walked and read), and emptied entry by entry, beside texts kept, sorted,
// searched and removed in a plain vector; and a dialog of 50 controls
// created from its template, filled (texts, checks, entries) and closed
// beside the same values set in plain structures.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/ui/controls/button.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/treeview.h"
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

void ControlSizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
}

// The searches each size makes: a fixed number, so that each one's cost
// (linear in the size) shows as the growth.
constexpr int kProbes = 100;

// The values a search looks for: kProbes spread over 0 .. count-1.
std::vector<LPARAM> Probes(int count) {
  std::vector<LPARAM> probes;
  for (int i = 0; i < kProbes; ++i) probes.push_back(static_cast<LPARAM>(i) * (count / kProbes));
  return probes;
}

std::u16string NameOf(LPARAM value) { return u"Mailbox " + Number(value); }

// A report list control of one column holding the values' names and values
// in the values' order.
HWND FilledListControl(HWND parent, const std::vector<LPARAM>& values) {
  HWND list = platform::CreateControl(kListViewClassName, parent, 1, LVS_REPORT, u"", 400, 300);
  LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 150, const_cast<LPWSTR>(u"Mailbox"), 0, 0};
  SendMessageW(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&column));
  for (std::size_t i = 0; i < values.size(); ++i) {
    std::u16string name = NameOf(values[i]);
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_PARAM;
    item.iItem = static_cast<int>(i);
    item.pszText = name.data();
    item.lParam = values[i];
    SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
  }
  return list;
}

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
BENCHMARK(BM_ListControlFillAndSort)->Apply(ControlSizes);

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
BENCHMARK(BM_PlainVectorFillAndSort)->Apply(ControlSizes);

// Finding kProbes rows by value (LVFI_PARAM), then reading every row's value.
void BM_ListControlFindAndGet(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  const std::vector<LPARAM> probes = Probes(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  HWND list = FilledListControl(parent, values);
  for (auto _ : state) {
    LRESULT sum = 0;
    for (const LPARAM probe : probes) {
      LVFINDINFOW find{};
      find.flags = LVFI_PARAM;
      find.lParam = probe;
      sum += SendMessageW(list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&find));
    }
    for (std::size_t i = 0; i < values.size(); ++i) {
      LVITEMW item{};
      item.mask = LVIF_PARAM;
      item.iItem = static_cast<int>(i);
      SendMessageW(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&item));
      sum += item.lParam;
    }
    benchmark::DoNotOptimize(sum);
  }
  DestroyWindow(list);
  DestroyWindow(parent);
}
BENCHMARK(BM_ListControlFindAndGet)->Apply(ControlSizes);

// Deleting every row, from the last to the first.
void BM_ListControlRemove(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  for (auto _ : state) {
    state.PauseTiming();
    HWND list = FilledListControl(parent, values);
    state.ResumeTiming();
    for (std::size_t i = values.size(); i-- > 0;) SendMessageW(list, LVM_DELETEITEM, i, 0);
    benchmark::DoNotOptimize(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0));
    state.PauseTiming();
    DestroyWindow(list);
    state.ResumeTiming();
  }
  DestroyWindow(parent);
}
BENCHMARK(BM_ListControlRemove)->Apply(ControlSizes);

// --- List boxes, combo boxes and trees, beside a plain vector of texts --------

// The messages of the two string-list controls.
struct StringListKind {
  const char16_t* class_name;
  DWORD sort_style;
  UINT add, find_exact, get_data, set_data, remove, count;
};
constexpr StringListKind kListBox{kListBoxClassName, LBS_SORT,       LB_ADDSTRING,    LB_FINDSTRINGEXACT,
                                  LB_GETITEMDATA,    LB_SETITEMDATA, LB_DELETESTRING, LB_GETCOUNT};
constexpr StringListKind kComboBox{kComboBoxClassName, CBS_DROPDOWNLIST | CBS_SORT,
                                   CB_ADDSTRING,       CB_FINDSTRINGEXACT,
                                   CB_GETITEMDATA,     CB_SETITEMDATA,
                                   CB_DELETESTRING,    CB_GETCOUNT};

// A control of the kind holding the values' names (each with its value as
// its data), added in the values' order.
HWND FilledStringList(const StringListKind& kind, HWND parent, DWORD style, const std::vector<LPARAM>& values) {
  HWND control = platform::CreateControl(kind.class_name, parent, 1, style, u"", 200, 300);
  for (const LPARAM value : values) {
    const std::u16string name = NameOf(value);
    const LRESULT at = SendMessageW(control, kind.add, 0, reinterpret_cast<LPARAM>(name.c_str()));
    SendMessageW(control, kind.set_data, static_cast<WPARAM>(at), value);
  }
  return control;
}

// Times `fill` (parent window, values: the filled control) and the count
// message it answers after; the control is destroyed outside the timing.
template <class Fill>
void MeasureFill(benchmark::State& state, UINT count, Fill&& fill) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  for (auto _ : state) {
    HWND control = fill(parent, values);
    benchmark::DoNotOptimize(SendMessageW(control, count, 0, 0));
    state.PauseTiming();
    DestroyWindow(control);
    state.ResumeTiming();
  }
  DestroyWindow(parent);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

// Adding the names in shuffled order to a control that keeps them sorted.
void StringListSortedFill(benchmark::State& state, const StringListKind& kind) {
  MeasureFill(state, kind.count, [&kind](HWND parent, const std::vector<LPARAM>& values) {
    return FilledStringList(kind, parent, kind.sort_style, values);
  });
}

// Finding kProbes names exactly (ignoring case), then reading every entry's
// data.
void StringListFindAndGet(benchmark::State& state, const StringListKind& kind) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  std::vector<std::u16string> probes;
  for (const LPARAM probe : Probes(static_cast<int>(state.range(0)))) probes.push_back(u"MAILBOX " + Number(probe));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  HWND control = FilledStringList(kind, parent, &kind == &kComboBox ? CBS_DROPDOWNLIST : 0, values);
  for (auto _ : state) {
    LRESULT sum = 0;
    for (const std::u16string& probe : probes)
      sum += SendMessageW(control, kind.find_exact, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(probe.c_str()));
    for (std::size_t i = 0; i < values.size(); ++i) sum += SendMessageW(control, kind.get_data, i, 0);
    benchmark::DoNotOptimize(sum);
  }
  DestroyWindow(control);
  DestroyWindow(parent);
}

// Deleting every entry, from the last to the first.
void StringListRemove(benchmark::State& state, const StringListKind& kind) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  for (auto _ : state) {
    state.PauseTiming();
    HWND control = FilledStringList(kind, parent, &kind == &kComboBox ? CBS_DROPDOWNLIST : 0, values);
    state.ResumeTiming();
    for (std::size_t i = values.size(); i-- > 0;) SendMessageW(control, kind.remove, i, 0);
    benchmark::DoNotOptimize(SendMessageW(control, kind.count, 0, 0));
    state.PauseTiming();
    DestroyWindow(control);
    state.ResumeTiming();
  }
  DestroyWindow(parent);
}

void BM_ListBoxSortedFill(benchmark::State& state) { StringListSortedFill(state, kListBox); }
BENCHMARK(BM_ListBoxSortedFill)->Apply(ControlSizes);
void BM_ListBoxFindAndGet(benchmark::State& state) { StringListFindAndGet(state, kListBox); }
BENCHMARK(BM_ListBoxFindAndGet)->Apply(ControlSizes);
void BM_ListBoxRemove(benchmark::State& state) { StringListRemove(state, kListBox); }
BENCHMARK(BM_ListBoxRemove)->Apply(ControlSizes);
void BM_ComboBoxSortedFill(benchmark::State& state) { StringListSortedFill(state, kComboBox); }
BENCHMARK(BM_ComboBoxSortedFill)->Apply(ControlSizes);
void BM_ComboBoxFindAndGet(benchmark::State& state) { StringListFindAndGet(state, kComboBox); }
BENCHMARK(BM_ComboBoxFindAndGet)->Apply(ControlSizes);
void BM_ComboBoxRemove(benchmark::State& state) { StringListRemove(state, kComboBox); }
BENCHMARK(BM_ComboBoxRemove)->Apply(ControlSizes);

// A tree control whose top level holds the values' names and values, each
// inserted after (hInsertAfter) TVI_LAST or TVI_SORT.
HWND FilledTree(HWND parent, const std::vector<LPARAM>& values, HTREEITEM after) {
  HWND tree = platform::CreateControl(kTreeViewClassName, parent, 1, TVS_HASLINES, u"", 200, 300);
  for (const LPARAM value : values) {
    std::u16string name = NameOf(value);
    TVINSERTSTRUCTW insert{};
    insert.hParent = TVI_ROOT;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_PARAM;
    insert.item.pszText = name.data();
    insert.item.lParam = value;
    SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert));
  }
  return tree;
}

// Inserting the names in shuffled order with TVI_SORT.
void BM_TreeSortedFill(benchmark::State& state) {
  MeasureFill(state, TVM_GETCOUNT,
              [](HWND parent, const std::vector<LPARAM>& values) { return FilledTree(parent, values, TVI_SORT); });
}
BENCHMARK(BM_TreeSortedFill)->Apply(ControlSizes);

// Inserting the names in shuffled order at the end, then TVM_SORTCHILDREN.
void BM_TreeFillAndSort(benchmark::State& state) {
  MeasureFill(state, TVM_GETCOUNT, [](HWND parent, const std::vector<LPARAM>& values) {
    HWND tree = FilledTree(parent, values, TVI_LAST);
    SendMessageW(tree, TVM_SORTCHILDREN, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
    return tree;
  });
}
BENCHMARK(BM_TreeFillAndSort)->Apply(ControlSizes);

// Walking the top level (TVGN_ROOT, then TVGN_NEXT) and reading each item's
// value (TVM_GETITEMW).
void BM_TreeWalkAndGet(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  HWND tree = FilledTree(parent, values, TVI_LAST);
  for (auto _ : state) {
    LPARAM sum = 0;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    while (item != nullptr) {
      TVITEMW read{};
      read.mask = TVIF_HANDLE | TVIF_PARAM;
      read.hItem = item;
      SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&read));
      sum += read.lParam;
      item =
          reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    benchmark::DoNotOptimize(sum);
  }
  DestroyWindow(tree);
  DestroyWindow(parent);
}
BENCHMARK(BM_TreeWalkAndGet)->Apply(ControlSizes);

// Deleting every item, from the last to the first (TVGN_LASTVISIBLE of a
// flat tree).
void BM_TreeRemove(benchmark::State& state) {
  platform::RegisterCommonControls();
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  HWND parent = platform::CreateHeadlessWindow(Parent);
  for (auto _ : state) {
    state.PauseTiming();
    HWND tree = FilledTree(parent, values, TVI_LAST);
    std::vector<HTREEITEM> items;
    auto item = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0));
    for (; item != nullptr; item = reinterpret_cast<HTREEITEM>(
                                SendMessageW(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item))))
      items.push_back(item);
    state.ResumeTiming();
    for (std::size_t i = items.size(); i-- > 0;)
      SendMessageW(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[i]));
    benchmark::DoNotOptimize(SendMessageW(tree, TVM_GETCOUNT, 0, 0));
    state.PauseTiming();
    DestroyWindow(tree);
    state.ResumeTiming();
  }
  DestroyWindow(parent);
}
BENCHMARK(BM_TreeRemove)->Apply(ControlSizes);

// The peers: the names and values in a plain vector, kept sorted ignoring
// case, searched exactly ignoring case and read, and removed from the end.
struct PlainEntry {
  std::u16string text;
  LPARAM data;
};

bool LessNoCase(const std::u16string& a, const std::u16string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char16_t x, char16_t y) {
    auto fold = [](char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; };
    return fold(x) < fold(y);
  });
}

std::vector<PlainEntry> PlainEntries(const std::vector<LPARAM>& values) {
  std::vector<PlainEntry> entries;
  for (const LPARAM value : values) entries.push_back(PlainEntry{NameOf(value), value});
  return entries;
}

void BM_PlainTextsFillAndSort(benchmark::State& state) {
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::vector<PlainEntry> entries = PlainEntries(values);
    std::stable_sort(entries.begin(), entries.end(),
                     [](const PlainEntry& a, const PlainEntry& b) { return LessNoCase(a.text, b.text); });
    benchmark::DoNotOptimize(entries.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_PlainTextsFillAndSort)->Apply(ControlSizes);

void BM_PlainTextsFindAndGet(benchmark::State& state) {
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  std::vector<std::u16string> probes;
  for (const LPARAM probe : Probes(static_cast<int>(state.range(0)))) probes.push_back(u"MAILBOX " + Number(probe));
  const std::vector<PlainEntry> entries = PlainEntries(values);
  for (auto _ : state) {
    LRESULT sum = 0;
    for (const std::u16string& probe : probes) {
      auto at = std::find_if(entries.begin(), entries.end(), [&](const PlainEntry& entry) {
        return !LessNoCase(entry.text, probe) && !LessNoCase(probe, entry.text);
      });
      sum += at == entries.end() ? -1 : at - entries.begin();
    }
    for (const PlainEntry& entry : entries) sum += entry.data;
    benchmark::DoNotOptimize(sum);
  }
}
BENCHMARK(BM_PlainTextsFindAndGet)->Apply(ControlSizes);

void BM_PlainTextsRemove(benchmark::State& state) {
  const std::vector<LPARAM> values = Values(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<PlainEntry> entries = PlainEntries(values);
    state.ResumeTiming();
    for (std::size_t i = entries.size(); i-- > 0;) entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
    benchmark::DoNotOptimize(entries.data());
  }
}
BENCHMARK(BM_PlainTextsRemove)->Apply(ControlSizes);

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
