// Templates and resource texts: rendering an HTML report of 10,000 rows,
// against the plain placeholder expansion of the same row text for each row
// (the reference); and 10^6 look-ups of numbered resource texts, against a
// std::unordered_map lookup of the same keys (the reference).
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "infoblock/lookup/placeholders.h"
#include "core/seams.h"
#include "infoblock/classes.h"
#include "system/classes.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"

namespace {

// The texts loaded; the rows and the look-ups are the benchmarks' argument
// (10,000 rows and 10^6 look-ups; the test run of the program takes the small
// sizes only).
constexpr int kTexts = 2000;

const CString kRowText(u"<tr bgcolor=\"#FFFFFF\"><td><%LookupBase.Name%></td><td><%LookupBase.Value%></td></tr>");

struct Report {
  explicit Report(int rowCount) {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    CVOKArrayString lines;
    for (int i = 0; i < kTexts; ++i) {
      lines.Add(CString::FromUtf8(std::to_string(15000000 + i) + ";;;Text number " + std::to_string(i)));
      reference.emplace(15000000 + i, u"Text number " + std::u16string(CString::FromUtf8(std::to_string(i)).view()));
    }
    resources.SetResourceLines(lines);
    SetApplication(&app);
    rows = root.CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, u"Rows", -1);
    rows->SetSubBlockClass(RUNTIME_CLASS(CVOKInfoBlock), 1);
    names.resize(static_cast<size_t>(rowCount));
    values.resize(static_cast<size_t>(rowCount));
    for (int i = 0; i < rowCount; ++i) {
      CVOKInfoBlock* row = rows->CreateSubBlock(RUNTIME_CLASS(CVOKInfoBlock), 0, CString(), -1);
      names[i] = CString::FromUtf8("row <" + std::to_string(i) + "> & co");
      values[i] = CString::FromUtf8(std::to_string(i * 7));
      row->AddDataItem(&names[i], u"Name", CVOKInfoBlock::kItemNotSaved);
      row->AddDataItem(&values[i], u"Value", CVOKInfoBlock::kItemNotSaved);
    }
  }
  CZIBVOKResources resources;
  CVOKResourcesApplication app{&resources};
  CVOKInfoBlock root;
  CVOKInfoBlock* rows = nullptr;
  std::vector<CVOKString> names;
  std::vector<CVOKString> values;
  std::unordered_map<DWORD, std::u16string> reference;
};

Report& TheReport(int rows) {
  static std::map<int, std::unique_ptr<Report>> reports;
  std::unique_ptr<Report>& report = reports[rows];
  if (report == nullptr) report = std::make_unique<Report>(rows);
  return *report;
}

void BM_RenderReport(benchmark::State& state) {
  Report& report = TheReport(static_cast<int>(state.range(0)));
  CString page(u"<html><body><table>\n<tr><td>Name</td><td>Value</td></tr>\n");
  page += u"<tr bgcolor=\"#FFFFFF\"><td><%LookupBase.Name%></td><td><%LookupBase.Value%><%ROWS=<%Rows%>%></td></tr>\n";
  page += u"</table></body></html>\n";
  for (auto _ : state) {
    CZAVOKResourceFileFormat action;
    action.SetResources(&report.resources);
    action.SetHtml(TRUE);
    action.SetTemplateText(page);
    if (!action.FormatText(&report.root)) state.SkipWithError("render failed");
    benchmark::DoNotOptimize(action.GetTemplateText().GetCString().GetLength());
  }
}
BENCHMARK(BM_RenderReport)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

// The reference: the row text expanded by the placeholder expander once per
// row, the results joined.
void BM_ReferenceExpandRows(benchmark::State& state) {
  const int rows = static_cast<int>(state.range(0));
  Report& report = TheReport(rows);
  const CVOKString row(kRowText);
  VOKPlaceholderResources plain;
  for (auto _ : state) {
    std::u16string out;
    CVOKErrors errors;
    for (int i = 0; i < rows; ++i) {
      CVOKString expanded;
      VOKExpandPlaceholders(row, report.rows->GetSubBlockAt(i), expanded, TRUE, errors, plain);
      out += expanded.GetCString().view();
    }
    benchmark::DoNotOptimize(out.size());
  }
}
BENCHMARK(BM_ReferenceExpandRows)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_ResourceLookups(benchmark::State& state) {
  Report& report = TheReport(100);
  const int lookups = static_cast<int>(state.range(0));
  for (auto _ : state) {
    size_t total = 0;
    CVOKString text;
    for (int i = 0; i < lookups; ++i) {
      report.resources.FindResourceLine(15000000 + static_cast<DWORD>(i % kTexts), text);
      total += static_cast<size_t>(text.GetCString().GetLength());
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ResourceLookups)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

// The reference: the same keys in a std::unordered_map, the text copied out.
void BM_ReferenceUnorderedMap(benchmark::State& state) {
  Report& report = TheReport(100);
  const int lookups = static_cast<int>(state.range(0));
  for (auto _ : state) {
    size_t total = 0;
    std::u16string text;
    for (int i = 0; i < lookups; ++i) {
      text = report.reference.find(15000000 + static_cast<DWORD>(i % kTexts))->second;
      total += text.size();
    }
    benchmark::DoNotOptimize(total);
  }
}
BENCHMARK(BM_ReferenceUnorderedMap)->Arg(1000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace
