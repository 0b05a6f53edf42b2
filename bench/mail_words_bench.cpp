// The words conditions of messages (subject, headers, body, subject or
// body, sender, recipients, attachment name) over N messages of a Maildir
// mailbox opened into message blocks, three words each (one a pattern),
// beside a hand-written ICU matcher (case folding and a plain search per
// word) over the same decoded texts, in the same run: the icu_ratio counter
// is the condition's time over the matcher's. Both must find the same
// messages. Sizes: 10^2 (the test run), 10^3 and 10^4 messages.
#include <benchmark/benchmark.h>

#include <unicode/uchar.h>
#include <unicode/ustring.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/classes.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "infoblock/rules/action_thread.h"
#include "mapi/classes.h"
#include "mapi/messages/mapi_mail_user.h"
#include "mapi/messages/mapi_message_block.h"
#include "mapi/runtime/mapi_library.h"
#include "mapiactions/classes.h"
#include "mapiactions/conditions/message_words_conditions.h"
#include "platform/mapi/mapi.h"
#include "platform/mapi/objects/mapi_entryid.h"
#include "platform/mapi/objects/store_message.h"
#include "platform/mapi/store/store_backend.h"
#include "platform/win32/paths.h"
#include "platform/win32/threads.h"
#include "registry/binding.h"
#include "service/classes.h"
#include "system/classes.h"
#include "testsupport/fake_application.h"
#include "testsupport/stepping_clock.h"

namespace {

// Folded, these become "quarterly", "invoice*2026" and "strasse", so they exercise a plain case
// difference, a pattern and a folding that changes the length.
const char16_t* const kWords[] = {u"QUARTERLY", u"invoice*2026", u"straße"};

// The index decides what a message contains, so the matches are predictable. Index 15 is plain
// text with the subject "Straße Nr. 15", has the body line "Invoice no. 15 of 2026." and an
// attachment "Invoice 15.pdf". Index 4 is HTML with the subject "Quarterly report 4", has no
// invoice line and carries "Invoice 4 2026.pdf". The recipient "Quarterly Team" is in each
// message, while the sender holds none of the words.
std::string MakeMessage(int index) {
  const std::string n = std::to_string(index);
  const bool html = index % 2 == 0;
  // In the Q encoding "_" is a space and =C3=9F is the UTF-8 form of ß, so a reader has to decode
  // the subject before "straße" can be found in it.
  std::string subject = index % 3 == 0 ? "=?UTF-8?Q?Stra=C3=9Fe_Nr._" + n + "?=" : "Quarterly report " + n;
  std::string body = "Line one of message " + n + ".\r\n";
  for (int i = 0; i < 10; ++i)
    body += "Some text about the mailbox and its folders, line " + std::to_string(i) + ".\r\n";
  if (index % 5 == 0) body += "Invoice no. " + n + " of 2026.\r\n";
  if (html) body = "<html><body><p>" + body + "</p></body></html>";
  return "From: Sender " + std::to_string(index % 50) + " <sender" + std::to_string(index % 50) +
         "@example.org>\r\nTo: Ann Lee <ann@example.org>, Quarterly Team <team" + std::to_string(index % 7) +
         "@example.org>\r\nSubject: " + subject + "\r\nDate: Tue, 15 Dec 2026 07:00:00 +0000\r\nMIME-Version: 1.0\r\n" +
         "Content-Type: multipart/mixed; boundary=\"b\"\r\n\r\n--b\r\nContent-Type: " +
         (html ? "text/html" : "text/plain") + "; charset=utf-8\r\n\r\n" + body +
         "\r\n--b\r\nContent-Type: application/pdf\r\nContent-Disposition: attachment; filename=\"Invoice " + n +
         (index % 4 == 0 ? " 2026" : "") + ".pdf\"\r\n\r\n%PDF\r\n--b--\r\n";
}

// The framework with its classes, the library's entry points and a clock
// whose sleeps cost nothing.
struct Framework {
  Framework() {
    static constexpr VOKClassRecordList kLibraries[] = {
        &InfoBlockClassRecords, &ConfigClassRecords,    &SystemClassRecords, &EngineClassRecords,
        &ServiceClassRecords,   &DirectoryClassRecords, &MapiClassRecords,   &MapiActionsClassRecords,
    };
    // The classes have to be registered before MakeCondition can create a condition by its class
    // ID.
    RegisterAllClasses(kLibraries);
    InitMapiActionsLibrary();
    // The registration is for the thread that builds the framework and passes a pointer to a
    // member, so the framework has to stay at one address. The static instance in
    // BM_WordsCondition gives it that.
    VOKRegisterThreadInfo(GetCurrentThreadId(), &thread);
    platform::RegisterMapiModule();
    MapiEntryPoints().freeProws = &FreeProws;
    VOKMapiEntryPoints& entry = MapiEntryPoints();
    entry.freeBuffer = &MAPIFreeBuffer;
    entry.allocateBuffer = &MAPIAllocateBuffer;
    entry.allocateMore = &MAPIAllocateMore;
    entry.getDefaultMalloc = &MAPIGetDefaultMalloc;
    entry.freePadrlist = &FreePadrlist;
    entry.rtfSync = &RTFSync;
    entry.wrapCompressedRTFStream = &WrapCompressedRTFStream;
  }
  // The order of the members counts: the root is built first and destroyed last, and app exists
  // before installed takes its address.
  platform::ScopedMachineRoot root;
  CFakeApplication app;
  CVOKScopedApplication installed{&app};
  CSteppingClock clock{std::chrono::microseconds(0)};
  CZIBVOKThreadInfo thread;
};

struct Mailbox {
  // The store is declared before the messages, so the message blocks are destroyed while the
  // mailbox still holds its store.
  std::shared_ptr<platform::StoreBackend> store;
  std::vector<std::unique_ptr<CZIBVOKMapiMessage>> messages;
};

// Keeps one mailbox at a time, so runs of the same size in a row share it and a new size drops the
// old one. A failure while filling it aborts the process, since a partly filled mailbox would
// distort the timings.
Mailbox& MailboxOf(int count) {
  static std::map<int, std::unique_ptr<Mailbox>> made;
  std::unique_ptr<Mailbox>& box = made[count];
  if (box != nullptr) return *box;
  made.clear();
  // The clear above also destroyed the entry that box refers to, so the entry is looked up again
  // under a new reference.
  std::unique_ptr<Mailbox>& fresh = made[count];
  fresh = std::make_unique<Mailbox>();
  std::unique_ptr<platform::StoreBackend> store;
  const std::string place = platform::MailboxStoreFolder(u"MAIL01", u"bench" + std::u16string(1, u'0' + count % 10));
  if (platform::OpenMaildirStore(place, platform::StoreKind::kMailbox, true, &store) != S_OK) std::abort();
  // The opener hands back sole ownership. It becomes shared here because the site of each message
  // refers to the same store.
  fresh->store = std::move(store);
  const platform::FolderId inbox = fresh->store->InboxFolder();
  for (int i = 0; i < count; ++i) {
    std::string name;
    if (fresh->store->WriteMessage(inbox, MakeMessage(i), "S", {}, &name) != S_OK) std::abort();
    platform::StoreMessageSite site;
    site.store = fresh->store;
    site.folder = inbox;
    // The name comes from the store's own write, and it is how the message is found again when it
    // is opened.
    site.unique_name = name;
    site.folder_entry_id = platform::MakeFolderEntryId(fresh->store->StoreGuid(), inbox);
    LPMESSAGE opened = nullptr;
    if (platform::OpenStoreMessage(site, 0, &opened) != S_OK) std::abort();
    auto message = std::make_unique<CZIBVOKMapiMessage>();
    if (!message->GetMessageInterface().QueryInterfaceFrom(opened, TRUE)) std::abort();
    fresh->messages.push_back(std::move(message));
  }
  return *fresh;
}

// The kinds, by class ID: attachment name last (it is evaluated on the
// message's attachment).
constexpr DWORD kKinds[] = {14000007, 14000161, 14000008, 14000009, 14000011, 14000010, 14000042};
// Runs parallel to kKinds: index 3 is class 14000009 and "subject_or_body". A new kind needs an
// entry at the same place in both arrays and its index in the benchmark's argument list.
constexpr const char* kKindNames[] = {"subject", "headers",    "body",           "subject_or_body",
                                      "sender",  "recipients", "attachment_name"};

// The object is released from its base-class pointer after the cast has succeeded, and the typed
// pointer then becomes its single owner.
std::unique_ptr<CZCVOKTypeWords> MakeCondition(DWORD classId) {
  std::unique_ptr<CObject> made(ClassRegistryGetClass(classId)->CreateObject());
  auto* words = DYNAMIC_DOWNCAST(CZCVOKTypeWords, made.get());
  if (words == nullptr) std::abort();
  made.release();
  for (const char16_t* word : kWords) words->GetWordList().Add(CString(word));
  return std::unique_ptr<CZCVOKTypeWords>(words);
}

// Gives the object to evaluate: the message itself, or its first attachment block for the
// attachment name kind. The result is null when no attachments block is found, which the caller
// checks. The targets are plain pointers, so the mailbox must outlive them.
CVOKObject* Target(CZIBVOKMapiMessage& message, DWORD classId) {
  if (classId != 14000042) return &message;
  auto* attachments =
      DYNAMIC_DOWNCAST(CVOKInfoBlock, VOKFindByLookup(&message, CVOKLookup(CString(u"Attachments")), TRUE));
  return attachments != nullptr ? attachments->GetSubBlockAt(0) : nullptr;
}

// The decoded texts of the kind, read after the conditions have read them.
std::vector<std::u16string> TextsOf(CZIBVOKMapiMessage& message, DWORD classId) {
  std::vector<std::u16string> texts;
  // Reads a named value and copies it into a standard string, so the text no longer depends on the
  // block.
  const auto named = [](CVOKInfoBlock& block, const char16_t* name) {
    CVOKString text;
    block.ReadNamedValue(CString(name), &text);
    return std::u16string(text.GetString());
  };
  switch (classId) {
    case 14000007: texts.push_back(named(message, u"Subject")); break;
    case 14000161: texts.push_back(named(message, u"MAPI=7D001F")); break;
    case 14000008: texts.push_back(named(message.GetBody(), u"TextUnicode")); break;
    // Two separate texts are enough for "subject or body", because HandMatch accepts a word found
    // in either.
    case 14000009:
      texts.push_back(named(message, u"Subject"));
      texts.push_back(named(message.GetBody(), u"TextUnicode"));
      break;
    case 14000011: {
      // The display name and the addresses are kept as separate texts, so a pattern cannot match
      // across two of them.
      texts.push_back(std::u16string(message.GetSender().GetDisplayName().GetString()));
      const CVOKArrayString& addresses = message.GetSender().GetEmailAddresses();
      for (INT i = 0; i < addresses.GetCount(); ++i) texts.push_back(std::u16string(addresses.GetAt(i).GetString()));
      break;
    }
    case 14000010: {
      CZIBVOKMapiMailUserRecipients& recipients = message.GetRecipients();
      for (INT i = 0; i < recipients.GetSubBlockCount(); ++i) {
        CZIBVOKMapiMailUserRecipient* recipient = recipients.GetRecipientAt(i);
        texts.push_back(std::u16string(recipient->GetDisplayName().GetString()));
        const CVOKArrayString& addresses = recipient->GetEmailAddresses();
        for (INT a = 0; a < addresses.GetCount(); ++a) texts.push_back(std::u16string(addresses.GetAt(a).GetString()));
      }
      break;
    }
    default: {
      // Neither cast is checked here. The first pass in BM_WordsCondition has already stopped the
      // run if a message had no attachment block.
      auto* attachments = DYNAMIC_DOWNCAST(CVOKInfoBlock, &message.GetAttachments());
      const std::u16string name =
          named(*DYNAMIC_DOWNCAST(CVOKInfoBlock, attachments->GetSubBlockAt(0)), u"DisplayName");
      // Drops the extension: "Invoice 4 2026.pdf" becomes "Invoice 4 2026". A name without a dot
      // is kept whole, because substr accepts npos as its length.
      texts.push_back(name.substr(0, name.rfind(u'.')));
    }
  }
  return texts;
}

// Full case folding can turn one UTF-16 unit into up to three, hence the buffer of three times the
// length, plus one for the terminator. For "straße" that is 19 units, of which "strasse" uses 7.
// If ICU reports an error the result is empty.
std::u16string Folded(const std::u16string& text) {
  std::u16string out(text.size() * 3 + 1, u'\0');
  UErrorCode status = U_ZERO_ERROR;
  const int32_t length = u_strFoldCase(reinterpret_cast<UChar*>(out.data()), static_cast<int32_t>(out.size()),
                                       reinterpret_cast<const UChar*>(text.data()), static_cast<int32_t>(text.size()),
                                       U_FOLD_CASE_DEFAULT, &status);
  out.resize(U_SUCCESS(status) ? static_cast<size_t>(length) : 0);
  return out;
}

// The hand-written matcher: any word, folded, found in any text; a word
// with "*" is found part by part.
bool HandMatch(const std::vector<std::u16string>& texts, const std::vector<std::u16string>& words) {
  // The words must arrive folded, while the texts are folded here on each call, so that cost is
  // part of the matcher's time. The first word found ends the search.
  for (const std::u16string& raw : texts) {
    const std::u16string text = Folded(raw);
    for (const std::u16string& word : words) {
      size_t from = 0;
      bool found = true;
      size_t start = 0;
      // Each part is searched from the end of the one before, which keeps the parts in order. In
      // "invoice no. 5 of 2026." the part "invoice" ends at 7 and "2026" is found at 17, so the
      // pattern matches. In "2026 invoice" nothing is left after "invoice" and it fails.
      for (size_t star = word.find(u'*'); found; star = word.find(u'*', start)) {
        const std::u16string part =
            word.substr(start, star == std::u16string::npos ? std::u16string::npos : star - start);
        const size_t at = text.find(part, from);
        if (at == std::u16string::npos)
          found = false;
        else
          from = at + part.size();
        // The last part must leave the loop here: npos + 1 wraps to 0, and the search would begin
        // again with the first part.
        if (star == std::u16string::npos) break;
        start = star + 1;
      }
      if (found) return true;
    }
  }
  return false;
}

void BM_WordsCondition(benchmark::State& state) {
  // Static, so the classes and entry points are set up once for the whole set of runs, and before
  // the first mailbox is opened.
  static Framework framework;
  const DWORD classId = kKinds[state.range(0)];
  Mailbox& box = MailboxOf(static_cast<int>(state.range(1)));
  std::unique_ptr<CZCVOKTypeWords> condition = MakeCondition(classId);
  // The objects the condition answers for, found once.
  std::vector<CVOKObject*> targets;
  for (auto& message : box.messages) targets.push_back(Target(*message, classId));
  // One pass first: the texts are read and kept by the message blocks.
  size_t expected = 0;
  // This pass also fixes the number of matches that both sides must reach in the timed loop.
  for (CVOKObject* target : targets) {
    BOOL answer = FALSE;
    if (target == nullptr || !condition->EvaluateObject(target, &answer)) {
      state.SkipWithError("a condition failed");
      return;
    }
    expected += answer ? 1 : 0;
  }
  std::vector<std::vector<std::u16string>> texts;
  for (auto& message : box.messages) texts.push_back(TextsOf(*message, classId));
  std::vector<std::u16string> folded;
  // The words are folded once, outside the timing.
  for (const char16_t* word : kWords) folded.push_back(Folded(word));

  double conditionSeconds = 0;
  double handSeconds = 0;
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    size_t matched = 0;
    // Both sides are timed separately within the same iteration, over the same messages. The
    // benchmark's own time covers the two together, so icu_ratio is the figure that sets them
    // apart.
    for (CVOKObject* target : targets) {
      BOOL answer = FALSE;
      condition->EvaluateObject(target, &answer);
      matched += answer ? 1 : 0;
    }
    conditionSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    start = std::chrono::steady_clock::now();
    size_t handMatched = 0;
    for (const auto& messageTexts : texts) handMatched += HandMatch(messageTexts, folded) ? 1 : 0;
    handSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (matched != expected || handMatched != expected) {
      state.SkipWithError("the condition and the hand-written matcher found different messages");
      // SkipWithError does not leave the loop by itself, so the break is needed.
      break;
    }
  }
  state.SetLabel(kKindNames[state.range(0)]);
  state.counters["matched"] = static_cast<double>(expected);
  // Both sums cover the same iterations, so they can be divided as they are: 0.6 s against 0.2 s
  // gives 3.
  state.counters["icu_ratio"] = handSeconds > 0 ? conditionSeconds / handSeconds : 0;
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(1));
}

BENCHMARK(BM_WordsCondition)
    ->ArgsProduct({{0, 1, 2, 3, 4, 5, 6}, {100, 1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
