// What the browser shows of a console host and of the live dialogs, and the
// input it gives back. Both run on the thread of the windows (the thread
// that drives the host): the state is read from the live controls and the
// snap-in, and every input goes through the automation interface or the
// host's script interface, as a person's click or key would.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "core/lock.h"
#include "platform/mmc/console_host.h"
#include "platform/ui/pickers.h"
#include "platform/ui/shell_open.h"
#include "windows/browser/web_text.h"

namespace browser {

// The answer to one input: an HTTP status and a JSON body.
struct InputAnswer {
  int status = 200;
  std::string json;
};

// The words the page shows of its own rather than of the snap-in. The
// program gives them from its resource texts; they are asked for each time
// the state is read, as the texts are loaded with the snap-in's application.
enum class ViewText { kNoItems, kMoreRows };
using ViewTexts = std::function<std::u16string(ViewText)>;

class ConsoleView {
 public:
  // Rows, list lines, tree items and combo entries shown of one control or
  // pane at most; the state says when more were left out.
  static constexpr int kMaxEntries = 2000;
  // How long a message to a window of another thread than the caller's
  // waits for that thread to take it (ms on the clock).
  static constexpr UINT kOtherThreadWaitMs = 5000;
  // How long a question asked off the thread of the windows waits for the
  // page's answer before it counts as cancelled (ms on the clock).
  static constexpr DWORD kQuestionWaitMs = 5 * 60 * 1000;

  // Made on the thread of the windows; while it lives, the questions the
  // system asks (message boxes, the folder browser and the file dialogs) go
  // to the page, which answers them.
  explicit ConsoleView(platform::mmc::ConsoleHost& host, ViewTexts texts = {});
  ~ConsoleView();
  ConsoleView(const ConsoleView&) = delete;
  ConsoleView& operator=(const ConsoleView&) = delete;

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

  // The state while the thread of the windows is at work and cannot answer:
  // the console marked busy, and the dialogs of the other threads (a working
  // window shown from a thread of its own). Read on any thread; false when
  // a dialog's thread did not answer in time.
  bool BusyState(std::string* json);
  // Opens the root on its children, as the console shows it when it opens
  // (on the thread of the windows; what opening it asks, the page answers).
  void OpenRoot();
  // True when the input names a window of another thread than the thread of
  // the windows: ApplyOfAnotherThread then carries it out on any thread,
  // since it reaches that window through its own thread's messages.
  bool OfAnotherThread(const FormFields& input) const;
  // Apply for such input; 503 when the window's thread did not take a
  // message in time.
  InputAnswer ApplyOfAnotherThread(const FormFields& input);

  // Asks the page and waits for its answer: on the thread of the windows
  // inside a message loop (so the page's requests go on being served), on
  // another thread until the answer comes, kQuestionWaitMs at most. TRUE
  // for OK or yes, with the path given for a picker; FALSE for cancel or no,
  // and when the view ends, the loop is asked to quit or the wait runs out
  // first.
  BOOL Ask(const platform::PickerRequest& request, std::u16string& chosen);
  // Ends every open question with cancel (before the view goes).
  void CancelQuestions();

  // The documents and folders the system opens for the user (a report in
  // the HTML program, a folder in the file browser), shown by the page as
  // read-only windows of their own; the newest last, kMaxFiles at most.
  static constexpr std::size_t kMaxFiles = 8;
  // The bytes of a document shown at most; the page says when more were
  // left out.
  static constexpr std::size_t kMaxFileBytes = 1 << 20;
  // On any thread: reads the document or lists the folder now; FALSE when
  // it cannot be read.
  BOOL OpenFile(platform::ShellOpenKind kind, const std::u16string& path);
  // On any thread: the HTML text of the shown file of the number when it is
  // a page (the page's frame loads it); false for any other.
  bool StoredPage(long long id, std::string* html);

 private:
  struct Question {
    long long id = 0;
    platform::PickerRequest request;
    bool answered = false;
    BOOL yes = FALSE;
    std::u16string chosen;
  };

  struct ShownFile {
    long long id = 0;
    bool folder = false;
    std::u16string path;
    std::u16string text;                // a document's text
    std::vector<std::u16string> names;  // a folder's files
    bool more = false;                  // more bytes or files than shown
    bool page = false;                  // a document that is an HTML page
  };

  void AppendQuestion(std::string& out);
  void AppendFiles(std::string& out);
  InputAnswer ApplyFile(const std::string& action, const FormFields& input);
  static void AppendDialogs(std::string& out, DWORD except_thread);
  InputAnswer Answer(const FormFields& input);
  void AppendScopeItem(std::string& out, HSCOPEITEM item, int depth);
  InputAnswer ApplyConsole(const std::string& action, const FormFields& input);
  InputAnswer ApplyDialog(const std::string& action, const FormFields& input);

  platform::mmc::ConsoleHost& m_host;
  ViewTexts m_texts;
  std::set<HSCOPEITEM> m_open;  // the scope items the page shows opened
  DWORD m_thread = 0;           // the thread of the windows

  // The open questions, the newest last (a question asked while another is
  // open stands in front of it).
  CVOKLock m_mutex{kVOKLockLeaf, "ConsoleView::m_mutex"};
  std::condition_variable_any m_answered;
  std::vector<std::shared_ptr<Question>> m_questions;
  long long m_nextQuestion = 1;
  bool m_ending = false;
  platform::PickerAnswerer m_previousAnswerer;
  std::vector<ShownFile> m_files;
  long long m_nextFile = 1;
  platform::ShellOpener m_previousOpener;
};

}  // namespace browser
