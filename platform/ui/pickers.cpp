// The shell's folder browser, the common file dialogs and message boxes, as a
// question to a scripted answerer. Nothing is ever shown: without an answerer
// every picker is cancelled, as a service has no user to ask; tests and the
// console host install one.
#include "platform/ui/pickers.h"

#include <mutex>
#include <utility>

namespace platform {
namespace {

struct Answerer {
  std::mutex mutex;
  PickerAnswerer answerer;
};

Answerer& Installed() {
  static Answerer* const installed = new Answerer;
  return *installed;
}

}  // namespace

PickerAnswerer SetPickerAnswerer(PickerAnswerer answerer) {
  Answerer& installed = Installed();
  std::lock_guard<std::mutex> lock(installed.mutex);
  std::swap(installed.answerer, answerer);
  return answerer;
}

BOOL AskPicker(const PickerRequest& request, std::u16string& chosen) {
  chosen.clear();
  PickerAnswerer answerer;
  {
    Answerer& installed = Installed();
    std::lock_guard<std::mutex> lock(installed.mutex);
    answerer = installed.answerer;
  }
  if (!answerer) return FALSE;
  if (answerer(request, chosen)) return TRUE;
  chosen.clear();
  return FALSE;
}

}  // namespace platform

int MessageBoxW(HWND /*owner*/, LPCWSTR text, LPCWSTR /*caption*/, UINT type) {
  platform::PickerRequest request;
  request.kind = platform::PickerKind::Message;
  if (text != nullptr) request.text = text;
  request.style = type;
  std::u16string chosen;
  if (!platform::AskPicker(request, chosen)) return IDCANCEL;
  const UINT buttons = type & MB_TYPEMASK;
  return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}
