// The notice put into message bodies: one HTML-in-RTF body of 256 KB to 2 MB
// (the 1 MB size is the one to quote; the sizes together show the growth),
// and 1000 or 10000 ordinary messages' bodies one after another, each beside
// GMime reading the same bodies as MIME messages in the same run (the
// gmime_ratio counter is insertion time over GMime's time).
#include <benchmark/benchmark.h>

#include <gmime/gmime.h>

#include <chrono>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "mapiactions/bodies/body_text.h"
#include "platform/mapi/mime/rtf_body.h"

namespace {

// An HTML body of about the size: paragraphs of words with markup, links,
// entities and non-ASCII text, as mail clients write them.
std::u16string MakeHtml(size_t size, unsigned seed) {
  static const char16_t* const kWords[] = {
      u"the",    u"mailbox", u"archive", u"folder",      u"message", u"server", u"quota",         u"owner", u"report",
      u"public", u"store",   u"moved",   u"M\u00fcller", u"size",    u"limit",  u"\u00e9t\u00e9", u"policy"};
  std::mt19937 random(seed);
  std::u16string html = u"<html><head><style>p{margin:0}</style></head><body>";
  while (html.size() < size) {
    html += u"<p class=\"x\">";
    const int words = 5 + static_cast<int>(random() % 30);
    for (int i = 0; i < words; ++i) {
      const unsigned kind = random() % 40;
      if (kind == 0) {
        html += u"<a href=\"http://example.org/a?b=1&amp;c=2\">link</a> ";
      } else if (kind == 1) {
        html += u"<b>bold</b> &amp; ";
      }
      html += kWords[random() % std::size(kWords)];
      html += u' ';
    }
    html += u"</p>\r\n";
  }
  return html + u"</body></html>";
}

std::u16string Wide(const std::string& ascii) { return std::u16string(ascii.begin(), ascii.end()); }

std::string Utf8(const std::u16string& text) {
  std::string out;
  for (const char16_t c : text) {
    if (c < 0x80) {
      out += static_cast<char>(c);
    } else if (c < 0x800) {
      out += static_cast<char>(0xC0 | (c >> 6));
      out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
      out += static_cast<char>(0xE0 | (c >> 12));
      out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (c & 0x3F));
    }
  }
  return out;
}

struct Body {
  std::u16string rtf;  // the HTML in RTF, as the store answers it
  std::string mime;    // the same HTML as a MIME message
};

Body MakeBody(size_t size, unsigned seed) {
  const std::u16string html = MakeHtml(size, seed);
  return {Wide(platform::EncapsulateHtmlInRtf(html)),
          "From: a@example.org\r\nTo: b@example.org\r\nSubject: s\r\nMIME-Version: 1.0\r\n"
          "Content-Type: text/html; charset=utf-8\r\nContent-Transfer-Encoding: 8bit\r\n\r\n" +
              Utf8(html)};
}

body_text::NoticeParts Notice() {
  body_text::NoticeParts parts;
  parts.header = u"Attachments were moved";
  parts.entry.before = u"Moved: Q1 report.xlsx ";
  parts.entry.target = u"file://\\\\srv\\share\\xlsx\\Q1 report.xlsx";
  parts.entry.hasLink = true;
  return parts;
}

void Insert(const Body& body, const body_text::NoticeParts& parts) {
  std::u16string text = body.rtf;
  if (body_text::InsertNotice(text, body_text::kRtfFromHtml, parts) != 0) std::abort();
  benchmark::DoNotOptimize(text.data());
}

// GMime reading the message and its HTML part's content.
void ReadWithGMime(const Body& body) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(body.mime.data(), body.mime.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  if (message == nullptr) std::abort();
  GMimeObject* part = g_mime_message_get_body(message);
  GMimeDataWrapper* content = GMIME_IS_PART(part) ? g_mime_part_get_content(GMIME_PART(part)) : nullptr;
  if (content != nullptr) {
    GMimeStream* out = g_mime_stream_mem_new();
    g_mime_data_wrapper_write_to_stream(content, out);
    benchmark::DoNotOptimize(g_mime_stream_length(out));
    g_object_unref(out);
  }
  g_object_unref(message);
  g_object_unref(parser);
  g_object_unref(stream);
}

template <class Work>
double Seconds(Work work) {
  const auto start = std::chrono::steady_clock::now();
  work();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_InsertIntoHtmlBody(benchmark::State& state) {
  g_mime_init();
  const Body body = MakeBody(static_cast<size_t>(state.range(0)), 7);
  const body_text::NoticeParts parts = Notice();
  double inserting = 0;
  double reading = 0;
  for (auto _ : state) {
    inserting += Seconds([&] { Insert(body, parts); });
    state.PauseTiming();
    reading += Seconds([&] { ReadWithGMime(body); });
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.rtf.size()));
  state.SetComplexityN(state.range(0));
  state.counters["gmime_ratio"] = reading > 0 ? inserting / reading : 0;
}
BENCHMARK(BM_InsertIntoHtmlBody)
    ->RangeMultiplier(2)
    ->Range(256 << 10, 2 << 20)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_InsertIntoMessages(benchmark::State& state) {
  g_mime_init();
  std::vector<Body> bodies;
  for (int64_t i = 0; i < state.range(0); ++i) bodies.push_back(MakeBody(3000, static_cast<unsigned>(i)));
  const body_text::NoticeParts parts = Notice();
  double inserting = 0;
  double reading = 0;
  for (auto _ : state) {
    inserting += Seconds([&] {
      for (const Body& body : bodies) Insert(body, parts);
    });
    state.PauseTiming();
    reading += Seconds([&] {
      for (const Body& body : bodies) ReadWithGMime(body);
    });
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.SetComplexityN(state.range(0));
  state.counters["gmime_ratio"] = reading > 0 ? inserting / reading : 0;
}
BENCHMARK(BM_InsertIntoMessages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity(benchmark::oN);

}  // namespace
