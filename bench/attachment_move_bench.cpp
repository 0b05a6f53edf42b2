// Moving attachments out of a mailbox: N stored messages, 30 % of them with
// one attachment of 100 KB, each attachment moved to a folder of files by the
// attachment move (file written, attachment deleted, notice with the link
// written into the body, message saved). Beside it, in the same run, two
// references for the same work: a plain copy loop of the same attachment
// bytes (extracted to files beforehand) into another folder, and GMime
// rewriting the same messages (parse, drop the attachment part, add a line
// to the text part, write the message to a new file and rename it over the
// old one). A third reference is the plain copy with the flushes a
// crash-safe move cannot do without: each attachment's bytes written to a
// temporary file, flushed, renamed into place and its folder flushed (the
// file lasts before the message that points at it changes), each message's
// new bytes written, flushed and renamed over the old, and the messages'
// folder flushed once at the end (the messages last before the run records
// them done). The moves run as a walk over the folder runs them, inside one
// batch of folder flushes. Counters: copy_ratio, durable_ratio and
// gmime_ratio (the move's time over the reference's), us_per_message (for the
// growth from 10^3 to 10^4 messages).
#include <benchmark/benchmark.h>
#include <gmime/gmime.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_mail.h"
#include "config/classes.h"
#include "core/strings/literal.h"
#include "directory/classes.h"
#include "directory/objects/ad_object.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/placeholders.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/options/mapi_options.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/attachments/attachment_save.h"
#include "mapiactions/classes.h"
#include "mapiactions/messages/body_action_declarations.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/folder_flush.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"
#include "testsupport/stepping_clock.h"
#include "testsupport/mime_text.h"
#include "testsupport/test_files.h"

namespace {

[[noreturn]] void Fail(const char* what, int line) {
  std::fprintf(stderr, "attachment_move_bench: %s (line %d)\n", what, line);
  std::abort();
}
#define VOK_BENCH_FAIL(what) Fail(what, __LINE__)

using bench_mail::AttachmentBytes;
using bench_mail::AttachmentName;
using bench_mail::HasAttachment;

std::string MakeMessage(int index) {
  const std::string n = std::to_string(index);
  const std::string head = "From: Sender <sender@example.org>\r\nTo: Ann Lee <ann@example.org>\r\nSubject: Report " +
                           n + "\r\nDate: Tue, 15 Dec 2026 07:00:00 +0000\r\nMessage-ID: <" + n +
                           "@example.org>\r\nMIME-Version: 1.0\r\n";
  return bench_mail::MessageWithHead(index, head);
}

using platform_test::WindowsPath;

// The framework around the moves: its classes, an application with the
// notice templates whose placeholders the system's lookups resolve, a
// server with the global mail options, and a clock whose sleeps cost
// nothing.
struct Framework {
  Framework() {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords,
    };
    RegisterAllClasses(kLibraries);
    InitMapiActionsLibrary();
    VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    platform::RegisterMapiModule();
    MapiEntryPoints().freeProws = &FreeProws;
    MapiEntryPoints().freeBuffer = &MAPIFreeBuffer;
    MapiEntryPoints().allocateBuffer = &MAPIAllocateBuffer;
    MapiEntryPoints().allocateMore = &MAPIAllocateMore;
    MapiEntryPoints().rtfSync = &RTFSync;
    MapiEntryPoints().wrapCompressedRTFStream = &WrapCompressedRTFStream;
    app.SetResolver([](const CString& path, const CVOKObject* context, CVOKString& out) -> BOOL {
      CVOKErrors errors;
      return VOKExpandPlaceholders(CVOKString(CString(u"<%") + path + CString(u"%>")), context, out, FALSE, errors,
                                   VOKPlaceholderResources{});
    });
    app.SetResourceFile(CString(u"QK Attachment Information Moved.dat"),
                        CString(u"The attachment <%ResultFile.FullName%> was moved to "
                                u"&#HYPERLINK\"<%ResultFile.Hyperlink%>\";"));
    app.SetResourceFile(CString(u"Attachment Information Header.txt"),
                        CString(u"Attachments of this message were moved or removed by Mail Steward:"));
    server.AddSubBlock(&options, 0);
    options.GetMessageTextAddCompanyName().SetValue(FALSE);
    mailbox.AddSubBlock(&owner, 0, CString(u"MailObjectSource"));
  }
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CSteppingClock clock{std::chrono::microseconds(0)};
  CZIBVOKThreadInfo thread;
  CZIBVOKADServer server;
  CZIBVOKMapiOptionsGlobal options;
  CVOKInfoBlock mailbox;
  CVOKInfoBlock owner;
};

// A machine root with the mailbox of N messages, the attachments extracted
// as files for the copy reference, and empty target folders.
struct Mailbox {
  explicit Mailbox(int count) {
    place = platform::MailboxStoreFolder(u"MAIL01", u"bench");
    std::unique_ptr<platform::StoreBackend> opened;
    if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, true, &opened) != S_OK)
      VOK_BENCH_FAIL("a step failed");
    for (int i = 0; i < count; ++i) {
      std::ofstream(place + "/cur/1797318000.M" + std::to_string(100000 + i) + "P1.bench:2,S", std::ios::binary)
          << MakeMessage(i);
      if (HasAttachment(i)) {
        std::filesystem::create_directories(root.Path() + "/extracted");
        std::ofstream(root.Path() + "/extracted/" + AttachmentName(i), std::ios::binary) << AttachmentBytes(i);
      }
    }
    opened.reset();
    if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, false, &opened) != S_OK)
      VOK_BENCH_FAIL("a step failed");
    store = std::move(opened);
    for (const char* folder : {"/moved", "/copied", "/gmime", "/durable", "/durable-messages"})
      std::filesystem::create_directories(root.Path() + folder);
  }
  platform::ScopedMachineRoot root;
  std::string place;
  std::shared_ptr<platform::StoreBackend> store;
};

// The attachment move of every message that has an attachment; the number
// moved.
int MoveAll(Framework& framework, Mailbox& box) {
  std::vector<platform::MessageInfo> messages;
  if (box.store->ListMessages(box.store->InboxFolder(), &messages) != S_OK) VOK_BENCH_FAIL("a step failed");
  CZAVOKMapiAttachmentMove move;
  move.SetParentLink(&framework.server);
  move.GetOptionsLocation().GetSubfolder().SetValue(FALSE);
  move.GetOptionsLocation().GetNetworkFolder().SetFullPath(
      CString((WindowsPath(box.root.Path() + "/moved") + u"\\").c_str()));
  move.GetOptionsSubfolder().GetCreateStructure().SetValue(FALSE);
  int moved = 0;
  const platform::FolderFlushBatch flushes;
  for (const platform::MessageInfo& info : messages) {
    CZIBVOKMapiMessage message;
    message.SetParentLink(&framework.mailbox);
    platform::StoreMessageSite site;
    site.store = box.store;
    site.folder = box.store->InboxFolder();
    site.unique_name = info.unique_name;
    site.folder_entry_id = platform::MakeFolderEntryId(box.store->StoreGuid(), site.folder);
    LPMESSAGE opened = nullptr;
    if (platform::OpenStoreMessage(site, MAPI_MODIFY, &opened) != S_OK) VOK_BENCH_FAIL("a step failed");
    message.GetMessageInterface().QueryInterfaceFrom(opened, TRUE);
    CZAVOKMapiMessageAttachmentsGet get;
    if (!get.RunProcess(&message)) VOK_BENCH_FAIL("a step failed");
    CZIBVOKMapiAttachment* attachment = message.GetAttachments().GetAttachmentAt(0);
    if (attachment == nullptr) continue;
    if (!move.Run(attachment, FALSE)) {
      CVOKString text;
      move.GetErrorsText(text, TRUE, TRUE);
      std::fprintf(stderr, "move failed (%d errors, first %lu): %s\n", move.GetErrorCount(),
                   move.GetErrorCount() > 0 ? static_cast<unsigned long>(move.GetError(0)->GetCode()) : 0ul,
                   text.GetCString().ToUtf8().c_str());
      VOK_BENCH_FAIL("the move failed");
    }
    ++moved;
  }
  move.SetParentLink(nullptr);
  return moved;
}

// The plain copy of the extracted attachment bytes.
int CopyAll(Mailbox& box) {
  int copied = 0;
  std::vector<char> buffer(1 << 16);
  for (const auto& entry : std::filesystem::directory_iterator(box.root.Path() + "/extracted")) {
    std::FILE* in = std::fopen(entry.path().c_str(), "rb");
    std::FILE* out = std::fopen((box.root.Path() + "/copied/" + entry.path().filename().string()).c_str(), "wb");
    if (in == nullptr || out == nullptr) VOK_BENCH_FAIL("a step failed");
    size_t got = 0;
    while ((got = std::fread(buffer.data(), 1, buffer.size(), in)) > 0) std::fwrite(buffer.data(), 1, got, out);
    std::fclose(in);
    std::fclose(out);
    ++copied;
  }
  return copied;
}

// The plain copy with the flushes a crash-safe move needs: per attachment
// its file (flushed, renamed, folder flushed) and its message's new bytes
// (flushed, renamed); the messages' folder flushed once at the end.
int CopyDurablyAll(Mailbox& box) {
  int copied = 0;
  const std::string files = box.root.Path() + "/durable";
  const std::string messages = box.root.Path() + "/durable-messages";
  for (const auto& entry : std::filesystem::directory_iterator(box.root.Path() + "/extracted")) {
    const std::string name = entry.path().filename().string();
    if (!bench_mail::WriteDurably(files, name, platform_test::ReadAll(entry.path().string()), true) ||
        !bench_mail::WriteDurably(messages, name + ".eml", MakeMessage(copied), false)) {
      VOK_BENCH_FAIL("a step failed");
    }
    ++copied;
  }
  if (!bench_mail::FlushFolder(messages)) VOK_BENCH_FAIL("a step failed");
  return copied;
}

// GMime rewriting each message with an attachment: the attachment part
// removed, a line added to the text part, the message written to a new file
// and renamed over the old one.
int RewriteAll(Mailbox& box) {
  int rewritten = 0;
  for (const auto& entry : std::filesystem::directory_iterator(box.place + "/cur")) {
    const std::string bytes = platform_test::ReadAll(entry.path().string());
    if (bytes.find("Content-Disposition: attachment") == std::string::npos) continue;
    GMimeStream* stream = g_mime_stream_mem_new_with_buffer(bytes.data(), bytes.size());
    GMimeParser* parser = g_mime_parser_new_with_stream(stream);
    GMimeMessage* message = g_mime_parser_construct_message(parser, nullptr);
    g_object_unref(parser);
    g_object_unref(stream);
    if (message == nullptr) VOK_BENCH_FAIL("a step failed");
    auto* mixed = GMIME_MULTIPART(g_mime_message_get_mime_part(message));
    g_mime_multipart_remove_at(mixed, 1);
    auto* text = GMIME_TEXT_PART(g_mime_multipart_get_part(mixed, 0));
    char* body = g_mime_text_part_get_text(text);
    std::string changed = std::string(body) + "The attachment was moved to file://somewhere\r\n";
    g_free(body);
    g_mime_text_part_set_text(text, changed.c_str());
    const std::string temp = box.root.Path() + "/gmime/" + entry.path().filename().string();
    GMimeStream* out = g_mime_stream_file_open(temp.c_str(), "wb", nullptr);
    if (out == nullptr) VOK_BENCH_FAIL("a step failed");
    g_mime_object_write_to_stream(GMIME_OBJECT(message), nullptr, out);
    g_mime_stream_flush(out);
    g_object_unref(out);
    g_object_unref(message);
    std::filesystem::rename(temp, box.root.Path() + "/gmime/" + entry.path().filename().string() + ".done");
    ++rewritten;
  }
  return rewritten;
}

void BM_AttachmentMove(benchmark::State& state) {
  static Framework framework;
  static const bool gmime = (g_mime_init(), true);
  benchmark::DoNotOptimize(gmime);
  const int count = static_cast<int>(state.range(0));
  double moveSeconds = 0;
  double copySeconds = 0;
  double gmimeSeconds = 0;
  double durableSeconds = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Mailbox box(count);
    // The references first: both read the messages and files as they are
    // before any move.
    auto start = std::chrono::steady_clock::now();
    const int copied = CopyAll(box);
    copySeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    const int durable = CopyDurablyAll(box);
    durableSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    const int rewritten = RewriteAll(box);
    gmimeSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.ResumeTiming();
    start = std::chrono::steady_clock::now();
    const int moved = MoveAll(framework, box);
    moveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    state.PauseTiming();
    if (moved != copied || moved != rewritten || moved != durable || moved != (count * 3 + 9) / 10) {
      state.SkipWithError("the moves, copies and rewrites do not match");
    }
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * count);
  state.counters["copy_ratio"] = moveSeconds / copySeconds;
  state.counters["durable_ratio"] = moveSeconds / durableSeconds;
  state.counters["gmime_ratio"] = moveSeconds / gmimeSeconds;
  state.counters["us_per_message"] = moveSeconds * 1e6 / static_cast<double>(state.iterations() * count);
}
BENCHMARK(BM_AttachmentMove)->Arg(100)->Arg(1000)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
