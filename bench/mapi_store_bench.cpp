// Mail messages: the row walk over a Maildir folder of 10^4 messages
// (subject, size, sender and delivery time of each, read through the store
// and the message model into a table that is walked 100 rows at a time)
// beside GMime parsing the same files directly for the same four values, in
// the same run (the parse_ratio counter is the walk's time over the direct
// parse's). LZFu decompression beside a plain copy is rtf_bench.
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_props.h"
#include "platform/mapi/objects/mapi_table.h"
#include "platform/mapi/mime/mime_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"

namespace {

using namespace platform;

// A message as mail clients send them: a text and HTML alternative, every
// fifth one with a 16 KB attachment.
std::string MakeMessage(int index) {
  // The same twelve lines go into the plain text part and, inside a pre element, into the HTML
  // part.
  std::string text;
  for (int line = 0; line < 12; ++line) {
    text += "Line " + std::to_string(line) + " of message " + std::to_string(index) +
            " about the quarterly mailbox report and its archive.\n";
  }
  // The Received header has to end in "; " and a date, because ParseDirectly takes the delivery
  // time from there. The minute is 10 + index % 50, so it runs from 10 to 59 and keeps two digits.
  std::string message = "Return-Path: <sender" + std::to_string(index % 50) +
                        "@example.org>\n"
                        "Received: from mx.example.org by mail.example.org; Tue, 15 Dec 2026 07:" +
                        std::to_string(10 + index % 50) + ":00 +0000\n" + "From: Sender " + std::to_string(index % 50) +
                        " <sender" + std::to_string(index % 50) +
                        "@example.org>\n"
                        "To: Ann Lee <ann@example.org>\n"
                        "Subject: Report " +
                        std::to_string(index) +
                        " =?utf-8?q?f=C3=BCr?= the team\n"
                        "Date: Tue, 15 Dec 2026 07:00:00 +0000\n"
                        "Message-ID: <" +
                        std::to_string(index) +
                        "@example.org>\n"
                        "MIME-Version: 1.0\n"
                        "Content-Type: multipart/mixed; boundary=\"m\"\n\n"
                        "--m\n"
                        "Content-Type: multipart/alternative; boundary=\"a\"\n\n"
                        "--a\nContent-Type: text/plain; charset=utf-8\n\n" +
                        text + "--a\nContent-Type: text/html; charset=utf-8\n\n<html><body><pre>" + text +
                        "</pre></body></html>\n--a--\n";
  if (index % 5 == 0) {
    message +=
        "--m\nContent-Type: application/pdf; name=\"report.pdf\"\n"
        "Content-Disposition: attachment; filename=\"report.pdf\"\nContent-Transfer-Encoding: base64\n\n";
    // 280 lines of 76 base64 characters are 21280 characters, which decode to 15960 bytes.
    for (int line = 0; line < 280; ++line) message += std::string(76, 'Q') + "\n";
  }
  return message + "--m--\n";
}

struct Folder {
  // Declared first and so destroyed last, after the store that works inside this root.
  ScopedMachineRoot root;
  std::unique_ptr<StoreBackend> store;
  FolderId folder = kNoFolder;
  std::vector<std::string> paths;
};

// A mailbox whose Inbox holds `count` messages, delivered into cur/ as
// another program delivers them.
Folder& FolderOf(int count) {
  // A folder is kept for each size, so both benchmarks work on the same files when they ask for
  // the same count.
  static std::map<int, std::unique_ptr<Folder>> folders;
  std::unique_ptr<Folder>& made = folders[count];
  if (made == nullptr) {
    made = std::make_unique<Folder>();
    const std::string place = MailboxStoreFolder(u"MAIL01", u"bench");
    if (OpenMaildirStore(place, StoreKind::kMailbox, true, &made->store) != S_OK) std::abort();
    for (int i = 0; i < count; ++i) {
      // Adding 100000 keeps the number at six digits, so message 42 is M100042 and the names sort
      // in index order for the sizes used here. The ending ":2,S" is the Maildir mark for a
      // message that has been seen.
      const std::string path = place + "/cur/1797318000.M" + std::to_string(100000 + i) + "P1.bench:2,S";
      std::ofstream(path, std::ios::binary) << MakeMessage(i);
      made->paths.push_back(path);
    }
    // The store that made the folder is closed and a new one opened, so the measured store starts
    // with the files already in place.
    made->store.reset();
    if (OpenMaildirStore(place, StoreKind::kMailbox, false, &made->store) != S_OK) std::abort();
    made->folder = made->store->InboxFolder();
  }
  return *made;
}

// WalkRows uses the position in this list for its values and properties alike. Its switch treats a
// type other than text or long as a time, so a column of a new type needs a case of its own.
constexpr ULONG kColumns[] = {PR_SUBJECT_W, PR_MESSAGE_SIZE, PR_SENDER_NAME_W, PR_MESSAGE_DELIVERY_TIME};
constexpr ULONG kColumnCount = sizeof(kColumns) / sizeof(kColumns[0]);

// One walk: every message's four values into rows, then the rows read 100
// at a time. The number of rows read.
size_t WalkRows(Folder& folder) {
  std::vector<MessageInfo> messages;
  if (folder.store->ListMessages(folder.folder, &messages) != S_OK) std::abort();
  auto rows = std::make_shared<MapiRowList>();
  for (const MessageInfo& info : messages) {
    std::string bytes;
    if (folder.store->ReadMessage(folder.folder, info.unique_name, &bytes) != S_OK) std::abort();
    std::unique_ptr<MimeMessage> message =
        MimeMessage::Parse(bytes, {info.flags, info.created_filetime, info.modified_filetime});
    if (message == nullptr) std::abort();
    SPropValue values[kColumnCount];
    // A text value points into its entry here, so this array must stay alive until AddRow has
    // returned.
    MimeProperty properties[kColumnCount];
    for (ULONG i = 0; i < kColumnCount; ++i) {
      // Set first, so a property the message lacks still fills its column with a not-found value
      // and the row keeps its four columns.
      values[i] = NotFoundValue(kColumns[i]);
      if (!message->GetProperty(kColumns[i], properties[i])) continue;
      values[i].ulPropTag = kColumns[i];
      switch (PROP_TYPE(kColumns[i])) {
        case PT_UNICODE: values[i].Value.lpszW = properties[i].text.data(); break;
        case PT_LONG: values[i].Value.l = static_cast<LONG>(properties[i].number); break;
        default:
          // The 64-bit time is split into two halves: 0x0000000100000002 gives a low part of 2 and
          // a high part of 1.
          values[i].Value.ft.dwLowDateTime = static_cast<DWORD>(properties[i].number);
          values[i].Value.ft.dwHighDateTime = static_cast<DWORD>(static_cast<ULONGLONG>(properties[i].number) >> 32);
          break;
      }
    }
    if (rows->AddRow(kColumnCount, values) != S_OK) std::abort();
  }
  LPSPropTagArray columns = nullptr;
  if (NewPropTagArray(kColumnCount, kColumns, &columns) != S_OK) std::abort();
  IMAPITable* table = nullptr;
  if (CreateMapiTable(rows, columns, &table) != S_OK) std::abort();
  MAPIFreeBuffer(columns);
  size_t read = 0;
  // The walk ends at the first empty batch. With full batches, 1000 messages take ten calls for
  // the rows and one more that returns none.
  for (;;) {
    LPSRowSet batch = nullptr;
    if (table->QueryRows(100, 0, &batch) != S_OK) std::abort();
    // The count is copied because the batch is freed before it is tested.
    const ULONG count = batch->cRows;
    read += count;
    FreeProws(batch);
    if (count == 0) break;
  }
  table->Release();
  return read;
}

// GMime alone on the same files: read, parse, and the same four values.
size_t ParseDirectly(const Folder& folder) {
  size_t parsed = 0;
  for (const std::string& path : folder.paths) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    // A file that GMime cannot turn into a message is left out of the count, but its parser and
    // stream are still released below.
    if (message != nullptr) {
      benchmark::DoNotOptimize(g_mime_message_get_subject(message));
      // The list belongs to the message and is not released here. It can be empty, so its length
      // is checked before the first address is read.
      InternetAddressList* from = g_mime_message_get_from(message);
      if (from != nullptr && internet_address_list_length(from) > 0) {
        benchmark::DoNotOptimize(internet_address_get_name(internet_address_list_get_address(from, 0)));
      }
      const char* received = g_mime_object_get_header(GMIME_OBJECT(message), "Received");
      if (received != nullptr) {
        // The date follows the last semicolon of the header, and the + 1 steps over it. This
        // relies on the header containing one, as MakeMessage writes it.
        GDateTime* date = g_mime_utils_header_decode_date(std::strrchr(received, ';') + 1);
        if (date != nullptr) g_date_time_unref(date);
      }
      benchmark::DoNotOptimize(bytes.size());
      // The subject, the addresses and the header text belong to the message, so it is released
      // after the last of them has been used.
      g_object_unref(message);
      ++parsed;
    }
    g_object_unref(parser);
    g_object_unref(stream);
  }
  return parsed;
}

void BM_GMimeDirect(benchmark::State& state) {
  g_mime_init();
  // The folder is made before the timed loop, so writing the files is not measured.
  const Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(ParseDirectly(folder));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_GMimeDirect)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_StoreRowWalk(benchmark::State& state) {
  g_mime_init();
  Folder& folder = FolderOf(static_cast<int>(state.range(0)));
  double walked = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    // A walk that returns a different number of rows aborts, so a partial walk cannot pass as a
    // fast one.
    if (WalkRows(folder) != static_cast<size_t>(state.range(0))) std::abort();
    walked += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  // The direct parse of the same files, measured once in this run.
  const auto start = std::chrono::steady_clock::now();
  benchmark::DoNotOptimize(ParseDirectly(folder));
  const double direct = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  state.SetItemsProcessed(state.iterations() * state.range(0));
  // The walk's time is averaged over the iterations before it is divided by the single direct
  // parse: 6 s over 3 iterations against 0.5 s gives 4.
  state.counters["parse_ratio"] = walked / static_cast<double>(state.iterations()) / direct;
}
BENCHMARK(BM_StoreRowWalk)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
