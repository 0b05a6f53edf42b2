// Text forms of containers: save and load of string arrays and string maps
// of 10^3 to 10^6 short strings. Beside them, on the same data in the same
// run: a copy of the same text (a plain std::u16string copy, the floor), a
// hand-written split/join over std::u16string, and RapidJSON (a JSON array of
// the same strings, a JSON object of the same pairs, in UTF-16).
#include <benchmark/benchmark.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>
#include <vector>

#include "core/containers/map.h"
#include "core/strings/array_string.h"
#include "core/textforms/array_text.h"

namespace {

using Utf16 = rapidjson::UTF16<char16_t>;
using JsonDocument = rapidjson::GenericDocument<Utf16>;
using JsonBuffer = rapidjson::GenericStringBuffer<Utf16>;
using JsonWriter = rapidjson::Writer<JsonBuffer, Utf16, Utf16>;

// Applied to each benchmark in the file, so every form and its peers run on the same four element
// counts and in the same unit. A change here moves them together and keeps the rows comparable.
void Sizes(benchmark::internal::Benchmark* b) {
  b->Arg(1000)->Arg(10000)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);
}

// The digits are ASCII, so each char widens to exactly one UTF-16 unit and no converter is needed.
std::u16string Number(int i) {
  const std::string digits = std::to_string(i);
  return std::u16string(digits.begin(), digits.end());
}

// Builds the same strings as MakeArray: a count of 1000 gives "element text 0" to "element text
// 999". The two must change together, or the peers would be timed on different data.
std::vector<std::u16string> Texts(int count) {
  std::vector<std::u16string> texts;
  texts.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) texts.push_back(u"element text " + Number(i));
  return texts;
}

// --- The peers ------------------------------------------------------------------------

std::u16string Join(const std::vector<std::u16string>& texts, std::u16string_view separator) {
  // The sum counts one separator per text, one more than is written, so the reserve is enough and
  // the appends never reallocate. Three texts of 14 units with a separator of 1 reserve 45 and use
  // 44.
  size_t size = 0;
  for (const std::u16string& text : texts) size += text.size() + separator.size();
  std::u16string out;
  out.reserve(size);
  for (size_t i = 0; i < texts.size(); ++i) {
    if (i > 0) out.append(separator);
    out.append(texts[i]);
  }
  return out;
}

// Inverse of Join for one or more texts that do not contain the separator. An empty text yields
// one empty piece, and a trailing separator yields an empty last piece. The separator must not be
// empty, because find would then match at start each time and the loop would never advance.
void Split(std::u16string_view text, std::u16string_view separator, std::vector<std::u16string>& out) {
  out.clear();
  size_t start = 0;
  for (;;) {
    const size_t end = text.find(separator, start);
    // With "ab,c" and a comma, the first pass finds 2, takes two units and moves start to 3; the
    // second finds nothing, takes the rest and leaves the loop.
    out.emplace_back(text.substr(start, end == text.npos ? text.npos : end - start));
    if (end == text.npos) break;
    start = end + separator.size();
  }
}

std::u16string JsonArray(const std::vector<std::u16string>& texts) {
  JsonBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartArray();
  for (const std::u16string& text : texts) writer.String(text.data(), static_cast<rapidjson::SizeType>(text.size()));
  writer.EndArray();
  // GetSize counts bytes, while the string constructor wants UTF-16 units: 10 bytes are 5 units.
  return std::u16string(buffer.GetString(), buffer.GetSize() / sizeof(char16_t));
}

// Walks the pairs by index and writes a key and then its value, the alternation the JSON writer
// requires inside an object.
std::u16string JsonObject(const CVOKMapStringToString& map) {
  JsonBuffer buffer;
  JsonWriter writer(buffer);
  writer.StartObject();
  for (INT i = 0; i < map.GetCount(); ++i) {
    const auto& pair = *map.GetPairAt(i);
    writer.Key(pair.key.GetString(), static_cast<rapidjson::SizeType>(pair.key.GetLength()));
    writer.String(pair.value.GetString(), static_cast<rapidjson::SizeType>(pair.value.GetLength()));
  }
  writer.EndObject();
  return std::u16string(buffer.GetString(), buffer.GetSize() / sizeof(char16_t));
}

CVOKArrayString MakeArray(int count) {
  CVOKArrayString array;
  for (int i = 0; i < count; ++i) array.Add(CString(u"element text ") + CString::FromAscii(std::to_string(i).c_str()));
  return array;
}

// The number makes every key distinct, so each append really is a new key and the map ends up with
// count entries.
CVOKMapStringToString MakeMap(int count) {
  CVOKMapStringToString map;
  for (int i = 0; i < count; ++i) {
    const CString n = CString::FromAscii(std::to_string(i).c_str());
    map.AppendNewKey(CString(u"key ") + n, CString(u"value of the entry ") + n);
  }
  return map;
}

// The array is built and the text object constructed before the loop, so only the save itself is
// timed.
void BM_StringArraySave(benchmark::State& state) {
  const CVOKArrayString array = MakeArray(static_cast<int>(state.range(0)));
  CVOKString text;
  for (auto _ : state) {
    array.SaveToText(text);
    // Makes the result observable, so the compiler cannot drop the work that produced it.
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_StringArraySave)->Apply(Sizes);

void BM_StringArrayLoad(benchmark::State& state) {
  CVOKString text;
  // The input comes from the library's own save, so the load reads exactly the form that the save
  // benchmark writes.
  MakeArray(static_cast<int>(state.range(0))).SaveToText(text);
  // The array outlives the iterations: from the second one on, each load starts with an array that
  // still holds the previous result.
  CVOKArrayString array;
  for (auto _ : state) {
    array.LoadFromText(text);
    benchmark::DoNotOptimize(array.GetCount());
  }
}
BENCHMARK(BM_StringArrayLoad)->Apply(Sizes);

void BM_StringArrayTextCopy(benchmark::State& state) {
  CVOKString text;
  MakeArray(static_cast<int>(state.range(0))).SaveToText(text);
  // The conversion to a plain string happens once, outside the loop. Each iteration then pays for
  // a fresh string and the copying of its units.
  const std::u16string source = text.GetCString().str();
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_StringArrayTextCopy)->Apply(Sizes);

void BM_HandJoin(benchmark::State& state) {
  const std::vector<std::u16string> texts = Texts(static_cast<int>(state.range(0)));
  // The same separator constant as the library's array text; the view passed to Join covers this
  // single local unit.
  const char16_t separator = kVOKArrayTextSeparator;
  for (auto _ : state) {
    std::u16string text = Join(texts, std::u16string_view(&separator, 1));
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_HandJoin)->Apply(Sizes);

void BM_RapidJsonArrayWrite(benchmark::State& state) {
  const std::vector<std::u16string> texts = Texts(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::u16string text = JsonArray(texts);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_RapidJsonArrayWrite)->Apply(Sizes);

void BM_HandSplit(benchmark::State& state) {
  const char16_t separator = kVOKArrayTextSeparator;
  const std::u16string text = Join(Texts(static_cast<int>(state.range(0))), std::u16string_view(&separator, 1));
  // Kept across iterations: Split clears the vector but its capacity stays, so after the first
  // pass only the pieces themselves are built again.
  std::vector<std::u16string> pieces;
  for (auto _ : state) {
    Split(text, std::u16string_view(&separator, 1), pieces);
    benchmark::DoNotOptimize(pieces.data());
  }
}
BENCHMARK(BM_HandSplit)->Apply(Sizes);

void BM_RapidJsonArrayParse(benchmark::State& state) {
  const std::u16string text = JsonArray(Texts(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    // The document is created and destroyed inside the loop, so the time covers building the whole
    // tree and freeing it.
    JsonDocument document;
    document.Parse(text.c_str());
    // Size is valid only on an array value, which the text from JsonArray guarantees.
    benchmark::DoNotOptimize(document.Size());
  }
}
BENCHMARK(BM_RapidJsonArrayParse)->Apply(Sizes);

void BM_MapSave(benchmark::State& state) {
  const CVOKMapStringToString map = MakeMap(static_cast<int>(state.range(0)));
  CVOKString text;
  for (auto _ : state) {
    map.SaveToText(text);
    benchmark::DoNotOptimize(text.GetString());
  }
}
BENCHMARK(BM_MapSave)->Apply(Sizes);

void BM_MapLoad(benchmark::State& state) {
  CVOKString text;
  MakeMap(static_cast<int>(state.range(0))).SaveToText(text);
  CVOKMapStringToString map;
  for (auto _ : state) {
    map.LoadFromText(text);
    benchmark::DoNotOptimize(map.GetCount());
  }
}
BENCHMARK(BM_MapLoad)->Apply(Sizes);

// Maps have their own floor because their text carries a key and a value for each entry, and so is
// longer than the array text of the same count.
void BM_MapTextCopy(benchmark::State& state) {
  CVOKString text;
  MakeMap(static_cast<int>(state.range(0))).SaveToText(text);
  const std::u16string source = text.GetCString().str();
  for (auto _ : state) {
    std::u16string copy(source);
    benchmark::DoNotOptimize(copy.data());
  }
}
BENCHMARK(BM_MapTextCopy)->Apply(Sizes);

void BM_RapidJsonObjectWrite(benchmark::State& state) {
  // Built once before the loop, so the timed part is the walk over the pairs and the JSON writing.
  const CVOKMapStringToString map = MakeMap(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::u16string text = JsonObject(map);
    benchmark::DoNotOptimize(text.data());
  }
}
BENCHMARK(BM_RapidJsonObjectWrite)->Apply(Sizes);

void BM_RapidJsonObjectParse(benchmark::State& state) {
  const std::u16string text = JsonObject(MakeMap(static_cast<int>(state.range(0))));
  for (auto _ : state) {
    JsonDocument document;
    document.Parse(text.c_str());
    // The root is an object here, so its entries are counted with MemberCount rather than Size.
    benchmark::DoNotOptimize(document.MemberCount());
  }
}
BENCHMARK(BM_RapidJsonObjectParse)->Apply(Sizes);

}  // namespace
