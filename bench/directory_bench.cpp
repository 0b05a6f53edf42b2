// The directory library against a private directory server, beside raw
// libldap doing the same work in the same run:
// - a subtree search for every user (four columns a row, as the system's
//   searches read them) through IDirectorySearch, beside the paged libldap
//   loop; rows per second and requests (round trips) per search;
// - reading three attributes of 2,000 objects through IADs (bind and Get),
//   beside one base search per object in libldap.
// The server holds VOK_DIRECTORY_BENCH_USERS users (10,000 unless set). The
// argument is the page size.
// - reading the same three attributes through the directory blocks' named
//   values ("LDAP=" names: the block binds its object once and keeps what it
//   read in its property cache).
#include <benchmark/benchmark.h>
#include <ldap.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "config/classes.h"
#include "directory/adsi/adsi_library.h"
#include "directory/classes.h"
#include "directory/objects/ad_object.h"
#include "engine/classes.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "infoblock/lookup/lookup_resolution.h"
#include "infoblock/lookup/lookup_value.h"
#include "system/access/app_wide_objects.h"
#include "platform/adsi/adsi.h"
#include "registry/binding.h"
#include "service/app.h"
#include "service/classes.h"
#include "system/classes.h"
#include "platform/win32/paths.h"
#include "testsupport/directory_server.h"

namespace {

// Used as the size limit of the search in ObjectDns, so it is an upper bound: a server with fewer
// users gives fewer objects.
constexpr int kObjectsRead = 2000;

// Starts the server on the first call and returns the same one afterwards. The server's address is
// put into the environment before the ADSI module is registered. If the server did not start, the
// environment is left alone, and callers must test Running() before they use it.
testing_directory::DirectoryServer& Server() {
  static std::unique_ptr<testing_directory::DirectoryServer> server = [] {
    const char* users = std::getenv("VOK_DIRECTORY_BENCH_USERS");
    auto made = std::make_unique<testing_directory::DirectoryServer>(users != nullptr ? std::atoi(users) : 10000);
    if (made->Running()) setenv(platform::kDirectoryServerUriEnvironment, made->Uri().c_str(), 1);
    platform::RegisterAdsiModule();
    return made;
  }();
  return *server;
}

// Decodes UTF-8 sequences of one to three bytes into single UTF-16 units. The bytes C3 A9 give (3
// << 6) | 29 hex = E9, and E2 82 AC give 20AC. A sequence cut off by the end of the text adds
// nothing.
std::u16string Wide(const std::string& text) {
  std::u16string out;
  for (size_t i = 0; i < text.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c < 0x80) {
      out += c;
    } else if ((c & 0xE0) == 0xC0 && i + 1 < text.size()) {
      out += static_cast<char16_t>(((c & 0x1F) << 6) | (text[++i] & 0x3F));
    } else if (i + 2 < text.size()) {
      out += static_cast<char16_t>(((c & 0x0F) << 12) | ((text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F));
      // Skips the two continuation bytes just used; the loop's own increment then steps past the
      // lead byte.
      i += 2;
    }
  }
  return out;
}

// The category attribute holds a DN, so the raw filter spells it out in full under the server's
// configuration context. The library search below passes the short form "person" instead.
std::string UsersFilterRaw() {
  return "(&(objectClass=user)(objectCategory=CN=Person,CN=Schema," + Server().Expect("CONFIG") + "))";
}

// Returns a bound connection that the caller must end with ldap_unbind_ext_s, or null on failure.
LDAP* RawConnection() {
  LDAP* ld = nullptr;
  if (ldap_initialize(&ld, Server().Uri().c_str()) != LDAP_SUCCESS) return nullptr;
  // Set before the bind, because SASL binds exist only in version 3 of the protocol.
  int version = LDAP_VERSION3;
  ldap_set_option(ld, LDAP_OPT_PROTOCOL_VERSION, &version);
  // EXTERNAL takes the identity from the connection itself, so the credentials are present but
  // empty.
  berval empty{0, const_cast<char*>("")};
  if (ldap_sasl_bind_s(ld, nullptr, "EXTERNAL", &empty, nullptr, nullptr, nullptr) != LDAP_SUCCESS) {
    // The handle already exists when the bind fails, so it has to be released here; the caller
    // only sees null.
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return nullptr;
  }
  return ld;
}

void BM_SubtreeSearch_Library(benchmark::State& state) {
  if (!Server().Running()) {
    state.SkipWithError("no directory server");
    return;
  }
  const std::u16string base = u"LDAP://" + Wide(Server().Expect("BASE"));
  IDirectorySearch* search = nullptr;
  if (ADsGetObject(base.c_str(), IID_IDirectorySearch, reinterpret_cast<void**>(&search)) != S_OK) {
    state.SkipWithError("bind failed");
    return;
  }
  // Subtree scope makes the search cover everything below the base, and the page size comes from
  // the benchmark argument. For 10,000 users, pages of 100 need at least 100 requests and pages of
  // 1000 at least 10.
  ADS_SEARCHPREF_INFO preferences[2] = {};
  preferences[0].dwSearchPref = ADS_SEARCHPREF_SEARCH_SCOPE;
  preferences[0].vValue.dwType = ADSTYPE_INTEGER;
  preferences[0].vValue.Integer = ADS_SCOPE_SUBTREE;
  preferences[1].dwSearchPref = ADS_SEARCHPREF_PAGESIZE;
  preferences[1].vValue.dwType = ADSTYPE_INTEGER;
  preferences[1].vValue.Integer = static_cast<DWORD>(state.range(0));
  search->SetSearchPreference(preferences, 2);
  // The search interface takes non-const strings, hence writable arrays instead of literals.
  char16_t filter[] = u"(&(objectClass=user)(objectCategory=person))";
  char16_t a[] = u"distinguishedName", b[] = u"objectGUID", c[] = u"displayName", d[] = u"objectClass";
  LPWSTR columns[] = {a, b, c, d};
  size_t rows = 0;
  // Read after the bind and the preferences, so the difference taken at the end holds only the
  // requests made by the searches.
  const unsigned long long before = platform::DirectoryRequestCount();
  for (auto _ : state) {
    ADS_SEARCH_HANDLE handle = nullptr;
    if (search->ExecuteSearch(filter, columns, 4, &handle) != S_OK) {
      state.SkipWithError("search failed");
      break;
    }
    // Runs until a call returns something other than S_OK, which includes the end-of-rows code, a
    // success code in its own right. A SUCCEEDED test would therefore not stop the loop.
    for (HRESULT hr = search->GetFirstRow(handle); hr == S_OK; hr = search->GetNextRow(handle)) {
      for (LPWSTR name : columns) {
        ADS_SEARCH_COLUMN column;
        // A column is freed only after a successful read, since the structure is not initialised
        // here and holds nothing to free otherwise.
        if (search->GetColumn(handle, name, &column) == S_OK) search->FreeColumn(&column);
      }
      ++rows;
    }
    // Every handle is closed within its own iteration, so no search is left open when the next one
    // starts.
    search->CloseSearchHandle(handle);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  // The total is divided by the number of iterations: 300 requests over 3 searches are reported as
  // 100.
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - before),
                                                  benchmark::Counter::kAvgIterations);
  search->Release();
}

void BM_SubtreeSearch_RawLdap(benchmark::State& state) {
  if (!Server().Running()) {
    state.SkipWithError("no directory server");
    return;
  }
  LDAP* ld = RawConnection();
  if (ld == nullptr) {
    state.SkipWithError("connect failed");
    return;
  }
  const std::string base = Server().Expect("BASE");
  const std::string filter = UsersFilterRaw();
  // One attribute fewer than the library's four columns, because the DN comes with every LDAP
  // entry and is read with ldap_get_dn.
  char a[] = "objectGUID", c[] = "displayName", d[] = "objectClass";
  char* attributes[] = {a, c, d, nullptr};
  size_t rows = 0, requests = 0;
  for (auto _ : state) {
    // A null cookie asks for the first page. Each response hands back a cookie for the next one,
    // and the inner loop ends when none is left.
    berval* cookie = nullptr;
    do {
      LDAPControl* page = nullptr;
      // The 1 marks the control as critical: a server that cannot page must refuse the search
      // instead of ignoring the control and returning everything at once.
      ldap_create_page_control(ld, static_cast<ber_int_t>(state.range(0)), cookie, 1, &page);
      LDAPControl* controls[] = {page, nullptr};
      LDAPMessage* result = nullptr;
      ++requests;
      const int code = ldap_search_ext_s(ld, base.c_str(), LDAP_SCOPE_SUBTREE, filter.c_str(), attributes, 0, controls,
                                         nullptr, nullptr, 0, &result);
      // The control carries its own encoded copy of the cookie, and the request is complete by
      // now, so both can go before the next page is prepared.
      ldap_control_free(page);
      if (cookie != nullptr) ber_bvfree(cookie);
      cookie = nullptr;
      if (code != LDAP_SUCCESS) {
        state.SkipWithError("search failed");
        ldap_msgfree(result);
        break;
      }
      for (LDAPMessage* entry = ldap_first_entry(ld, result); entry != nullptr; entry = ldap_next_entry(ld, entry)) {
        // Fetched and freed at once: the cost of producing the DN is part of the work compared,
        // its value is not needed.
        char* dn = ldap_get_dn(ld, entry);
        ldap_memfree(dn);
        for (char* name : {a, c, d}) {
          berval** values = ldap_get_values_len(ld, entry, name);
          if (values != nullptr) ldap_value_free_len(values);
        }
        ++rows;
      }
      LDAPControl** returned = nullptr;
      int err = 0;
      // The final 0 keeps the message alive, so that it is released in one place at the end of the
      // page.
      ldap_parse_result(ld, result, &err, nullptr, nullptr, nullptr, &returned, 0);
      LDAPControl* response = ldap_control_find(LDAP_CONTROL_PAGEDRESULTS, returned, nullptr);
      berval next{0, nullptr};
      ber_int_t estimate = 0;
      // A cookie of length zero is the server's sign for the last page, so only a non-empty one
      // leads to another request.
      if (response != nullptr && ldap_parse_pageresponse_control(ld, response, &estimate, &next) == LDAP_SUCCESS &&
          next.bv_len > 0) {
        // Duplicated because the buffer behind next is freed just below, while the cookie must
        // survive into the next round.
        cookie = ber_bvdup(&next);
      }
      if (next.bv_val != nullptr) ber_memfree(next.bv_val);
      ldap_controls_free(returned);
      ldap_msgfree(result);
    } while (cookie != nullptr);
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows), benchmark::Counter::kIsRate);
  state.counters["requests"] = benchmark::Counter(static_cast<double>(requests), benchmark::Counter::kAvgIterations);
  ldap_unbind_ext_s(ld, nullptr, nullptr);
}

// The DNs of the first 2,000 users.
const std::vector<std::string>& ObjectDns() {
  // Searched once and kept. The attribute benchmarks call this in their opening checks, so the
  // search has finished before their loops start. An empty list means that the connection or the
  // search failed, or that no user was found.
  static const std::vector<std::string> dns = [] {
    std::vector<std::string> out;
    LDAP* ld = RawConnection();
    if (ld == nullptr) return out;
    // The LDAP name for "no attributes": the entries come back with their DNs alone.
    char none[] = "1.1";
    char* attributes[] = {none, nullptr};
    LDAPMessage* result = nullptr;
    const std::string ou = "OU=Users," + Server().Expect("BASE");
    // With more users than the limit, the server answers with a size-limit error but still
    // delivers the entries up to it. The second test accepts that partial result; without it, the
    // default 10,000 users would give an empty list.
    if (ldap_search_ext_s(ld, ou.c_str(), LDAP_SCOPE_ONELEVEL, "(objectClass=user)", attributes, 0, nullptr, nullptr,
                          nullptr, kObjectsRead, &result) == LDAP_SUCCESS ||
        result != nullptr) {
      for (LDAPMessage* entry = ldap_first_entry(ld, result); entry != nullptr; entry = ldap_next_entry(ld, entry)) {
        char* dn = ldap_get_dn(ld, entry);
        out.emplace_back(dn);
        ldap_memfree(dn);
      }
    }
    ldap_msgfree(result);
    ldap_unbind_ext_s(ld, nullptr, nullptr);
    return out;
  }();
  return dns;
}

void BM_ReadAttributes_Library(benchmark::State& state) {
  if (!Server().Running() || ObjectDns().empty()) {
    state.SkipWithError("no directory server");
    return;
  }
  std::vector<std::u16string> paths;
  // The paths are built before the loop, so the conversion to UTF-16 is not timed.
  for (const std::string& dn : ObjectDns()) paths.push_back(u"LDAP://" + Wide(dn));
  size_t objects = 0;
  const unsigned long long before = platform::DirectoryRequestCount();
  for (auto _ : state) {
    // Each object is bound afresh and released after its three reads, so the figures include one
    // bind per object in every iteration.
    for (const std::u16string& path : paths) {
      IADs* object = nullptr;
      if (ADsGetObject(path.c_str(), IID_IADs, reinterpret_cast<void**>(&object)) != S_OK) {
        state.SkipWithError("bind failed");
        return;
      }
      for (const char16_t* name : {u"displayName", u"mail", u"sAMAccountName"}) {
        VARIANT value;
        object->Get(name, &value);
        VariantClear(&value);
      }
      object->Release();
      ++objects;
    }
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

void BM_ReadAttributes_RawLdap(benchmark::State& state) {
  LDAP* ld = Server().Running() ? RawConnection() : nullptr;
  if (ld == nullptr || ObjectDns().empty()) {
    state.SkipWithError("no directory server");
    // The connection may have succeeded while the list of DNs is empty, so it is closed on this
    // path too.
    if (ld != nullptr) ldap_unbind_ext_s(ld, nullptr, nullptr);
    return;
  }
  char a[] = "displayName", b[] = "mail", c[] = "sAMAccountName";
  char* attributes[] = {a, b, c, nullptr};
  size_t objects = 0;
  for (auto _ : state) {
    for (const std::string& dn : ObjectDns()) {
      LDAPMessage* result = nullptr;
      // All three attributes are asked for in a single request, which makes one round trip per
      // object.
      ldap_search_ext_s(ld, dn.c_str(), LDAP_SCOPE_BASE, "(objectClass=*)", attributes, 0, nullptr, nullptr, nullptr, 0,
                        &result);
      LDAPMessage* entry = ldap_first_entry(ld, result);
      for (char* name : {a, b, c}) {
        // An object without an entry or without this attribute gives null and is passed over, but
        // the object still counts as read.
        berval** values = entry == nullptr ? nullptr : ldap_get_values_len(ld, entry, name);
        if (values != nullptr) ldap_value_free_len(values);
      }
      ldap_msgfree(result);
      ++objects;
    }
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  // Computed rather than counted: each iteration sends one search per DN, so 2,000 DNs are 2,000
  // requests. The value is already per iteration and needs no averaging flag.
  state.counters["requests"] =
      benchmark::Counter(static_cast<double>(ObjectDns().size()), benchmark::Counter::kDefaults);
  ldap_unbind_ext_s(ld, nullptr, nullptr);
}

void BM_ReadAttributes_Blocks(benchmark::State& state) {
  if (!Server().Running() || ObjectDns().empty()) {
    state.SkipWithError("no directory server");
    return;
  }
  // The benchmark library may call this function several times while it settles the iteration
  // count; the static makes the registration happen once per process.
  static const bool registered = [] {
    static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords,
                                                        &SystemClassRecords,    &EngineClassRecords,
                                                        &ServiceClassRecords,   &DirectoryClassRecords};
    RegisterAllClasses(kLibraries);
    InitDirectoryLibrary();
    return true;
  }();
  (void)registered;
  // Declared before the application so that it is destroyed after it: the machine root is still in
  // place while the application ends.
  platform::ScopedMachineRoot root;
  CVOKApp app;
  app.Install();
  // Ends the application on every way out, including the early returns after an error. It is
  // declared after app and before finder, so finder is destroyed first and app last of the three.
  struct Ending {
    CVOKApp& app;
    ~Ending() { app.EndApplication(); }
  } ending{app};
  // The application's directory root loads the library, as at start-up.
  CVOKAction finder;
  // The order matters: the application-wide objects are initialised first, and only then is the
  // directory root looked up among them.
  if (!app.GetAppWideObjects().Initialize() ||
      VOKFindByLookup(&finder, CVOKLookup(CString(u"Application.AppWideObjects.ADRoot")), FALSE) == nullptr) {
    state.SkipWithError("the directory root does not initialise");
    return;
  }
  std::vector<CString> dns;
  for (const std::string& dn : ObjectDns()) dns.push_back(CString::FromUtf8(dn));
  size_t objects = 0;
  const unsigned long long before = platform::DirectoryRequestCount();
  for (auto _ : state) {
    for (const CString& dn : dns) {
      // A new block for each object and iteration, so nothing read earlier is reused; the three
      // names below share this one block.
      CZIBVOKADUser user;
      user.SetDN(dn);
      CVOKString value;
      for (const char16_t* name : {u"LDAP=displayName", u"LDAP=mail", u"LDAP=sAMAccountName"}) {
        if (!user.ReadNamedValue(CString(name), &value)) {
          // Collects the codes of all errors on the block into the message, for example "read
          // failed: 5 7".
          std::string codes = "read failed:";
          for (INT i = 0; i < user.GetErrorCount(); ++i) {
            codes += ' ';
            codes += std::to_string(user.GetError(i)->GetCode());
          }
          state.SkipWithError(codes.c_str());
          return;
        }
      }
      ++objects;
    }
  }
  state.counters["objects/s"] = benchmark::Counter(static_cast<double>(objects), benchmark::Counter::kIsRate);
  state.counters["requests"] = benchmark::Counter(static_cast<double>(platform::DirectoryRequestCount() - before),
                                                  benchmark::Counter::kAvgIterations);
}

}  // namespace

// Wall-clock time is used because a search mostly waits for the server's answers, which CPU time
// would not show. Both subtree benchmarks take the same page sizes, so their rows pair up.
BENCHMARK(BM_SubtreeSearch_Library)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SubtreeSearch_RawLdap)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAttributes_Library)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAttributes_RawLdap)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ReadAttributes_Blocks)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();
