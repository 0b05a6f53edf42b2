// The console's main job done in the browser view, through its HTTP
// interface alone, as the page does it: the tree opened and the commands run
// from the items' menus, every page of the guides and every window they open
// filled in from the controls the state shows, the folder browser answered
// as the page answers a question, and the results read from the state.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <exception>
#include <utility>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "windows/browser/browser_console.h"
#include "windows/browser/tests/browser_client.h"
#include "windows/tests/console_main_job_fixture.h"

namespace browser_main_job {

using browser_client::Reply;
using platform::mmc::ConsoleItem;
using windows_tests::console_main_job::ConsoleMainJobTest;

// A JSON value as the state gives it: null, a flag, a number, a text (UTF-8),
// an array or an object (its members in order).
struct Value {
  enum class Kind { kNull, kBool, kNumber, kText, kArray, kObject } kind = Kind::kNull;
  bool flag = false;
  long long number = 0;
  std::string text;
  std::vector<Value> items;
  // An object's members: their names, and their values in the same order.
  std::vector<std::string> names;
  std::vector<Value> values;

  // The member with the name; null when there is none (or this is no
  // object).
  const Value* Find(const std::string& name) const {
    for (std::size_t i = 0; i < names.size(); ++i) {
      if (names[i] == name) return &values[i];
    }
    return nullptr;
  }
  const Value& operator[](const std::string& name) const {
    static const Value kNone;
    const Value* found = Find(name);
    return found != nullptr ? *found : kNone;
  }
};

// Reads the JSON the view writes; false at the first fault.
class JsonReader {
 public:
  explicit JsonReader(const std::string& text) : m_text(text) {}
  bool Read(Value& out) {
    if (!ReadValue(out, 0)) return false;
    Skip();
    return m_at == m_text.size();
  }

 private:
  void Skip() {
    while (m_at < m_text.size() && std::isspace(static_cast<unsigned char>(m_text[m_at])) != 0) ++m_at;
  }
  bool Take(char ch) {
    Skip();
    if (m_at >= m_text.size() || m_text[m_at] != ch) return false;
    ++m_at;
    return true;
  }
  bool Word(const char* word) {
    const std::size_t length = std::strlen(word);
    if (m_text.compare(m_at, length, word) != 0) return false;
    m_at += length;
    return true;
  }
  static void AppendUtf8(std::string& out, unsigned code) {
    if (code < 0x80) {
      out.push_back(static_cast<char>(code));
    } else if (code < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (code >> 6)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else if (code < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (code >> 12)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (code >> 18)));
      out.push_back(static_cast<char>(0x80 | ((code >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((code >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (code & 0x3F)));
    }
  }
  bool Hex4(unsigned* code) {
    if (m_at + 4 > m_text.size()) return false;
    *code = 0;
    for (int i = 0; i < 4; ++i) {
      const char ch = m_text[m_at++];
      *code <<= 4;
      if (ch >= '0' && ch <= '9') {
        *code |= static_cast<unsigned>(ch - '0');
      } else if (ch >= 'a' && ch <= 'f') {
        *code |= static_cast<unsigned>(ch - 'a' + 10);
      } else if (ch >= 'A' && ch <= 'F') {
        *code |= static_cast<unsigned>(ch - 'A' + 10);
      } else {
        return false;
      }
    }
    return true;
  }
  bool ReadText(std::string& out) {
    if (!Take('"')) return false;
    while (m_at < m_text.size()) {
      const char ch = m_text[m_at++];
      if (ch == '"') return true;
      if (ch != '\\') {
        out.push_back(ch);
        continue;
      }
      if (m_at >= m_text.size()) return false;
      const char escape = m_text[m_at++];
      switch (escape) {
        case 'n': out.push_back('\n'); break;
        case 'r': out.push_back('\r'); break;
        case 't': out.push_back('\t'); break;
        case 'b': out.push_back('\b'); break;
        case 'f': out.push_back('\f'); break;
        case 'u': {
          unsigned code = 0;
          if (!Hex4(&code)) return false;
          if (code >= 0xD800 && code < 0xDC00 && Word("\\u")) {
            unsigned low = 0;
            if (!Hex4(&low)) return false;
            code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
          }
          AppendUtf8(out, code);
          break;
        }
        default: out.push_back(escape);
      }
    }
    return false;
  }
  bool ReadValue(Value& out, int depth) {
    if (depth > 200) return false;
    Skip();
    if (m_at >= m_text.size()) return false;
    const char ch = m_text[m_at];
    if (ch == '{') {
      ++m_at;
      out.kind = Value::Kind::kObject;
      if (Take('}')) return true;
      do {
        std::string name;
        if (!ReadText(name) || !Take(':')) return false;
        out.names.push_back(std::move(name));
        out.values.emplace_back();
        if (!ReadValue(out.values.back(), depth + 1)) return false;
      } while (Take(','));
      return Take('}');
    }
    if (ch == '[') {
      ++m_at;
      out.kind = Value::Kind::kArray;
      if (Take(']')) return true;
      do {
        out.items.emplace_back();
        if (!ReadValue(out.items.back(), depth + 1)) return false;
      } while (Take(','));
      return Take(']');
    }
    if (ch == '"') {
      out.kind = Value::Kind::kText;
      return ReadText(out.text);
    }
    if (Word("true")) {
      out.kind = Value::Kind::kBool;
      out.flag = true;
      return true;
    }
    if (Word("false")) {
      out.kind = Value::Kind::kBool;
      return true;
    }
    if (Word("null")) return true;
    std::size_t used = 0;
    try {
      out.number = std::stoll(m_text.substr(m_at, 32), &used);
    } catch (const std::exception&) {
      return false;
    }
    out.kind = Value::Kind::kNumber;
    m_at += used;
    return true;
  }

  const std::string& m_text;
  std::size_t m_at = 0;
};

// The parsed state; an empty value, with a failure, when the text is not
// JSON.
struct State {
  explicit State(const std::string& text) : text(text) {
    if (!JsonReader(text).Read(json)) {
      ADD_FAILURE() << "not JSON: " << text.substr(0, 2000);
      json = Value();
    }
  }
  std::string text;
  Value json;

  std::size_t DialogCount() const { return json["dialogs"].items.size(); }
  // The newest open dialog; null when none is open.
  const Value* Top() const {
    const std::vector<Value>& dialogs = json["dialogs"].items;
    return dialogs.empty() ? nullptr : &dialogs.back();
  }
  // The open question's id; 0 when none is open.
  long long Question() const { return json["question"]["id"].number; }
  std::string QuestionKind() const { return json["question"]["kind"].text; }
};

// The visible control of the dialog with the control ID; null when there is
// none.
const Value* ControlOf(const Value* dialog, DWORD cid) {
  if (dialog == nullptr) return nullptr;
  for (const Value& control : (*dialog)["controls"].items) {
    if (control["cid"].number == static_cast<long long>(cid) && control["visible"].flag) return &control;
  }
  return nullptr;
}

// The row of a list control (or the console's rows) whose cells hold the
// text; -1 when none does.
int RowHolding(const Value& rows, const std::string& text) {
  for (std::size_t row = 0; row < rows.items.size(); ++row) {
    for (const Value& cell : rows.items[row]["cells"].items) {
      if (cell.text.find(text) != std::string::npos) return static_cast<int>(row);
    }
  }
  return -1;
}

// The id of the scope item with the text among the item's children shown;
// 0 when there is none.
long long ChildItem(const Value* item, const std::string& text) {
  if (item == nullptr) return 0;
  for (const Value& child : (*item)["children"].items) {
    if (child["text"].text == text) return child["id"].number;
  }
  return 0;
}

// The scope item with the id in the tree below the item; null when none is
// shown.
const Value* ScopeItem(const Value* item, long long id) {
  if (item == nullptr) return nullptr;
  if ((*item)["id"].number == id) return item;
  for (const Value& child : (*item)["children"].items) {
    if (const Value* found = ScopeItem(&child, id)) return found;
  }
  return nullptr;
}

class BrowserMainJobTest : public ConsoleMainJobTest {
 protected:
  void TearDown() override {
    m_page.reset();
    m_browser.reset();
    ConsoleMainJobTest::TearDown();
  }

  // Runs the script of requests while this thread runs the windows; a
  // question the script leaves open is cancelled, so the dialogs it leaves
  // open can close.
  void DriveTheBrowser(const std::function<void()>& script) {
    browser_client::Drive(*m_browser, [&] {
      script();
      const State state = Now();
      if (state.Question() != 0) Input("do=answer&question=" + std::to_string(state.Question()) + "&yes=0");
    });
  }

  // The console loaded and served in the browser view.
  void Serve() {
    Load();
    if (HasFatalFailure()) return;
    m_browser = std::make_unique<browser::BrowserConsole>(m_host, browser::WebServerOptions{});
    std::string error;
    ASSERT_TRUE(m_browser->Start(&error)) << error;
    m_page = std::make_unique<browser_client::Page>(*m_browser);
  }

  State Now() const { return State(m_page->State()); }

  // Posts the input; its answer is taken as done (200) or as waiting for a
  // dialog it opened (202).
  void Input(const std::string& fields) {
    const Reply reply = m_page->Post(fields);
    EXPECT_TRUE(reply.status == 200 || reply.status == 202) << fields << ": " << reply.status << " " << reply.body;
    if (reply.status == 200) {
      EXPECT_EQ(reply.body, "{\"ok\":true}") << fields;
    }
  }
  void Click(const Value* control) {
    ASSERT_NE(control, nullptr);
    Input("do=click&window=" + std::to_string((*control)["id"].number));
  }
  void Type(const Value* control, const std::string& text) {
    ASSERT_NE(control, nullptr);
    Input("do=text&window=" + std::to_string((*control)["id"].number) + "&text=" + Escaped(text));
  }
  static std::string Escaped(const std::string& text) {
    std::string out;
    for (const unsigned char ch : text) {
      if (std::isalnum(ch) != 0) {
        out.push_back(static_cast<char>(ch));
      } else {
        char code[4];
        std::snprintf(code, sizeof code, "%%%02X", ch);
        out += code;
      }
    }
    return out;
  }

  // The state once the test holds, read again until then (bounded); the
  // last state read when it never does, with a failure that shows it.
  template <class Test>
  State Until(Test test, const char* what, std::chrono::seconds bound = std::chrono::seconds(120)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    for (;;) {
      State state = Now();
      if (test(state)) return state;
      if (std::chrono::steady_clock::now() > end) {
        ADD_FAILURE() << "never " << what << ": " << state.text.substr(0, 6000);
        return state;
      }
      // A message the test did not look for is noted and closed, as the
      // page's reader would.
      if (state.QuestionKind() == "message") {
        m_unexpected.push_back("message: " + state.json["question"]["text"].text);
        Input("do=answer&question=" + std::to_string(state.Question()) + "&yes=0");
      } else {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
  }
  // The state once the newest dialog shows the control, or once the open
  // dialogs are down to the count; no question open either way.
  State UntilShown(DWORD cid) {
    return Until([cid](const State& s) { return s.Question() == 0 && ControlOf(s.Top(), cid) != nullptr; },
                 ("the control " + std::to_string(cid) + " shown").c_str());
  }
  State UntilDialogs(std::size_t count) {
    return Until([count](const State& s) { return s.Question() == 0 && s.DialogCount() == count; },
                 ("the dialogs down to " + std::to_string(count)).c_str());
  }

  // The state once the console answers again: it may still be at work on
  // what came before (a guide that just closed, an item being filled).
  State Answering() {
    return Until([](const State& s) { return s.json["console"].Find("tree") != nullptr; }, "the console answering");
  }

  // Opens the console's tree along the path of texts from the root's
  // children and shows the last item's rows; its id.
  long long ShowItem(const std::vector<std::string>& path) {
    State state = Answering();
    const Value* tree = state.json["console"].Find("tree");
    if (tree == nullptr) {
      ADD_FAILURE() << state.text;
      return 0;
    }
    long long item = (*tree)["id"].number;
    Input("do=expand&item=" + std::to_string(item));
    for (const std::string& text : path) {
      state = Answering();
      const long long child = ChildItem(ScopeItem(&state.json["console"]["tree"], item), text);
      if (child == 0) {
        ADD_FAILURE() << "no item " << text << ": " << state.text;
        return 0;
      }
      item = child;
      if (&text != &path.back()) Input("do=expand&item=" + std::to_string(item));
    }
    Input("do=select&item=" + std::to_string(item));
    return item;
  }
  // The command of the item's or row's menu ("item=N" or "row=N") with the
  // name; -1 when the menu has none.
  long long MenuCommand(const std::string& target, const std::string& name) {
    const Reply menu = m_page->Post("do=menu&" + target);
    EXPECT_EQ(menu.status, 200) << menu.body;
    Value entries;
    if (!JsonReader(menu.body).Read(entries)) return -1;
    for (const Value& entry : entries["entries"].items) {
      if (entry["name"].text == name && !entry["disabled"].flag) return entry["command"].number;
    }
    ADD_FAILURE() << "no " << name << " in " << menu.body;
    return -1;
  }
  // Runs the command of the menu; the dialog it opens is then shown.
  void RunCommand(const std::string& target, const std::string& name) {
    const long long command = MenuCommand(target, name);
    ASSERT_GE(command, 0);
    Input("do=command&" + target + "&command=" + std::to_string(command));
  }
  // The rows of the console's result pane.
  static std::vector<std::vector<std::string>> Rows(const State& state) {
    std::vector<std::vector<std::string>> rows;
    for (const Value& row : state.json["console"]["rows"].items) {
      rows.emplace_back();
      for (const Value& cell : row["cells"].items) rows.back().emplace_back(cell.text);
    }
    return rows;
  }

  // Writes the policy with the guide from the mailbox policies' "New"
  // command: its name, then one rule added on its rules page with the rule
  // wizard, whose size condition and move are set up in the windows that
  // ticking them opens; the move's location is answered by moveWindow.
  void WritePolicyInTheBrowser(const std::function<void(const State&)>& moveWindow) {
    const long long policies = ShowItem({"Exchange servers", "MAIL01", "Mailboxes", "Mailbox policies"});
    ASSERT_NE(policies, 0);
    RunCommand("item=" + std::to_string(policies), "New...");
    if (HasFatalFailure()) return;
    State state = Until([](const State& s) { return s.DialogCount() == 1; }, "the policy guide shown");
    for (int page = 0; page < 4 && ControlOf(state.Top(), CZWGQJBasicRuleSetName::kNameEdit) == nullptr; ++page) {
      Click(ControlOf(state.Top(), CVOKWindowGuide::kNext));
      state = Now();
    }
    state = UntilShown(CZWGQJBasicRuleSetName::kNameEdit);
    Type(ControlOf(state.Top(), CZWGQJBasicRuleSetName::kNameEdit), "Large attachments");
    Click(ControlOf(state.Top(), CVOKWindowGuide::kNext));
    state = UntilShown(CZWGQJRules::kAddButton);
    Click(ControlOf(state.Top(), CZWGQJRules::kAddButton));
    if (HasFatalFailure()) return;
    // The rule wizard, over the guide.
    state = Until([](const State& s) { return s.DialogCount() == 2; }, "the rule wizard shown");
    for (int page = 0; page < 10 && state.DialogCount() == 2; ++page) {
      const Value* top = state.Top();
      if (ControlOf(top, CZWGQJRuleConditions::kList) != nullptr) {
        TickAndOpen(CZWGQJRuleConditions::kList, kSizeRow, [this](const State& s) { SizeWindow(s); });
      } else if (ControlOf(top, CZWGQJRuleActions::kList) != nullptr) {
        TickAndOpen(CZWGQJRuleActions::kList, kMoveRow, moveWindow);
      } else if (const Value* name = ControlOf(top, CZWGQJRuleName::kNameEdit)) {
        Type(name, "Move large attachments");
      }
      if (HasFatalFailure()) return;
      state = UntilDialogs(2);
      const Value* finish = ControlOf(state.Top(), CVOKWindowGuide::kFinish);
      if (finish != nullptr && (*finish)["enabled"].flag) {
        Click(finish);
        break;
      }
      Click(ControlOf(state.Top(), CVOKWindowGuide::kNext));
      state = Now();
    }
    // The rule is listed on the guide's rules page; Finish writes the policy.
    state = UntilDialogs(1);
    const Value* rules = ControlOf(state.Top(), CZWGQJRules::kList);
    ASSERT_NE(rules, nullptr) << state.text;
    EXPECT_EQ((*rules)["rows"].items.size(), 1u) << state.text;
    Click(ControlOf(state.Top(), CVOKWindowGuide::kFinish));
    state = UntilDialogs(0);
  }
  // Ticks the list's row that holds the text, then opens it, as a person
  // confirms a ticked member in its window: the window each opens (the
  // member's own) is filled in by the script.
  void TickAndOpen(DWORD listId, const char* text, const std::function<void(const State&)>& script) {
    for (const char* step : {"row-check", "dblclick"}) {
      const State state = Now();
      const Value* list = ControlOf(state.Top(), listId);
      ASSERT_NE(list, nullptr) << state.text;
      const int row = RowHolding((*list)["rows"], text);
      ASSERT_GE(row, 0) << text << ": " << state.text;
      const std::size_t before = state.DialogCount();
      Input(std::string("do=") + step + "&window=" + std::to_string((*list)["id"].number) +
            "&index=" + std::to_string(row) + "&on=1");
      const State opened =
          Until([before](const State& s) { return s.DialogCount() > before; }, "the member's window shown");
      script(opened);
      UntilDialogs(before);
      if (HasFatalFailure()) return;
    }
  }
  // The size condition's window: more than the limit, in kilobytes.
  void SizeWindow(const State& state) {
    Click(ControlOf(state.Top(), CZWCVOKTypeSize::kMoreThanRadio));
    Type(ControlOf(state.Top(), CZWCVOKTypeSize::kMoreThanEdit), "50");
    Click(ControlOf(state.Top(), CZWCVOKTypeSize::kKilobytesRadio));
    Click(ControlOf(state.Top(), IDOK));
  }
  // The move's location window: the network folder, chosen with the folder
  // browser, which the page answers with the share.
  void NetworkFolder(const State& state) {
    Click(ControlOf(state.Top(), CZWGVOKFileOptionsLocation::kNetworkRadio));
    Click(ControlOf(state.Top(), CZWGVOKFileOptionsLocation::kNetworkButton));
    const State asked = Until([](const State& s) { return s.Question() != 0; }, "the folder browser shown");
    EXPECT_EQ(asked.QuestionKind(), "folder") << asked.text;
    Input("do=answer&question=" + std::to_string(asked.Question()) + "&yes=1&path=" + Escaped("\\\\MAIL01\\Moved"));
    const State chosen = Until([](const State& s) { return s.Question() == 0; }, "the folder chosen");
    const Value* path = ControlOf(chosen.Top(), CZWGVOKFileOptionsLocation::kNetworkPath);
    ASSERT_NE(path, nullptr) << chosen.text;
    EXPECT_EQ((*path)["text"].text, "\\\\MAIL01\\Moved\\") << chosen.text;
    Click(ControlOf(chosen.Top(), IDOK));
  }

  // Makes the assignment from the mailbox assignments' "New" command: its
  // name, no condition (every mailbox of the server), the policy (the only
  // one, chosen), no exception, a schedule that runs it at once, and the
  // mailboxes it would process (counted).
  void AssignInTheBrowser() {
    const long long assignments = ShowItem({"Exchange servers", "MAIL01", "Mailboxes", "Assignments"});
    ASSERT_NE(assignments, 0);
    RunCommand("item=" + std::to_string(assignments), "New...");
    if (HasFatalFailure()) return;
    State state = Until([](const State& s) { return s.DialogCount() == 1; }, "the assignment wizard shown");
    int objects = -1;
    std::string offered;
    for (int page = 0; page < 12 && state.DialogCount() == 1; ++page) {
      const Value* top = state.Top();
      if (const Value* name = ControlOf(top, CZWGVOKAssignmentName::kNameEdit)) {
        Type(name, "Mailboxes now");
      } else if (const Value* policies = ControlOf(top, CZWGVOKAssignmentPolicies::kPolicyList)) {
        for (const Value& row : (*policies)["rows"].items) offered += row["cells"].items.at(0).text + ";";
      } else if (const Value* immediate = ControlOf(top, CZWGVOKScheduleType::kImmediateRadio)) {
        Click(immediate);
      } else if (const Value* list = ControlOf(top, CZWGVOKAssignmentSummaryObjects::kObjectList)) {
        objects = static_cast<int>((*list)["rows"].items.size());
        Click(ControlOf(top, CVOKWindowGuide::kFinish));
        break;
      }
      if (HasFatalFailure()) return;
      Click(ControlOf(state.Top(), CVOKWindowGuide::kNext));
      state = UntilDialogs(1);
    }
    UntilDialogs(0);
    EXPECT_EQ(offered, "Large attachments;") << "the only policy there is is offered";
    EXPECT_EQ(objects, 2) << "the server's mailboxes";
  }

  // What the run-now guide showed: the mailboxes it listed, and the page on
  // which the run ended.
  struct RunSeen {
    int objects = -1;
    bool ended = false;
  };
  // Runs the assignment "Mailboxes now" from its row's "Run now" command:
  // the guide's pages up to the run, which is waited for (bounded), then
  // the guide is closed.
  RunSeen RunNowInTheBrowser() {
    RunSeen seen;
    ShowItem({"Exchange servers", "MAIL01", "Mailboxes", "Assignments"});
    State state = Answering();
    long long row = 0;
    for (const Value& line : state.json["console"]["rows"].items) {
      if (!line["cells"].items.empty() && line["cells"].items[0].text == "Mailboxes now") row = line["id"].number;
    }
    EXPECT_NE(row, 0) << state.text;
    if (row == 0) return seen;
    RunCommand("row=" + std::to_string(row), "Run now...");
    if (HasFatalFailure()) return seen;
    state = Until([](const State& s) { return s.DialogCount() == 1; }, "the run-now guide shown");
    for (int page = 0; page < 4 && state.DialogCount() == 1; ++page) {
      if (const Value* list = ControlOf(state.Top(), CZWGVOKAssignmentSummaryObjects::kObjectList)) {
        seen.objects = static_cast<int>((*list)["rows"].items.size());
      }
      if (ControlOf(state.Top(), CZWGVOKProcessRun::kListControl) != nullptr) {
        // The run has ended when its page can be finished and stopped no
        // more.
        Until(
            [](const State& s) {
              const Value* stop = ControlOf(s.Top(), CZWGVOKProcessRun::kStopControl);
              const Value* finish = ControlOf(s.Top(), CVOKWindowGuide::kFinish);
              return s.Question() == 0 && (stop == nullptr || !(*stop)["enabled"].flag) && finish != nullptr &&
                     (*finish)["enabled"].flag;
            },
            // A run over the mailboxes takes minutes on a loaded machine.
            "the run ended", std::chrono::seconds(600));
        seen.ended = true;
        break;
      }
      Click(ControlOf(state.Top(), CVOKWindowGuide::kNext));
      state = UntilDialogs(1);
    }
    const State last = Now();
    if (last.Top() != nullptr) Input("do=close&window=" + std::to_string((*last.Top())["id"].number));
    UntilDialogs(0);
    return seen;
  }

  // The rows of the members the rule needs, by the titles the lists show,
  // as the product ships them.
  static constexpr const char* kSizeRow = "Attachment size";
  static constexpr const char* kMoveRow = "Move attachment";

  std::unique_ptr<browser::BrowserConsole> m_browser;
  std::unique_ptr<browser_client::Page> m_page;
};

// The main job done in the browser view alone: the policy written with the
// guide (one rule that moves the attachments over a size into the single
// share, chosen in the move's window among the single-share servers of the
// server's routing group), assigned to the server's mailboxes with the
// wizard and run now from the assignment's row; the console then lists the
// policy and the assignment, the large attachment is stored once in the
// single share, and the message, served over IMAP, carries its hyperlink,
// which the web folder follows to the attachment's exact bytes.
TEST_F(BrowserMainJobTest, TheMainJobDoneInTheBrowserView) {
  SingleShareScope scope;
  PrepareSingleShareRun(scope);
  if (HasFatalFailure() || IsSkipped()) return;
  single_share_fixture::SingleShareSite& site = scope.site;
  const Mail mail = DeliverTheMail();
  Serve();
  if (HasFatalFailure()) return;

  // The move's window offers the single share and its server by name.
  std::vector<std::string> offered;
  DriveTheBrowser([&] {
    WritePolicyInTheBrowser([&](const State& state) {
      Click(ControlOf(state.Top(), CZWGVOKFileOptionsLocation::kSingleShareRadio));
      const State chosen = Now();
      const Value* combo = ControlOf(chosen.Top(), CZWGVOKFileOptionsLocation::kSingleShareCombo);
      ASSERT_NE(combo, nullptr) << chosen.text;
      offered.clear();
      for (const Value& item : (*combo)["items"].items) offered.push_back(item.text);
      const auto server = std::find(offered.begin(), offered.end(), "MAIL01");
      ASSERT_NE(server, offered.end()) << chosen.text;
      Input("do=combo&window=" + std::to_string((*combo)["id"].number) +
            "&index=" + std::to_string(server - offered.begin()));
      Click(ControlOf(Now().Top(), IDOK));
    });
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_EQ(offered, std::vector<std::string>{"MAIL01"}) << "the routing group's one single-share server";
  EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);

  // The policy the console holds now moves into the single share; its
  // service runs, obeying the mover of this machine and knowing the
  // mailboxes' store.
  const HSCOPEITEM policies = m_host.Find({u"Exchange servers", u"MAIL01", u"Mailboxes", u"Mailbox policies"});
  CVOKMMCNode* node = m_snapin->NodeOfCookie(m_host.Cookie(ConsoleItem::Scope(policies)));
  ASSERT_TRUE(node != nullptr && node->GetInfoBlock() != nullptr);
  auto* policy = DYNAMIC_DOWNCAST(CZPQJPolicyExchangeMailbox, node->GetInfoBlock()->GetSubBlockAt(0));
  ASSERT_NE(policy, nullptr);
  CZAQJMapiAttachmentMove* move = MoveOf(*policy);
  ASSERT_NE(move, nullptr);
  EXPECT_EQ(move->GetOptionsLocation().GetLocationType().GetValue(), CZIBVOKFileOptionsLocation::kSingleShareServer);
  StartSingleShareService(site, *move);
  if (HasFatalFailure()) return;

  RunSeen seen;
  std::vector<std::vector<std::string>> policyRows;
  std::vector<std::vector<std::string>> assignmentRows;
  DriveTheBrowser([&] {
    AssignInTheBrowser();
    if (HasFatalFailure()) return;
    seen = RunNowInTheBrowser();
    // Shown again, as a person goes back to them.
    ShowItem({"Exchange servers", "MAIL01", "Mailboxes", "Mailbox policies"});
    policyRows = Rows(Answering());
    ShowItem({"Exchange servers", "MAIL01", "Mailboxes", "Assignments"});
    assignmentRows = Rows(Answering());
  });
  ASSERT_FALSE(HasFatalFailure());
  EXPECT_TRUE(m_unexpected.empty()) << Joined(m_unexpected);
  EXPECT_EQ(seen.objects, 2) << "the server's mailboxes";
  ASSERT_TRUE(seen.ended) << "the run ended";
  ASSERT_EQ(policyRows.size(), 1u);
  ASSERT_EQ(policyRows[0].size(), 7u);
  EXPECT_EQ(policyRows[0][0], "Large attachments");
  EXPECT_EQ(policyRows[0][1], "Enabled");
  EXPECT_EQ(policyRows[0][2], "Processes messages");
  ASSERT_EQ(assignmentRows.size(), 1u);
  ASSERT_EQ(assignmentRows[0].size(), 5u);
  EXPECT_EQ(assignmentRows[0][0], "Mailboxes now");
  EXPECT_EQ(assignmentRows[0][1], "Now");

  ExpectMovedIntoTheSingleShare(site, mail);
}

}  // namespace browser_main_job
