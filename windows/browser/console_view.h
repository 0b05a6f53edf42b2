// What the browser shows of a console host and of the live dialogs, and the
// input it gives back. Both run on the thread of the windows (the thread
// that drives the host): the state is read from the live controls and the
// snap-in, and every input goes through the automation interface or the
// host's script interface, as a person's click or key would.
#pragma once

#include <set>
#include <string>

#include "platform/mmc/console_host.h"
#include "windows/browser/web_text.h"

namespace browser {

// The answer to one input: an HTTP status and a JSON body.
struct InputAnswer {
  int status = 200;
  std::string json;
};

class ConsoleView {
 public:
  // Rows, list lines, tree items and combo entries shown of one control or
  // pane at most; the state says when more were left out.
  static constexpr int kMaxEntries = 2000;

  explicit ConsoleView(platform::mmc::ConsoleHost& host) : m_host(host) {}

  // The whole state as JSON: the console (scope tree with the items opened
  // in the page, the selected item, its result pane) and every visible
  // top-level dialog with its controls.
  std::string State();

  // Carries out one input (the field "do" names it, see console_view.cpp).
  // 400 for input that names nothing known, 409 for console input while a
  // dialog is open (the console waits for it, as a console does), else 200
  // with "ok" telling whether the action took effect.
  InputAnswer Apply(const FormFields& input);

  // True while a top-level dialog is open.
  static bool DialogOpen();

 private:
  void AppendScopeItem(std::string& out, HSCOPEITEM item, int depth);
  InputAnswer ApplyConsole(const std::string& action, const FormFields& input);
  InputAnswer ApplyDialog(const std::string& action, const FormFields& input);

  platform::mmc::ConsoleHost& m_host;
  std::set<HSCOPEITEM> m_open;  // the scope items the page shows opened
};

}  // namespace browser
