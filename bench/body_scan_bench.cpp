// The hyperlink scan of message bodies: the whole scan of an HTML body
// carried in RTF (find the links, write the marked copy, render it, read the
// links back, find the notice) at 64 KB, 256 KB and 1 MB, and of 10^4
// ordinary messages; beside each, GMime reading the same bodies from their
// MIME messages (parse, and decode the body part). The gmime_ratio counter
// is the scan's time over GMime's, measured in the same run; ns_per_byte
// shows whether the scan's cost grows with the body's size alone.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <chrono>
#include <random>
#include <string>
#include <vector>

#include "mapiactions/bodies/hyperlink_scan.h"
#include "platform/mapi/mime/rtf_body.h"
#include "platform/richedit/rtf_text.h"

namespace {

std::u16string Widen(const std::string& bytes) {
  std::u16string text(bytes.size(), u'\0');
  for (size_t i = 0; i < bytes.size(); ++i) text[i] = static_cast<unsigned char>(bytes[i]);
  return text;
}

std::u16string Utf16OfAscii(const std::string& text) { return std::u16string(text.begin(), text.end()); }

// An HTML newsletter body of about the size: paragraphs of words with a
// link every few lines, as anchors and as typed URLs.
std::string MakeHtml(size_t size, unsigned seed) {
  static const char* const kWords[] = {"the",   "mailbox", "archive", "folder", "message", "server", "quota",
                                       "owner", "report",  "public",  "store",  "moved",   "weekly", "size",
                                       "limit", "user",    "domain",  "rule",   "policy",  "news"};
  std::mt19937 random(seed);
  std::string html = "<html><head><title>News</title></head><body>\r\n";
  int link = 0;
  while (html.size() < size) {
    html += "<p>";
    const int words = 20 + static_cast<int>(random() % 40);
    for (int i = 0; i < words; ++i) {
      html += kWords[random() % 20];
      html += ' ';
    }
    const unsigned kind = random() % 3;
    if (kind == 0) {
      html += "<a href=\"https://news.example.org/item/" + std::to_string(link++) + "?ref=mail\">read more</a> ";
    } else if (kind == 1) {
      html += "see http://www.example.com/page/" + std::to_string(link++) + " today ";
    }
    html += "</p>\r\n";
  }
  html += "</body></html>\r\n";
  return html;
}

std::string MimeOf(const std::string& html) {
  return "From: Ann Lee <ann@example.org>\r\n"
         "To: Bob Stone <bob@example.org>\r\n"
         "Subject: News\r\n"
         "Date: Mon, 06 Jan 2025 09:00:00 +0000\r\n"
         "MIME-Version: 1.0\r\n"
         "Content-Type: text/html; charset=us-ascii\r\n"
         "\r\n" +
         html;
}

struct Body {
  std::string mime;    // the message as stored
  std::u16string rtf;  // its body as the store hands it out: HTML in RTF
};

Body MakeBody(size_t htmlSize, unsigned seed) {
  const std::string html = MakeHtml(htmlSize, seed);
  return {MimeOf(html), Widen(platform::EncapsulateHtmlInRtf(Utf16OfAscii(html)))};
}

// The scan as the hyperlink action does it, without the blocks: the links
// and their readable text.
size_t Scan(const std::u16string& rtf) {
  const VOKBodyHyperlinkScan scan = VOKScanBodyHyperlinks(rtf, VOKBodyKindOfText(rtf));
  if (!scan.ok) std::abort();
  size_t links = scan.links.size();
  if (links == 0) return 0;
  const std::u16string marked = VOKWriteHyperlinkMarkers(rtf, scan.links);
  std::string bytes(marked.size(), '\0');
  for (size_t i = 0; i < marked.size(); ++i) bytes[i] = static_cast<char>(marked[i]);
  const platform::RtfTextResult rendered = platform::RtfToVisibleText(bytes);
  benchmark::DoNotOptimize(VOKFindHyperlinkMarkers(rendered.text, links).size());
  benchmark::DoNotOptimize(VOKFindOwnSection(rtf).empty);
  return links;
}

// GMime on the same message: parse it and decode its body part.
size_t ReadWithGMime(const std::string& mime) {
  GMimeStream* stream = g_mime_stream_mem_new_with_buffer(mime.data(), mime.size());
  GMimeParser* parser = g_mime_parser_new_with_stream(stream);
  GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
  size_t read = 0;
  if (message != nullptr) {
    GMimeObject* body = g_mime_message_get_body(message);
    if (body != nullptr && GMIME_IS_PART(body)) {
      GMimeDataWrapper* content = g_mime_part_get_content(GMIME_PART(body));
      GMimeStream* out = g_mime_stream_mem_new();
      g_mime_data_wrapper_write_to_stream(content, out);
      read = static_cast<size_t>(g_mime_stream_length(out));
      g_object_unref(out);
    }
    g_object_unref(message);
  }
  g_object_unref(parser);
  g_object_unref(stream);
  return read;
}

double Seconds(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_ScanHtmlInRtf(benchmark::State& state) {
  g_mime_init();
  const Body body = MakeBody(static_cast<size_t>(state.range(0)) * 1024, 42);
  size_t links = 0;
  double scanned = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    links = Scan(body.rtf);
    scanned += Seconds(start);
  }
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < 5; ++i) benchmark::DoNotOptimize(ReadWithGMime(body.mime));
  const double gmime = Seconds(start) / 5;
  const double perScan = scanned / static_cast<double>(state.iterations());
  state.counters["links"] = static_cast<double>(links);
  state.counters["rtf_bytes"] = static_cast<double>(body.rtf.size());
  state.counters["ns_per_byte"] = perScan * 1e9 / static_cast<double>(body.rtf.size());
  state.counters["gmime_ratio"] = perScan / gmime;
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(body.rtf.size()));
}
BENCHMARK(BM_ScanHtmlInRtf)->Arg(64)->Arg(256)->Arg(1024)->Arg(4096)->Unit(benchmark::kMillisecond);

const std::vector<Body>& Messages(int count) {
  static std::vector<Body> messages;
  if (static_cast<int>(messages.size()) != count) {
    messages.clear();
    for (int i = 0; i < count; ++i) messages.push_back(MakeBody(1500 + (i % 7) * 400, static_cast<unsigned>(i)));
  }
  return messages;
}

void BM_ScanMessages(benchmark::State& state) {
  g_mime_init();
  const std::vector<Body>& messages = Messages(static_cast<int>(state.range(0)));
  double scanned = 0;
  size_t links = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    links = 0;
    for (const Body& body : messages) links += Scan(body.rtf);
    scanned += Seconds(start);
  }
  const auto start = std::chrono::steady_clock::now();
  for (const Body& body : messages) benchmark::DoNotOptimize(ReadWithGMime(body.mime));
  const double gmime = Seconds(start);
  state.counters["links"] = static_cast<double>(links);
  state.counters["gmime_ratio"] = scanned / static_cast<double>(state.iterations()) / gmime;
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ScanMessages)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
