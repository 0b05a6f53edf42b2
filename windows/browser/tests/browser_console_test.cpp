// The browser view of the console, tested as a browser uses it: libcurl talks
// to the view's loopback web server, which serves the test snap-in
// (service_snapin.cpp). It checks the token rules (no request without the
// token, nothing for another site, host or port, no oversized body), that
// strangers' idle connections cannot block the console, and that the page's
// state follows the console and its dialogs while input reaches them, threads'
// dialogs included. Waits run on the virtual clock.
#include "windows/browser/browser_console.h"
#include "windows/browser/page.h"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <thread>

#include "platform/ui/automation/automation.h"
#include "platform/ui/controls/combobox.h"
#include "platform/ui/controls/listview.h"
#include "platform/ui/controls/progress.h"
#include "platform/ui/controls/tab.h"
#include "platform/ui/controls/treeview.h"
#include "platform/ui/dialog.h"
#include "platform/ui/listbox.h"
#include "platform/ui/resources.h"
#include "platform/ui/shell_open.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "service_snapin.h"
#include "windows/browser/tests/browser_client.h"

namespace browser {
namespace {

using namespace browser_test;
using browser_client::Find;
using browser_client::Reply;
using browser_client::Request;

// Drives a console loaded with the test snap-in over HTTP and compares the replies, the JSON state
// and the files the snap-in writes. A script under Drive runs on a second thread while the test's
// own thread dispatches messages; it reads the state, picks a window, row or item number out of it
// with Find and posts that number back. Numbers therefore come from a state read earlier in the
// same test, and a fresh state shows what an input did. Requests made outside Drive have to be
// answered while the thread of the windows is blocked in the request, which suits refusals, static
// routes and the tests of a busy console. ControlsProc supplies a dialog with the control kinds
// that the service's own dialog lacks.
std::string ReadFile(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// Inserts below the parent after its last child and returns the new item's handle, which can serve
// as a parent in turn. With cChildren set to 1 the tree shows an expander although no child exists
// yet, so a first expansion can be asked for and its notification can add the children.
HTREEITEM AddTreeItem(HWND tree, HTREEITEM parent, const char16_t* text, bool more) {
  TVINSERTSTRUCTW insert{};
  insert.hParent = parent;
  insert.hInsertAfter = TVI_LAST;
  insert.item.mask = TVIF_TEXT | TVIF_CHILDREN;
  insert.item.pszText = const_cast<LPWSTR>(text);
  insert.item.cChildren = more ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

// The texts the server combo box's field held, each time it changed.
std::vector<std::u16string>& ServerTexts() {
  // Static because the dialog procedure is a plain function with no object to keep results in. The
  // list lives as long as the process, so a test has to clear it just before the input it wants to
  // measure.
  static std::vector<std::u16string> texts;
  return texts;
}

// The rows of the list view double-clicked, in order.
std::vector<int>& OpenedRows() {
  // Outlives a single test like the list above, so it is cleared before the double-click that is
  // checked.
  static std::vector<int> rows;
  return rows;
}

// The controls dialog: a list box, a list view with check boxes, a tree whose
// "Mail" item gets its children when it expands, two tabs and a progress bar.
INT_PTR ControlsProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_INITDIALOG) {
    for (const char16_t* line : {u"red", u"green"}) {
      SendDlgItemMessageW(dialog, kListBox, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line));
    }
    HWND list = GetDlgItem(dialog, kListView);
    // A zero mask in wparam means that the whole extended style is set from lparam, not just
    // selected bits. The check boxes are what make the state report "checkboxes":true and a
    // "checked" value for each row.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, 0, LVS_EX_CHECKBOXES | LVS_EX_FULLROWSELECT);
    int column_index = 0;
    for (const char16_t* title : {u"Mailbox", u"Size"}) {
      // The fields are mask, format, width and title: a column 80 pixels wide. Only the fields
      // named in the mask are read, so the zeros after the title carry no meaning.
      LVCOLUMNW column{LVCF_TEXT | LVCF_WIDTH, 0, 80, const_cast<LPWSTR>(title), 0, 0};
      SendMessageW(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(column_index++), reinterpret_cast<LPARAM>(&column));
    }
    int row = 0;
    for (const auto& [name, size] : {std::pair{u"Ann", u"10 MB"}, std::pair{u"Bob", u"<2 MB>"}}) {
      LVITEMW item{};
      item.mask = LVIF_TEXT;
      item.iItem = row;
      item.pszText = const_cast<LPWSTR>(name);
      SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
      item.iSubItem = 1;
      item.pszText = const_cast<LPWSTR>(size);
      SendMessageW(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(row++), reinterpret_cast<LPARAM>(&item));
    }
    HWND tree = GetDlgItem(dialog, kTree);
    AddTreeItem(tree, TVI_ROOT, u"Mail", true);
    AddTreeItem(tree, TVI_ROOT, u"Public", false);
    for (const char16_t* page : {u"General", u"Limits"}) {
      TCITEMW item{TCIF_TEXT, 0, 0, const_cast<LPWSTR>(page), 0, 0, 0};
      // Index 9 lies past the end, so the tab control appends each page: "General" becomes tab 0
      // and "Limits" tab 1, the order and numbers the test posts and expects.
      SendDlgItemMessageW(dialog, kTab, TCM_INSERTITEMW, 9, reinterpret_cast<LPARAM>(&item));
    }
    // No range is set, so the bar keeps its default of 0 to 100, which the state reports as min
    // and max beside the position 40.
    SendDlgItemMessageW(dialog, kProgress, PBM_SETPOS, 40, 0);
    for (const char16_t* server : {u"MAIL01", u"MAIL02"}) {
      SendDlgItemMessageW(dialog, kServerCombo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(server));
    }
    return TRUE;
  }
  if (message == WM_NOTIFY) {
    const auto* header = reinterpret_cast<const NMHDR*>(lparam);
    // The id is compared too, because other controls of the dialog send their notifications
    // through this same message. The row comes from the notification itself, not from the
    // selection, so the test sees which row was really hit.
    if (header->code == NM_DBLCLK && header->idFrom == kListView) {
      OpenedRows().push_back(reinterpret_cast<const NMITEMACTIVATE*>(lparam)->iItem);
    }
    if (header->code == TVN_ITEMEXPANDINGW) {
      const auto* change = reinterpret_cast<const NMTREEVIEWW*>(lparam);
      // The child is added only while the item has none, so expanding "Mail" a second time does
      // not add a second "Inbox".
      if (SendMessageW(header->hwndFrom, TVM_GETNEXTITEM, TVGN_CHILD,
                       reinterpret_cast<LPARAM>(change->itemNew.hItem)) == 0) {
        AddTreeItem(header->hwndFrom, change->itemNew.hItem, u"Inbox", false);
      }
    }
    // Leaving the notification unhandled gives it a zero result, which lets the expansion go on. A
    // nonzero result to TVN_ITEMEXPANDING would keep the item closed.
    return FALSE;
  }
  // CBN_EDITCHANGE comes when the field's text is edited, not when an entry is picked from the
  // list, so the recorded texts are the steps of typing. Here lparam is the combo box's window; a
  // text longer than 63 characters would be cut to fit the buffer with its terminator.
  if (message == WM_COMMAND && LOWORD(wparam) == kServerCombo && HIWORD(wparam) == CBN_EDITCHANGE) {
    char16_t text[64] = {};
    GetWindowTextW(reinterpret_cast<HWND>(lparam), text, 64);
    ServerTexts().push_back(text);
    return TRUE;
  }
  // The dialog has to end for DialogBoxParamW to return. When a worker thread shows this dialog, a
  // click on OK is therefore what lets that worker finish and the thread joined to it go on.
  if (message == WM_COMMAND && (LOWORD(wparam) == IDOK || LOWORD(wparam) == IDCANCEL)) {
    EndDialog(dialog, LOWORD(wparam));
    return TRUE;
  }
  return FALSE;
}

// Gives each test a folder, a console host with the snap-in loaded, and a view with its web server
// running. The test's thread builds all of it and so is the thread of the windows; a test that
// needs the console to act must run its requests under Drive, or nobody dispatches the messages.
class BrowserConsoleTest : public ::testing::Test {
 protected:
  // The order matters: the snap-in needs its folder, the console needs a loaded host, and the Page
  // copies the port and the token when it is made, so it can be made only once the server has
  // started.
  void SetUp() override {
    platform::automation::Start();
    // The process id and the test's name keep test programs that run side by side out of each
    // other's files. The folder is deleted first because a process id can come round again and an
    // old .cfg file would change the rows a test expects.
    m_folder =
        std::filesystem::path(::testing::TempDir()) / ("browser_view_" + std::to_string(::getpid()) + "_" +
                                                       ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(m_folder);
    std::filesystem::create_directories(m_folder);
    IUnknown* snapin = NewServiceSnapin(m_folder.string());
    ASSERT_GE(m_host.Load(snapin), 0);
    // Gives up the reference that came with the new snap-in; the host keeps it alive from here
    // until Unload.
    snapin->Release();
    // The view asks the program for its wording through this callback. The two phrases are unusual
    // so that a test can tell them in the state from any words built into the page.
    m_console = std::make_unique<BrowserConsole>(m_host, WebServerOptions{}, [](ViewText which) {
      return std::u16string(which == ViewText::kNoItems ? u"Nothing to list" : u"Not all listed");
    });
    std::string error;
    ASSERT_TRUE(m_console->Start(&error)) << error;
    m_port = std::to_string(m_console->Server().Port());
    m_page = std::make_unique<browser_client::Page>(*m_console);
  }
  // Takes things down in the reverse of their making: the console refers to the host and goes
  // first, the host then lets go of the snap-in, and only then is the folder that the snap-in
  // writes to deleted. The page holds copies of strings, so it may outlive the console.
  void TearDown() override {
    m_console.reset();
    m_host.Unload();
    std::filesystem::remove_all(m_folder);
  }

  std::string Address(const std::string& path) const { return m_page->Address(path); }
  std::string TokenHeader() const { return m_page->TokenHeader(); }
  std::string Origin() const { return m_page->Origin(); }
  Reply Get(const std::string& path, std::vector<std::string> headers = {}, bool token = true) const {
    return m_page->Get(path, std::move(headers), token);
  }
  Reply Post(const std::string& body, std::vector<std::string> headers = {}, const std::string& path = "/input") const {
    return m_page->Post(body, std::move(headers), path);
  }
  std::string State() const { return m_page->State(); }
  // An ASSERT that fails inside the script leaves only the script. Drive still closes the dialogs
  // left open, joins the thread and returns to the test, whose remaining lines then run.
  void Drive(const std::function<void()>& script) { browser_client::Drive(*m_console, script); }

  // Opens the tree down to "Services" and shows its rows; the state after.
  std::string ShowServices() {
    // Must run inside a Drive script, since the expansions need the thread of the windows. A
    // child's number can be read only after its parent is expanded, so the state is fetched again
    // after each step. The root is open already, and expanding it once more is accepted.
    std::string state = State();
    for (const char* caption : {"Mail Steward", "Servers", "MAIL01"}) {
      // The caption is matched with both its quotes, so "Servers" cannot match inside "Archive
      // servers". Find gives -1 when the caption is missing, which the next check reports along
      // with the state.
      const long long item = Find(state, std::string("\"id\":(\\d+),\"text\":\"") + caption + "\"");
      EXPECT_GT(item, 0) << caption << " in " << state;
      EXPECT_EQ(Post("do=expand&item=" + std::to_string(item)).status, 200);
      state = State();
    }
    const long long services = Find(state, "\"id\":(\\d+),\"text\":\"Services\"");
    EXPECT_EQ(Post("do=select&item=" + std::to_string(services)).status, 200);
    return State();
  }

  // Declared first, so it is built before the host and the console and destroyed after them: their
  // waits count on this clock from beginning to end.
  platform::ScopedVirtualClock m_clock;
  platform::mmc::ConsoleHost m_host;
  std::unique_ptr<BrowserConsole> m_console;
  std::unique_ptr<browser_client::Page> m_page;
  std::filesystem::path m_folder;
  std::string m_port;
  platform::ScopedResourceModule m_resources{ServiceDialogResources()};
};

TEST_F(BrowserConsoleTest, ItListensOnLoopbackAndPrintsAnAddressWithTheToken) {
  const std::string url = m_console->Server().Url();
  EXPECT_EQ(url, "http://127.0.0.1:" + m_port + "/?token=" + m_console->Server().Token());
  EXPECT_NE(m_console->Server().Port(), 0);
  EXPECT_EQ(m_console->Server().Token().size(), 64u);
  // Handlers are left empty because this server is only there to make a token. Its token is later
  // sent to the first server alone, without the right one beside it, so the refusal can only come
  // from comparing the two.
  WebServer other(WebServerOptions{}, WebHandlers{});
  std::string error;
  ASSERT_TRUE(other.Start(&error)) << error;
  EXPECT_NE(other.Token(), m_console->Server().Token()) << "each start makes a token of its own";
  EXPECT_EQ(m_console->Server().Token().find_first_not_of("0123456789abcdef"), std::string::npos);
  // The other console's token does not admit a browser here.
  EXPECT_EQ(Get("/app.css", {"X-Console-Token: " + other.Token()}, false).status, 403);
}

TEST_F(BrowserConsoleTest, ARequestWithoutTheTokenIsRefused) {
  std::string wrong = m_console->Server().Token();
  // Changes just the last digit and keeps the length: a final 'a' becomes '0' and a final '0'
  // becomes '1'. The wrong token is thus still hexadecimal and agrees with the right one in 63 of
  // 64 places, which a comparison that stops early would accept.
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  EXPECT_EQ(Get("/", {}, false).status, 403);
  EXPECT_EQ(Get("/state", {}, false).status, 403);
  EXPECT_EQ(Get("/app.js", {}, false).status, 403);
  EXPECT_EQ(Get("/?token=" + wrong, {}, false).status, 403);
  EXPECT_EQ(Get("/?token=", {}, false).status, 403);
  EXPECT_EQ(Get("/state?token=" + m_console->Server().Token(), {}, false).status, 403)
      << "the address carries the token only to the page";
  EXPECT_EQ(Get("/state", {"X-Console-Token: " + wrong}, false).status, 403);
  // The right token with one digit more: a comparison that looked only at the first 64 characters
  // would let it in.
  EXPECT_EQ(Get("/state", {"X-Console-Token: " + m_console->Server().Token() + "0"}, false).status, 403);
  // A cookie admits nothing: browsers send it to every port of the host.
  EXPECT_EQ(Get("/state", {"Cookie: qk_console_" + m_port + "=" + m_console->Server().Token()}, false).status, 403);
  // The token is judged before the method. Without the header this GET gives 403; the same GET
  // with the header gives 405 in the test of input below.
  EXPECT_EQ(Get("/input?token=" + m_console->Server().Token(), {}, false).status, 403);
  const std::string body = "do=collapse&item=1";
  // Built by hand because Post adds the token header by itself. Origin, content type and site are
  // all as the page sends them, so the missing token is the only ground for the refusal.
  EXPECT_EQ(Request(Address("/input"), "POST", &body,
                    {Origin(), "Content-Type: application/x-www-form-urlencoded", "Sec-Fetch-Site: same-origin"})
                .status,
            403);
}

TEST_F(BrowserConsoleTest, TheTokenInTheAddressOpensThePageWhichSendsItInAHeader) {
  const std::string& token = m_console->Server().Token();
  const Reply page = Get("/?token=" + token, {}, false);
  EXPECT_EQ(page.status, 200);
  // Header gives an empty string for a header that is absent, so this holds when the server sends
  // no cookie at all.
  EXPECT_EQ(page.Header("set-cookie"), "") << "no cookie";
  EXPECT_NE(page.body.find("<meta name=\"console-token\" content=\"" + token + "\">"), std::string::npos);
  EXPECT_NE(page.body.find("<script src=\"/app.js?token=" + token + "\""), std::string::npos);
  EXPECT_NE(page.Header("content-security-policy").find("default-src 'none'"), std::string::npos);
  EXPECT_EQ(page.Header("x-frame-options"), "DENY");
  EXPECT_EQ(page.Header("x-content-type-options"), "nosniff");
  EXPECT_EQ(page.Header("referrer-policy"), "no-referrer");
  // A script element cannot add a header to its request, so this address has to carry the token,
  // and likewise the style's address. The state is fetched by the script, which can set the
  // header, and therefore has no such exception.
  const Reply script = Get("/app.js?token=" + token, {}, false);
  EXPECT_EQ(script.status, 200);
  EXPECT_EQ(script.Header("content-type"), "text/javascript; charset=utf-8");
  EXPECT_NE(script.body.find("'X-Console-Token': token"), std::string::npos);
  EXPECT_NE(script.body.find("history.replaceState"), std::string::npos);
  EXPECT_EQ(Get("/app.css?token=" + token, {}, false).status, 200);
  // With the header every route is open.
  EXPECT_EQ(Get("/").status, 200);
  EXPECT_EQ(Get("/app.css").status, 200);
  // The thread of the windows is waiting in this very request and dispatches nothing, so the 200
  // has to come without the console's help. Only the status is checked here, as the full state
  // cannot be expected.
  EXPECT_EQ(Get("/state").status, 200);
  EXPECT_EQ(Get("/other").status, 404);
}

TEST_F(BrowserConsoleTest, NothingIsServedToAnotherSiteOrPort) {
  const std::string& token = m_console->Server().Token();
  // "same-site" is refused like "cross-site" because a site does not include the port: a page from
  // another server on this machine counts as the same site. The last two requests of the loop send
  // the right token header and are refused all the same.
  for (const char* site : {"cross-site", "same-site"}) {
    SCOPED_TRACE(site);
    const std::string header = std::string("Sec-Fetch-Site: ") + site;
    EXPECT_EQ(Get("/?token=" + token, {header}, false).status, 403);
    EXPECT_EQ(Get("/app.js?token=" + token, {header}, false).status, 403);
    EXPECT_EQ(Get("/state", {header}).status, 403);
    EXPECT_EQ(Get("/app.css", {header}).status, 403);
  }
  // Typed into the address bar, or fetched by the page itself.
  EXPECT_EQ(Get("/?token=" + token, {"Sec-Fetch-Site: none"}, false).status, 200);
  EXPECT_EQ(Get("/state", {"Sec-Fetch-Site: same-origin"}).status, 200);
}

TEST_F(BrowserConsoleTest, ARequestForAnotherHostIsRefused) {
  // The port plus one is a valid port but not this server's, so the case shows that the port in
  // the Host header is compared too and not just the name.
  const std::string next_port = std::to_string(m_console->Server().Port() + 1);
  const struct {
    std::string host;
    long status;
  } cases[] = {
      {"127.0.0.1:" + m_port, 200},
      {"localhost:" + m_port, 200},
      {"LocalHost:" + m_port, 200},
      {"evil.example:" + m_port, 403},
      {"127.0.0.1:" + next_port, 403},
      {"127.0.0.1", 403},
      {"localhost", 403},
      {"127.0.0.1:" + m_port + ".evil.example", 403},
      {"", 403},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.host);
    EXPECT_EQ(Get("/app.css", {"Host: " + c.host}).status, c.status);
  }
}

TEST_F(BrowserConsoleTest, InputFromAnotherSiteOrOfAnotherKindIsRefused) {
  const std::string body = "do=collapse&item=1";
  // Post appends the page's own Origin and Sec-Fetch-Site after the headers given, so these
  // requests carry both values. The right value beside the foreign one must not get the request
  // accepted.
  EXPECT_EQ(Post(body, {"Origin: http://evil.example"}).status, 403);
  EXPECT_EQ(Post(body, {"Origin: null"}).status, 403);
  EXPECT_EQ(Post(body, {"Sec-Fetch-Site: cross-site"}).status, 403);
  EXPECT_EQ(Post(body, {"Sec-Fetch-Site: same-site"}).status, 403);
  // Post would add the form's content type, so this request is put together by hand. The token and
  // the origin are right, which leaves the content type as the only reason, and the answer is 415
  // instead of 403.
  EXPECT_EQ(Request(Address("/input"), "POST", &body,
                    {TokenHeader(), Origin(), "Content-Type: text/plain", "Sec-Fetch-Site: same-origin"})
                .status,
            415);
  EXPECT_EQ(Get("/input").status, 405);
  EXPECT_EQ(Post(body, {}, "/state").status, 405);
  EXPECT_EQ(Request(Address("/state"), "DELETE", nullptr, {TokenHeader()}).status, 405);
  // The refusals above are answered without the console. Accepted input has to act on it, so from
  // here the thread of the windows must be running its messages.
  Drive([&] {
    EXPECT_EQ(Post(body).status, 200) << "the same input from the page itself";
    EXPECT_EQ(Post("do=collapse&item=1", {}).status, 200);
    const std::string bare = "do=collapse&item=1";
    // Neither Origin nor Sec-Fetch-Site is sent. A missing header is not taken for a foreign one:
    // browsers add them, while a plain HTTP client with the token need not.
    EXPECT_EQ(
        Request(Address("/input"), "POST", &bare, {TokenHeader(), "Content-Type: application/x-www-form-urlencoded"})
            .status,
        200)
        << "a program that holds the token and names no site";
  });
}

TEST_F(BrowserConsoleTest, AnOversizedBodyIsRefused) {
  const std::size_t limit = WebServerOptions{}.max_body;
  // "text=" is 5 characters, so limit - 4 more make limit + 1, one byte too many. With a limit of
  // 100 that is 96 + 5 = 101. The body further down has limit - 5 characters and comes to the
  // limit exactly, so the two sides of the bound are tested one byte apart.
  const std::string too_big = "text=" + std::string(limit - 4, 'x');
  EXPECT_EQ(Post(too_big).status, 413);
  Drive([&] {
    const std::string at_limit = "text=" + std::string(limit - 5, 'x');
    const Reply reply = Post(at_limit);
    EXPECT_EQ(reply.status, 400) << "a body at the limit is read (and has no action)";
    EXPECT_NE(reply.body.find("no action"), std::string::npos) << reply.body;
    EXPECT_EQ(Post("do=expand").status, 400);
    // A well-formed number that names no item is refused like a missing one. The last case, %zz,
    // is an escape whose digits are not hexadecimal, so the body cannot be decoded.
    EXPECT_EQ(Post("do=expand&item=999").status, 400);
    EXPECT_EQ(Post("do=click&window=12345").status, 400) << "no such window";
    EXPECT_EQ(Post("do=%zz").status, 400);
  });
}

TEST_F(BrowserConsoleTest, IdleConnectionsOfStrangersDoNotKeepTheConsoleFromAnswering) {
  // Idle connections without the token, as any local user can open them.
  std::vector<int> held;
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(m_console->Server().Port());
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  // The connections send no byte at all, so the server cannot know whether a token would follow.
  // They stay open until after the request below.
  for (unsigned i = 0; i < 128; ++i) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    held.push_back(fd);
  }
  // A request with the token is served while they stay.
  EXPECT_EQ(Request(Address("/app.css"), "GET", nullptr, {TokenHeader()}, 1500).status, 200)
      << "strangers' idle connections kept a request with the token from being served";
  for (const int fd : held) close(fd);
}

TEST_F(BrowserConsoleTest, TheStateFollowsTheConsoleAndTheDialogsAndInputReachesThem) {
  Drive([&] {
    std::string state = ShowServices();
    EXPECT_NE(state.find("\"columns\":[\"Name\",\"Schedule\",\"Enabled\",\"Priority\"]"), std::string::npos) << state;
    EXPECT_NE(state.find("\"cells\":[\"Archive service\",\"Daily 02:00\",\"No\",\"Normal\"]"), std::string::npos)
        << state;
    const long long row = Find(state, "\"id\":(\\d+),\"cells\":\\[\"Archive service\"");
    ASSERT_GT(row, 0) << state;

    const Reply menu = Post("do=menu&row=" + std::to_string(row));
    EXPECT_EQ(menu.status, 200);
    EXPECT_NE(menu.body.find("{\"name\":\"Properties\",\"status\":\"Edit the service\",\"command\":1,"
                             "\"separator\":false,\"disabled\":false,\"checked\":false}"),
              std::string::npos)
        << menu.body;
    EXPECT_NE(menu.body.find("\"name\":\"Start\",\"status\":\"\",\"command\":2,\"separator\":false,\"disabled\":true"),
              std::string::npos)
        << menu.body;
    EXPECT_NE(menu.body.find("\"name\":\"Delete\",\"status\":\"\",\"command\":3,\"separator\":false,\"disabled\":false"
                             ",\"checked\":false},{\"name\":\"Refresh\",\"status\":\"\",\"command\":4,"),
              std::string::npos)
        << "the action entries, then the view entries, each asked for apart: " << menu.body;
    // These refusals are judged from the menu of this row: 2 is listed but greyed, 9 is not
    // listed. Command 4 runs because the view's entries belong to the same menu.
    EXPECT_EQ(Post("do=command&command=2&row=" + std::to_string(row)).body, "{\"ok\":false}")
        << "a greyed command does not run";
    EXPECT_EQ(Post("do=command&command=4&row=" + std::to_string(row)).body, "{\"ok\":true}") << "a view entry runs";
    EXPECT_EQ(Post("do=command&command=9&row=" + std::to_string(row)).body, "{\"ok\":false}")
        << "a command the menu does not list does not run";

    // The command opens the dialog: its modal loop now runs the requests.
    const Reply opened = Post("do=command&command=1&row=" + std::to_string(row));
    // The reply must come while the command is still running: it returns only when the dialog
    // ends, and the dialog can end only through later requests. So 202 with "pending" is sent
    // instead of the command's result.
    EXPECT_EQ(opened.status, 202);
    EXPECT_EQ(opened.body, "{\"ok\":true,\"pending\":true}");
    state = State();
    EXPECT_NE(state.find("\"title\":\"Service properties\""), std::string::npos) << state;
    // "cid" is the control's fixed id in the dialog, "id" the number that requests name it by as
    // window=. The latter differs from run to run, hence the lookup; cid 1 is IDOK.
    const long long schedule = Find(state, "\"id\":(\\d+),\"cid\":801,");
    const long long enabled = Find(state, "\"id\":(\\d+),\"cid\":802,");
    const long long password = Find(state, "\"id\":(\\d+),\"cid\":803,");
    const long long priority = Find(state, "\"id\":(\\d+),\"cid\":804,");
    const long long ok = Find(state, "\"id\":(\\d+),\"cid\":1,");
    ASSERT_GT(schedule, 0);
    ASSERT_GT(ok, 0);
    EXPECT_NE(state.find("\"kind\":\"edit\",\"password\":false,\"text\":\"Daily 02:00\""), std::string::npos);
    // The selection is counted from zero: 1 is "Normal" here, and posting index 2 below picks
    // "High".
    EXPECT_NE(state.find("\"kind\":\"combo\",\"text\":\"Normal\",\"editable\":false,\"selected\":1,"
                         "\"items\":[\"Low\",\"Normal\",\"High\"]"),
              std::string::npos)
        << state;

    EXPECT_EQ(Post("do=select&item=1").status, 409) << "the console waits while a dialog is open";
    EXPECT_EQ(Post("do=close&window=" + std::to_string(schedule)).status, 400) << "a control has no close box";

    auto input = [&](const std::string& fields) {
      const Reply reply = Post(fields);
      EXPECT_EQ(reply.status, 200) << fields;
      EXPECT_EQ(reply.body, "{\"ok\":true}") << fields;
    };
    // The values are form-encoded: + stands for a space and %3A for a colon, so the field receives
    // "Weekly 03:00". In the password %21 is an exclamation mark.
    input("do=text&window=" + std::to_string(schedule) + "&text=Weekly+03%3A00");
    input("do=click&window=" + std::to_string(enabled));
    input("do=text&window=" + std::to_string(password) + "&text=s3cret%21");
    input("do=combo&window=" + std::to_string(priority) + "&index=2");
    state = State();
    EXPECT_NE(state.find("\"text\":\"Weekly 03:00\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"kind\":\"check\",\"text\":\"Enabled\",\"default\":false,\"checked\":1"), std::string::npos)
        << state;
    EXPECT_EQ(state.find("s3cret"), std::string::npos) << "a password is never sent";
    EXPECT_EQ(state.find("\"length\""), std::string::npos) << "nor its length";
    // The page learns only that the field is filled; the text stays empty in the state even after
    // it has been typed through the page.
    EXPECT_NE(state.find("\"password\":true,\"text\":\"\",\"filled\":true"), std::string::npos) << state;
    EXPECT_NE(state.find("\"selected\":2"), std::string::npos) << state;

    input("do=click&window=" + std::to_string(ok));
    state = State();
    EXPECT_NE(state.find("\"dialogs\":[]"), std::string::npos) << state;
    EXPECT_NE(state.find("\"cells\":[\"Archive service\",\"Weekly 03:00\",\"Yes\",\"High\"]"), std::string::npos)
        << state;
  });
  // Compared as a whole, so the file also shows that the password typed above is not written to
  // it. It is read after Drive has returned, when the script's thread is finished.
  EXPECT_EQ(ReadFile(m_folder / "Archive service.cfg"), "Schedule=Weekly 03:00\nEnabled=1\nPriority=High\n");
}

TEST_F(BrowserConsoleTest, TheRootShowsOpenAndANodeKnownEmptyShowsNoExpander) {
  Drive([&] {
    // The console opens on the root's children.
    std::string state = State();
    EXPECT_NE(state.find("\"text\":\"Mail Steward\",\"hasChildren\":true,\"expanded\":true"), std::string::npos)
        << state;
    EXPECT_GT(Find(state, "\"id\":(\\d+),\"text\":\"Servers\",\"hasChildren\":true,\"expanded\":false"), 0) << state;
    // A node that says it has children shows its expander until it is
    // opened; once its children are known to be none it shows none, open
    // or closed again.
    const long long archive =
        Find(state, "\"id\":(\\d+),\"text\":\"Archive servers\",\"hasChildren\":true,\"expanded\":false");
    // The pattern includes both flags, so Find gives -1 unless the node claims children and is
    // closed. The check thus confirms the starting state besides obtaining the number.
    ASSERT_GT(archive, 0) << state;
    EXPECT_EQ(Post("do=expand&item=" + std::to_string(archive)).status, 200);
    state = State();
    EXPECT_NE(state.find("\"text\":\"Archive servers\",\"hasChildren\":false,\"expanded\":true"), std::string::npos)
        << state;
    EXPECT_EQ(Post("do=collapse&item=" + std::to_string(archive)).status, 200);
    state = State();
    EXPECT_NE(state.find("\"text\":\"Archive servers\",\"hasChildren\":false,\"expanded\":false"), std::string::npos)
        << state;
  });
}

TEST_F(BrowserConsoleTest, TheResultPaneCarriesTheProgramsWordsForNoRows) {
  Drive([&] {
    std::string state = State();
    const long long archive = Find(state, "\"id\":(\\d+),\"text\":\"Archive servers\"");
    ASSERT_GT(archive, 0) << state;
    EXPECT_EQ(Post("do=select&item=" + std::to_string(archive)).status, 200);
    state = State();
    // Both phrases travel with the state whether or not they are needed: "moreRowsText" is there
    // although "more" is false. The choice of when to show them is left to the script.
    EXPECT_NE(state.find("\"more\":false,\"noItemsText\":\"Nothing to list\",\"moreRowsText\":\"Not all "
                         "listed\",\"rows\":[]"),
              std::string::npos)
        << state;
    // A pane with rows lists them; the page shows the words only for none.
    state = ShowServices();
    EXPECT_EQ(state.find("\"rows\":[]"), std::string::npos) << state;
  });
  // The page shows the words it is given, and none of its own.
  const std::string script(PageScript());
  EXPECT_NE(script.find("c.noItemsText"), std::string::npos);
  EXPECT_EQ(script.find("no items"), std::string::npos);
}

TEST_F(BrowserConsoleTest, AQuestionWaitsForThePagesAnswer) {
  Drive([&] {
    std::string state = ShowServices();
    EXPECT_NE(state.find("\"question\":null"), std::string::npos) << state;
    const long long row = Find(state, "\"id\":(\\d+),\"cells\":\\[\"Journal service\"");
    ASSERT_GT(row, 0);
    const std::string remove = "do=command&command=3&row=" + std::to_string(row);

    EXPECT_EQ(Post(remove).status, 202) << "the question waits";
    state = State();
    const long long first = Find(state, "\"question\":\\{\"id\":(\\d+),");
    ASSERT_GT(first, 0) << state;
    // The curly quotes arrive as plain UTF-8 in the JSON, unlike the angle brackets in other
    // tests, which are escaped.
    EXPECT_NE(state.find("\"kind\":\"message\",\"text\":\"Delete the service \u201cJournal service\u201d?\","
                         "\"buttons\":\"yesno\""),
              std::string::npos)
        << state;
    EXPECT_EQ(Post("do=select&item=1").status, 409) << "the console waits for the answer";
    EXPECT_EQ(Post("do=answer&question=999&yes=1").status, 400);
    EXPECT_EQ(Post("do=answer&question=" + std::to_string(first) + "&yes=0").body, "{\"ok\":true}");
    state = State();
    EXPECT_NE(state.find("\"question\":null"), std::string::npos) << state;
    EXPECT_NE(state.find("\"cells\":[\"Journal service\""), std::string::npos) << "no keeps the row: " << state;
    EXPECT_EQ(Post("do=answer&question=" + std::to_string(first) + "&yes=1").status, 400) << "answered already";

    EXPECT_EQ(Post(remove).status, 202);
    const long long second = Find(State(), "\"question\":\\{\"id\":(\\d+),");
    // Numbers of questions grow and are not used again, so a late answer to the first question
    // cannot be taken as an answer to the second.
    ASSERT_GT(second, first);
    EXPECT_EQ(Post("do=answer&question=" + std::to_string(second) + "&yes=1").body, "{\"ok\":true}");
    state = State();
    // The whole state is searched, and the question had the service's name in its text as well.
    // The name must therefore be gone from both the rows and the question.
    EXPECT_EQ(state.find("Journal service"), std::string::npos) << "yes removes the row: " << state;
    EXPECT_NE(state.find("Archive service"), std::string::npos);
  });
}

// What the system opens for the user (a report in the HTML program, a folder
// in the file browser) shows in the page as a read-only window of its own,
// an HTML page marked to be shown rendered; the page opens a folder's files
// only by the names its window lists.
TEST_F(BrowserConsoleTest, DocumentsAndFoldersTheSystemOpensShowReadOnly) {
  platform::ScopedMachineRoot root;
  const std::filesystem::path reports = std::filesystem::path(root.Path()) / "drive_c" / "Reports";
  // The subfolder is there to be left out: the folder's window must neither list it nor open it.
  std::filesystem::create_directories(reports / "older");
  // As the system writes them: HTML as UTF-16, CSV as UTF-8, each with its
  // byte-order mark.
  std::ofstream(reports / "run 1.htm", std::ios::binary) << std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10);
  std::ofstream(reports / "run 1.csv", std::ios::binary) << "\xEF\xBB\xBF\"Name\"\r\n\"a\xC3\xA9\"";
  std::ofstream(std::filesystem::path(root.Path()) / "drive_c" / "secret.txt") << "not in the folder";
  Drive([&] {
    BOOL opened = FALSE;
    // The return value and opened say different things. For the missing file further down the call
    // still returns true while opened is FALSE, so both have to be checked.
    ASSERT_TRUE(platform::OpenInProgram(platform::ShellOpenKind::Document, u"C:\\Reports\\run 1.htm", &opened));
    EXPECT_TRUE(opened);
    std::string state = State();
    const long long document = Find(state, "\"files\":\\[\\{\"id\":(\\d+),");
    ASSERT_GT(document, 0) << state;
    // An HTML page is marked as such: the page shows it rendered.
    EXPECT_NE(state.find("\"path\":\"C:\\\\Reports\\\\run 1.htm\",\"folder\":false,\"more\":false,"
                         "\"page\":true,\"text\":\"\\u003Cp\\u003E\u00e9\"}"),
              std::string::npos)
        << state;
    // The page's frame loads it by its number, with the token in the
    // address: its own styles are kept, no script runs, nothing is fetched,
    // and only the console's page frames it.
    const std::string& token = m_console->Server().Token();
    const std::string stored = "/stored?token=" + token + "&file=" + std::to_string(document);
    const Reply page = Get(stored, {}, false);
    EXPECT_EQ(page.status, 200);
    // The file's UTF-16 is served as UTF-8 without its byte-order mark: the bytes E9 00 become C3
    // A9, in agreement with the charset in the content type.
    EXPECT_EQ(page.body, "<p>\xC3\xA9");
    EXPECT_EQ(page.Header("content-type"), "text/html; charset=utf-8");
    const std::string policy = page.Header("content-security-policy");
    for (const char* part : {"default-src 'none'", "style-src 'unsafe-inline'", "frame-ancestors 'self'", "sandbox"}) {
      EXPECT_NE(policy.find(part), std::string::npos) << part << " in " << policy;
    }
    // With no script-src of its own the policy falls back to default-src 'none' for scripts, and
    // the sandbox without allowances blocks them too. A script-src added here would override that
    // fallback.
    EXPECT_EQ(policy.find("script-src"), std::string::npos) << policy;
    EXPECT_EQ(page.Header("x-frame-options"), "SAMEORIGIN");
    // The semicolon is part of the search: it shows that the list of style sources ends after
    // 'self', with no 'unsafe-inline' behind it.
    EXPECT_NE(Get("/").Header("content-security-policy").find("style-src 'self';"), std::string::npos)
        << "the console's own page keeps its strict styles";
    EXPECT_EQ(Get("/stored?file=" + std::to_string(document), {}, false).status, 403) << "no token";
    EXPECT_EQ(Get("/stored?token=" + token + "&file=" + std::to_string(document + 100), {}, false).status, 404);
    EXPECT_EQ(Get("/stored?token=" + token + "&file=x", {}, false).status, 404);
    EXPECT_EQ(Get("/stored?token=" + token, {}, false).status, 404);
    // Not there: the opener refuses, nothing is shown.
    ASSERT_TRUE(platform::OpenInProgram(platform::ShellOpenKind::Document, u"C:\\Reports\\gone.htm", &opened));
    EXPECT_FALSE(opened);
    EXPECT_EQ(State().find("gone.htm"), std::string::npos);

    ASSERT_TRUE(platform::OpenInProgram(platform::ShellOpenKind::Folder, u"C:\\Reports", &opened));
    EXPECT_TRUE(opened);
    state = State();
    // This pattern is a regular expression, so the backslashes double once more. The path
    // C:\Reports has one, its JSON two, the expression four and the C++ literal eight. The plain
    // searches with find need only four in the literal.
    const long long folder = Find(state, "\"id\":(\\d+),\"path\":\"C:\\\\\\\\Reports\",\"folder\":true");
    ASSERT_GT(folder, document) << state;
    EXPECT_NE(state.find("\"names\":[\"run 1.csv\",\"run 1.htm\"]"), std::string::npos) << "files only: " << state;

    const std::string open = "do=file-open&file=" + std::to_string(folder) + "&name=";
    // %5C is a backslash. secret.txt really exists one level up, so its refusal is not due to a
    // missing file; the others are a subfolder, a name that is not there and an empty name.
    for (const char* refused : {"older", "..%5Csecret.txt", "%5C..%5Csecret.txt", "gone.htm", ""}) {
      EXPECT_EQ(Post(open + refused).status, 400) << refused;
    }
    EXPECT_EQ(Post("do=file-open&file=" + std::to_string(document) + "&name=run%201.csv").status, 400)
        << "a document lists no files";
    EXPECT_EQ(Post(open + "run%201.csv").body, "{\"ok\":true}");
    state = State();
    EXPECT_NE(state.find("\"path\":\"C:\\\\Reports\\\\run 1.csv\",\"folder\":false,\"more\":false,"
                         "\"page\":false,\"text\":\"\\\"Name\\\"\\r\\n\\\"a\u00e9\\\"\"}"),
              std::string::npos)
        << state;
    {
      const long long csv = Find(state, "\"id\":(\\d+),\"path\":\"C:\\\\\\\\Reports\\\\\\\\run 1.csv\"");
      ASSERT_GT(csv, 0) << state;
      EXPECT_EQ(Get("/stored?token=" + token + "&file=" + std::to_string(csv), {}, false).status, 404)
          << "only a page is served as one";
    }
    EXPECT_EQ(state.find("not in the folder"), std::string::npos);

    EXPECT_EQ(Post("do=file-close&file=" + std::to_string(document)).body, "{\"ok\":true}");
    // The folder's window still lists "run 1.htm" among its names, so the search includes the part
    // that only a document's own entry has.
    EXPECT_EQ(State().find("run 1.htm\",\"folder\":false"), std::string::npos) << "closed";
    EXPECT_EQ(Post("do=file-close&file=" + std::to_string(document)).status, 400) << "closed already";
    // A page opened from the folder's window is shown rendered too.
    EXPECT_EQ(Post(open + "run%201.htm").body, "{\"ok\":true}");
    EXPECT_NE(State().find("\"path\":\"C:\\\\Reports\\\\run 1.htm\",\"folder\":false,\"more\":false,\"page\":true,"),
              std::string::npos);
  });
}

// The folder window lists and opens only regular files inside its folder
// once links are resolved; a listed name is one entry, never a path.
TEST_F(BrowserConsoleTest, AFolderWindowShowsOnlyRegularFilesInsideItsFolder) {
  platform::ScopedMachineRoot root;
  const std::filesystem::path drive = std::filesystem::path(root.Path()) / "drive_c";
  const std::filesystem::path logs = drive / "Logs" / "Text";
  std::filesystem::create_directories(logs);
  std::ofstream(drive / "secret.txt") << "not in the folder";
  std::ofstream(drive / "Logs" / "x") << "two up";
  std::ofstream(logs / "run.txt") << "the run";
  // A backslash is an ordinary character in a file name on this file system, so this is one entry
  // in the folder although it reads like a path. It must open as that entry and not be followed
  // upwards.
  std::ofstream(logs / "..\\..\\x") << "a name like a path";
  std::filesystem::create_symlink(drive / "secret.txt", logs / "out.txt");
  std::filesystem::create_symlink("/etc/passwd", logs / "passwd");
  // A relative link is resolved from the folder it lies in, so this one leads to run.txt beside it
  // and stays inside. It is the link that must be listed; the other three lead to files outside or
  // to a folder.
  std::filesystem::create_symlink("run.txt", logs / "same.txt");
  std::filesystem::create_symlink(drive / "Logs", logs / "up");
  Drive([&] {
    BOOL opened = FALSE;
    ASSERT_TRUE(platform::OpenInProgram(platform::ShellOpenKind::Folder, u"C:\\Logs\\Text", &opened));
    EXPECT_TRUE(opened);
    std::string state = State();
    const long long folder = Find(state, "\"id\":(\\d+),\"path\":\"C:\\\\\\\\Logs\\\\\\\\Text\",\"folder\":true");
    ASSERT_GT(folder, 0) << state;
    EXPECT_NE(state.find("\"names\":[\"..\\\\..\\\\x\",\"run.txt\",\"same.txt\"]"), std::string::npos) << state;
    const std::string open = "do=file-open&file=" + std::to_string(folder) + "&name=";
    for (const char* refused : {"out.txt", "passwd", "up", "..%5Csecret.txt"}) {
      EXPECT_EQ(Post(open + refused).status, 400) << refused;
    }
    EXPECT_EQ(Post(open + "..%5C..%5Cx").body, "{\"ok\":true}");
    EXPECT_EQ(Post(open + "same.txt").body, "{\"ok\":true}");
    state = State();
    EXPECT_NE(state.find("\"text\":\"a name like a path\""), std::string::npos) << state;
    EXPECT_NE(state.find("\"text\":\"the run\""), std::string::npos) << state;
    EXPECT_EQ(state.find("two up"), std::string::npos) << state;
    EXPECT_EQ(state.find("not in the folder"), std::string::npos) << state;
    // The password file of the system has a line beginning with "root:", so finding this text
    // would mean that the link to it had been read.
    EXPECT_EQ(state.find("root:"), std::string::npos) << state;
  });
}

TEST_F(BrowserConsoleTest, APickerNeedsAPathAndAnswersIt) {
  std::u16string chosen;
  BOOL answer = TRUE;
  Drive([&] {
    // AskPicker does not return until it is answered, so it is posted to the thread of the windows
    // and the script goes on to answer it. That thread is the test's own, which reads answer and
    // chosen after Drive has returned.
    m_console->Pump().Post([&] {
      platform::PickerRequest request;
      request.kind = platform::PickerKind::SaveFile;
      request.text = u"Save the report";
      request.current = u"C:\\Reports\\May.csv";
      answer = platform::AskPicker(request, chosen);
    });
    const std::string state = State();
    const long long id = Find(state, "\"question\":\\{\"id\":(\\d+),");
    ASSERT_GT(id, 0) << state;
    EXPECT_NE(state.find("\"kind\":\"save\",\"text\":\"Save the report\",\"buttons\":\"okcancel\","
                         "\"current\":\"C:\\\\Reports\\\\May.csv\""),
              std::string::npos)
        << state;
    // The suggested path in "current" is not taken as the answer when the page sends none. The
    // refusal leaves the question open, so the next request can answer it under the same number.
    EXPECT_EQ(Post("do=answer&yes=1&question=" + std::to_string(id)).status, 400) << "OK without a path";
    EXPECT_EQ(Post("do=answer&yes=1&question=" + std::to_string(id) + "&path=C%3A%5CReports%5CJune.csv").status, 200);
    EXPECT_NE(State().find("\"question\":null"), std::string::npos);
  });
  EXPECT_TRUE(answer);
  EXPECT_EQ(chosen, u"C:\\Reports\\June.csv");
}

TEST_F(BrowserConsoleTest, EscapeInTheDialogCancelsIt) {
  Drive([&] {
    const std::string state = ShowServices();
    const long long row = Find(state, "\"id\":(\\d+),\"cells\":\\[\"Journal service\"");
    ASSERT_GT(row, 0);
    EXPECT_EQ(Post("do=open&row=" + std::to_string(row)).status, 202);
    const std::string open = State();
    const long long schedule = Find(open, "\"id\":(\\d+),\"cid\":801,");
    ASSERT_GT(schedule, 0) << open;
    // The field is changed first so that the cancel has something to throw away; otherwise the old
    // row and the missing file below would prove nothing.
    EXPECT_EQ(Post("do=text&window=" + std::to_string(schedule) + "&text=Never").status, 200);
    EXPECT_EQ(Post("do=key&key=Escape&window=" + std::to_string(schedule)).body, "{\"ok\":true}");
    EXPECT_EQ(Post("do=key&key=F13&window=" + std::to_string(schedule)).status, 400);
    // The key is posted to the dialog's loop: the next state sees it done.
    const std::string after = State();
    EXPECT_NE(after.find("\"dialogs\":[]"), std::string::npos) << after;
    EXPECT_NE(after.find("\"cells\":[\"Journal service\",\"Daily 02:00\""), std::string::npos) << after;
  });
  EXPECT_FALSE(std::filesystem::exists(m_folder / "Journal service.cfg"));
}

TEST_F(BrowserConsoleTest, ListsTreesAndTabsShowTheirStateAndTakeInput) {
  Drive([&] {
    // DialogBoxParamW runs its own message loop until the dialog ends, and the requests that
    // follow are served from inside it. The script leaves the dialog open; Drive closes it at the
    // end.
    m_console->Pump().Post(
        [] { DialogBoxParamW(ServiceDialogResources(), MAKEINTRESOURCEW(kControlsDialog), nullptr, ControlsProc, 0); });
    std::string state = State();
    const long long listbox = Find(state, "\"id\":(\\d+),\"cid\":811,");
    const long long list = Find(state, "\"id\":(\\d+),\"cid\":812,");
    const long long tree = Find(state, "\"id\":(\\d+),\"cid\":813,");
    const long long tab = Find(state, "\"id\":(\\d+),\"cid\":814,");
    ASSERT_GT(tab, 0) << state;
    EXPECT_NE(state.find("\"kind\":\"listbox\",\"more\":false,\"items\":[{\"text\":\"red\",\"selected\":false},"
                         "{\"text\":\"green\",\"selected\":false}]"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("\"kind\":\"list\",\"columns\":[\"Mailbox\",\"Size\"],\"checkboxes\":true,\"more\":false,"
                         "\"rows\":[{\"cells\":[\"Ann\",\"10 MB\"],\"selected\":false,\"checked\":false},"
                         "{\"cells\":[\"Bob\",\"\\u003C2 MB\\u003E\"]"),
              std::string::npos)
        << state;
    EXPECT_NE(state.find("\"kind\":\"tab\",\"selected\":0,\"items\":[\"General\",\"Limits\"]"), std::string::npos);
    EXPECT_NE(state.find("\"kind\":\"progress\",\"pos\":40,\"min\":0,\"max\":100"), std::string::npos) << state;
    const long long mail = Find(state, "\"id\":(\\d+),\"text\":\"Mail\",\"hasChildren\":true,\"expanded\":false");
    ASSERT_GT(mail, 0) << state;

    auto input = [&](const std::string& fields) { EXPECT_EQ(Post(fields).body, "{\"ok\":true}") << fields; };
    input("do=row&window=" + std::to_string(listbox) + "&index=1");
    input("do=row&window=" + std::to_string(list) + "&index=1");
    input("do=row-check&window=" + std::to_string(list) + "&index=0&on=1");
    // A row opened as a person opens it, by double-clicking it.
    OpenedRows().clear();
    input("do=dblclick&window=" + std::to_string(list) + "&index=1");
    EXPECT_EQ(OpenedRows(), std::vector<int>{1});
    // A row past the end is a valid request that finds nothing, so it gets a reply with "ok"
    // false. A negative index is refused as malformed with 400.
    EXPECT_EQ(Post("do=dblclick&window=" + std::to_string(list) + "&index=7").body, "{\"ok\":false}") << "no row 7";
    EXPECT_EQ(Post("do=dblclick&window=" + std::to_string(list) + "&index=-1").status, 400);
    // The expansion makes the dialog add "Inbox" below "Mail". Its number is in no state read so
    // far, so it is looked up only after the state has been fetched again.
    input("do=tree-expand&window=" + std::to_string(tree) + "&node=" + std::to_string(mail));
    input("do=tab&window=" + std::to_string(tab) + "&index=1");
    const long long server = Find(state, "\"id\":(\\d+),\"cid\":816,");
    ASSERT_GT(server, 0) << state;
    EXPECT_NE(state.find("\"kind\":\"combo\",\"text\":\"\",\"editable\":true,\"selected\":-1,"
                         "\"items\":[\"MAIL01\",\"MAIL02\"]"),
              std::string::npos)
        << state;
    input("do=text&window=" + std::to_string(server) + "&text=MAIL09");
    EXPECT_NE(State().find("\"kind\":\"combo\",\"text\":\"MAIL09\",\"editable\":true"), std::string::npos);
    input("do=combo&window=" + std::to_string(server) + "&index=1");
    EXPECT_NE(State().find("\"kind\":\"combo\",\"text\":\"MAIL02\",\"editable\":true,\"selected\":1"),
              std::string::npos);
    // New text is typed over the old: the field never stands empty on the
    // way (a field that checks its text as it changes would complain).
    ServerTexts().clear();
    input("do=text&window=" + std::to_string(server) + "&text=MX");
    // The field held "MAIL02" before. Its first change already leaves "M" and the second "MX"; a
    // step that emptied the field first would show up as an extra empty text in front.
    EXPECT_EQ(ServerTexts(), (std::vector<std::u16string>{u"M", u"MX"}));
    input("do=text&window=" + std::to_string(server) + "&text=");
    EXPECT_NE(State().find("\"kind\":\"combo\",\"text\":\"\",\"editable\":true"), std::string::npos)
        << "empty text clears the field";
    EXPECT_EQ(Post("do=text&window=" + std::to_string(listbox) + "&text=x").status, 400) << "a list box takes no text";
    state = State();
    const long long inbox = Find(state, "\"id\":(\\d+),\"text\":\"Inbox\"");
    ASSERT_GT(inbox, 0) << "the tree's children came when it expanded: " << state;
    input("do=tree-select&window=" + std::to_string(tree) + "&node=" + std::to_string(inbox));
    input("do=tree-check&window=" + std::to_string(tree) + "&node=" + std::to_string(inbox) + "&on=1");
    EXPECT_EQ(Post("do=tree-select&window=" + std::to_string(tree) + "&node=12345").status, 400) << "no such item";
    // The node exists, but in the tree and not in the window named, so the kind of window is
    // checked as well as the number.
    EXPECT_EQ(Post("do=tree-select&window=" + std::to_string(list) + "&node=" + std::to_string(inbox)).status, 400)
        << "not a tree";
    EXPECT_EQ(Post("do=row&window=" + std::to_string(list) + "&index=-1").status, 400);
    state = State();
    EXPECT_NE(state.find("{\"text\":\"green\",\"selected\":true}"), std::string::npos) << state;
    EXPECT_NE(state.find("{\"cells\":[\"Ann\",\"10 MB\"],\"selected\":false,\"checked\":true}"), std::string::npos)
        << state;
    EXPECT_NE(state.find("\"selected\":true,\"checked\":false}"), std::string::npos) << "Bob selected: " << state;
    EXPECT_NE(
        state.find("\"text\":\"Inbox\",\"hasChildren\":false,\"expanded\":false,\"selected\":true,\"checked\":true"),
        std::string::npos)
        << state;
    EXPECT_NE(state.find("\"kind\":\"tab\",\"selected\":1,"), std::string::npos) << state;
  });
}

TEST_F(BrowserConsoleTest, WhileTheConsoleWorksTheDialogsOfOtherThreadsAreShownAndDriven) {
  Drive([&] {
    ShowServices();
    // The thread of the windows waits for a worker that shows a dialog of
    // its own, as a working window is shown while the console reads.
    std::atomic<bool> shown_elsewhere{false};
    // The posted work blocks the thread of the windows in join until the worker's dialog ends.
    // During that time the console can answer nothing, and only the dialog of the other thread can
    // be shown and driven.
    m_console->Pump().Post([&] {
      std::thread worker([&] {
        shown_elsewhere = true;
        DialogBoxParamW(ServiceDialogResources(), MAKEINTRESOURCEW(kControlsDialog), nullptr, ControlsProc, 0);
      });
      worker.join();
    });
    std::string state;
    // The worker needs a moment to make its dialog, and nothing signals when it is done. The state
    // is read again up to 50 times; if the title never appears, the checks below fail with the
    // last state.
    for (int attempt = 0; attempt < 50; ++attempt) {
      state = State();
      if (state.find("\"title\":\"Controls\"") != std::string::npos) break;
    }
    EXPECT_NE(state.find("{\"console\":{\"busy\":true},\"question\":null,\"dialogs\":[{"), std::string::npos) << state;
    const long long ok = Find(state, "\"id\":(\\d+),\"cid\":1,");
    ASSERT_GT(ok, 0) << state;
    EXPECT_EQ(Post("do=select&item=1").status, 202) << "console input waits for the console";
    // This click ends the worker's dialog, so the join returns and the thread of the windows takes
    // messages again. Had it been queued for the console like the selection above, neither could
    // ever finish.
    const Reply clicked = Post("do=click&window=" + std::to_string(ok));
    EXPECT_EQ(clicked.status, 200);
    EXPECT_EQ(clicked.body, "{\"ok\":true}") << "the other thread's dialog is driven at once";
    state = State();
    EXPECT_NE(state.find("\"loaded\":true"), std::string::npos) << "the console answers again: " << state;
    EXPECT_NE(state.find("\"dialogs\":[]"), std::string::npos) << state;
    EXPECT_TRUE(shown_elsewhere);
  });
}

TEST_F(BrowserConsoleTest, AThreadThatTakesNoMessagesIsNotWaitedForAndIsAnswered503) {
  // A dialog whose thread then hangs (it takes no more messages), while the
  // thread of the windows, this one, is not taking messages either.
  std::mutex mutex;
  std::condition_variable released;
  bool release = false;
  std::atomic<HWND> dialog{nullptr};
  std::thread hung([&] {
    HWND made =
        CreateDialogParamW(ServiceDialogResources(), MAKEINTRESOURCEW(kControlsDialog), nullptr, ControlsProc, 0);
    ShowWindow(made, SW_SHOW);
    // Published only after the dialog is made and shown, since the test's thread goes on as soon
    // as it sees a handle here.
    dialog = made;
    std::unique_lock<std::mutex> lock(mutex);
    released.wait(lock, [&] { return release; });
    // A window can be destroyed only by the thread that made it, so the cleanup has to happen here
    // and not in the test's body.
    DestroyWindow(made);
  });
  // Bounded: a dialog that was never made fails the test instead of hanging it.
  const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (dialog == nullptr && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
  // Not an ASSERT: leaving the test here would destroy a std::thread that has not been joined,
  // which ends the whole program.
  EXPECT_NE(dialog.load(), nullptr) << "the hung thread made its dialog";
  // The waits for a thread count on the clock; here it moves as a real
  // clock would.
  std::atomic<bool> done{false};
  // Each round waits about a millisecond of real time and moves the virtual clock on by 10.
  // Without it the time limits of the server's waits might not be reached, as both threads with
  // windows are blocked.
  std::thread ticking([&] {
    while (!done) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      Sleep(10);
    }
  });
  const ULONGLONG start = platform::CurrentClock().MonotonicMs();
  EXPECT_EQ(Get("/state").status, 503) << "the busy state cannot show the hung dialog";
  // The state cannot be read here, so the dialog's number is made directly from its window handle.
  const std::string window = std::to_string(reinterpret_cast<UINT_PTR>(dialog.load()));
  const Reply closed = Post("do=close&window=" + window);
  EXPECT_EQ(closed.status, 503) << closed.body;
  // Bounded: the pump's wait and one wait for the hung thread per request,
  // far below the window system's own bound of one send.
  EXPECT_LT(platform::CurrentClock().MonotonicMs() - start, platform::kSendMessageWaitMs);
  done = true;
  ticking.join();
  {
    // The flag is set under the mutex that the waiting thread checks it with, so the change cannot
    // fall between its check and its sleep and go unnoticed.
    std::lock_guard<std::mutex> lock(mutex);
    release = true;
  }
  released.notify_all();
  hung.join();
  // Work whose caller gave up waiting stays queued for this thread, as the pump's own test shows.
  // It is run now, while the console still exists.
  platform::automation::RunUntilIdle();
}

TEST_F(BrowserConsoleTest, AQuestionOfAnotherThreadThatNoOneAnswersIsCancelled) {
  platform::PickerRequest request;
  request.kind = platform::PickerKind::Question;
  request.text = u"Go on?";
  // Both results start with the opposite of what is expected, so the checks show that the call
  // really wrote a refusal and emptied the text.
  std::u16string chosen = u"x";
  BOOL answer = TRUE;
  const ULONGLONG start = platform::CurrentClock().MonotonicMs();
  // Asked from a thread that is not the one of the windows, while that one waits in join and no
  // page sends a request. Nothing but the time limit can end the question, and the last check
  // measures that the full limit has passed.
  std::thread asker([&] { answer = platform::AskPicker(request, chosen); });
  asker.join();
  EXPECT_FALSE(answer);
  EXPECT_TRUE(chosen.empty());
  EXPECT_GE(platform::CurrentClock().MonotonicMs() - start, ConsoleView::kQuestionWaitMs);
}

TEST(UiPumpTest, WorkWaitsForTheThreadOfTheWindowsAndRunsInItsLoop) {
  platform::ScopedVirtualClock clock;
  UiPump pump;
  std::atomic<int> runs{0};
  bool in_time = true;
  // The join keeps this thread, to which the pump belongs, from running messages, so the 500 ms
  // pass and Run gives false. The work is not withdrawn: it stays queued and still uses runs, so
  // whatever it refers to must outlive the wait.
  std::thread other([&] { in_time = pump.Run([&] { ++runs; }, 500); });
  other.join();
  EXPECT_FALSE(in_time) << "nobody ran this thread's messages";
  EXPECT_EQ(runs, 0);
  platform::RunUntilIdle();
  EXPECT_EQ(runs, 1) << "the work runs once the thread takes its messages";
  // A limit of 0 is enough here because nothing is queued. If Run queued the work on its own
  // thread and waited, that thread would be waiting for itself.
  EXPECT_TRUE(pump.Run([&] { ++runs; }, 0)) << "on the pump's own thread the work runs at once";
  EXPECT_EQ(runs, 2);
}

}  // namespace
}  // namespace browser
