// RTF bodies: LZFu decompression of a 1 MB message body beside a plain copy
// of the same bytes (the copy_ratio counter is decompression time over copy
// time, measured in the same run), LZFu compression, and the rich edit
// renderer turning the 1 MB document into its visible text.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "platform/mapi/mime/compressed_rtf.h"
#include "platform/richedit/rtf_text.h"

namespace {

// The least size, not the exact one: MakeDocument stops at the first paragraph end at or past
// 1,048,576 bytes and then adds a closing brace. Throughput is therefore reckoned from the
// document's real size.
constexpr size_t kDocumentSize = 1 << 20;

// A document as a word processor writes one: a header with font and colour
// tables, then paragraphs of words with formatting, code-page and Unicode
// characters, and now and then a table row and a field.
std::string MakeDocument(size_t size) {
  static const char* const kWords[] = {"the",   "mailbox", "archive", "folder", "message", "server",  "quota",
                                       "owner", "report",  "public",  "store",  "moved",   "deleted", "size",
                                       "limit", "user",    "domain",  "rule",   "policy",  "settings"};
  // The fixed seed, with plain remainders in place of library distributions, gives the same
  // document on every run, so figures from different runs can be compared.
  std::mt19937 random(42);
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\fmodern Courier New;}"
      "{\\f2\\fnil\\fcharset204 Times New Roman Cyr;}}{\\colortbl;\\red0\\green0\\blue0;\\red0\\green0\\blue255;}"
      "{\\*\\generator Writer 1.0;}\\viewkind4\\uc1\\pard\\plain\\f0\\fs20 ";
  while (rtf.size() < size) {
    // Of the 20 values, 0 puts a table row and 1 a link field before the paragraph's words; the
    // other 18 add nothing.
    const unsigned kind = random() % 20;
    if (kind == 0) {
      rtf += "\\trowd\\cellx2000\\cellx4000 cell\\cell value\\cell\\row\r\n";
    } else if (kind == 1) {
      rtf += "{\\field{\\*\\fldinst HYPERLINK \"http://example.org/\"}{\\fldrslt \\cf2\\ul link}}";
    }
    const int words = 5 + static_cast<int>(random() % 25);
    for (int i = 0; i < words; ++i) {
      // 0 to 19 pick a plain word, 20 to 23 one of the first four words in bold, 24 to 26 the
      // special characters. 27 to 39 wrap round to words 7 to 19, for example 27 % 20 = 7, so the
      // index stays inside the table of 20.
      const unsigned pick = random() % 40;
      if (pick < 20) {
        rtf += kWords[pick];
      } else if (pick < 24) {
        rtf += "{\\b ";
        rtf += kWords[pick - 20];
        rtf += "}";
      } else if (pick == 24) {
        rtf += "caf\\'e9";
      } else if (pick == 25) {
        // Font 2 is declared with charset 204, so these bytes are Cyrillic letters; the closing
        // brace brings back the font in force before the group.
        rtf += "{\\f2 \\'cf\\'f0\\'e8}";
      } else if (pick == 26) {
        rtf += "\\u8364?";
      } else {
        rtf += kWords[pick % 20];
      }
      rtf += ' ';
    }
    rtf += "\\par\r\n";
  }
  return rtf + "}";
}

// Built at the first call and kept until the program ends, so the returned reference stays valid.
// The benchmarks call it before their loops to keep the building out of the measured time.
const std::string& Document() {
  static const std::string document = MakeDocument(kDocumentSize);
  return document;
}

const std::string& Compressed() {
  static const std::string compressed = platform::CompressRtf(Document());
  return compressed;
}

// Nanoseconds of one plain copy of the document, as the fastest of a few.
double CopyNanoseconds() {
  const std::string& source = Document();
  // Filling the target touches its memory before the first timed copy.
  std::string target(source.size(), '\0');
  double best = 1e18;
  for (int run = 0; run < 20; ++run) {
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(target.data(), source.data(), source.size());
    // These two calls make the copied bytes count as used, so the compiler can't drop the memcpy;
    // they must come before the second clock reading.
    benchmark::DoNotOptimize(target.data());
    benchmark::ClobberMemory();
    const auto end = std::chrono::steady_clock::now();
    best = std::min(best, std::chrono::duration<double, std::nano>(end - start).count());
  }
  return best;
}

void BM_LzfuDecompress(benchmark::State& state) {
  const std::string& compressed = Compressed();
  std::string rtf;
  // A clock of its own, started once the compressed data exists, supplies the time for copy_ratio.
  const auto start = std::chrono::steady_clock::now();
  for (auto _ : state) {
    if (platform::DecompressRtf(compressed, rtf) != platform::CompressedRtfError::kNone) {
      state.SkipWithError("decompression failed");
      // SkipWithError only marks the run as failed; leaving the loop takes the break.
      break;
    }
    benchmark::DoNotOptimize(rtf.data());
  }
  // The lower bound of 1 avoids a division by zero when no iteration was completed.
  const double perIteration =
      std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count() /
      static_cast<double>(std::max<benchmark::IterationCount>(state.iterations(), 1));
  // Counts decompressed bytes, so the rate can be set beside that of BM_PlainCopy.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(Document().size()));
  state.counters["compression"] = static_cast<double>(Document().size()) / static_cast<double>(compressed.size());
  // The copies are timed only after perIteration is fixed, so they don't add to it. With 800 µs
  // per decompression and 100 µs per copy the counter shows 8.
  state.counters["copy_ratio"] = perIteration / CopyNanoseconds();
}
BENCHMARK(BM_LzfuDecompress)->Unit(benchmark::kMicrosecond);

void BM_PlainCopy(benchmark::State& state) {
  const std::string& source = Document();
  // Declared outside the loop so that passes after the first reuse its storage and measure the
  // copy rather than an allocation.
  std::string target;
  for (auto _ : state) {
    target.assign(source);
    benchmark::DoNotOptimize(target.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_PlainCopy)->Unit(benchmark::kMicrosecond);

void BM_LzfuCompress(benchmark::State& state) {
  const std::string& document = Document();
  // The result is a temporary, so creating and freeing it is part of each measured pass.
  for (auto _ : state) benchmark::DoNotOptimize(platform::CompressRtf(document));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
}
BENCHMARK(BM_LzfuCompress)->Unit(benchmark::kMillisecond);

void BM_RtfToVisibleText(benchmark::State& state) {
  const std::string& document = Document();
  // Holds the text length from the last pass; each pass renders the same document.
  size_t characters = 0;
  for (auto _ : state) {
    const platform::RtfTextResult result = platform::RtfToVisibleText(document);
    characters = result.text.size();
    benchmark::DoNotOptimize(result.text.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(document.size()));
  state.counters["characters"] = static_cast<double>(characters);
}
BENCHMARK(BM_RtfToVisibleText)->Unit(benchmark::kMillisecond);

}  // namespace
