// The shell's folder browser, the common file dialogs and message boxes, as a
// question to a scripted answerer. Nothing is ever shown: a service has no user to ask, so
// without an answerer every picker is cancelled. Tests (and a console host,
// when one exists) install an answerer that chooses a path, cancels, or
// answers a yes/no question that follows a choice.
#pragma once

#include <functional>
#include <string>

#include "platform/win32/types.h"

namespace platform {

enum class PickerKind {
  Folder,    // the folder browser
  OpenFile,  // the file dialog, opening
  SaveFile,  // the file dialog, saving
  Question,  // a yes/no question about the last choice (text in `text`)
  Message,   // a message box (text in `text`, its MB_ style in `style`)
};

struct PickerRequest {
  PickerKind kind = PickerKind::Folder;
  std::u16string current;           // the preselected folder or the initial file name
  std::u16string root;              // the folder browser's root (empty: the desktop)
  std::u16string filter;            // the file dialog's filter ("*.x|*.x||")
  std::u16string defaultExtension;  // the file dialog's default extension
  std::u16string text;              // the question or message
  UINT style = 0;                   // a message box's MB_ style
};

// TRUE with the chosen path (for a question: yes); FALSE cancels (no).
using PickerAnswerer = std::function<BOOL(const PickerRequest& request, std::u16string& chosen)>;

// Installs the answerer (an empty one removes it); answers the previous one.
PickerAnswerer SetPickerAnswerer(PickerAnswerer answerer);

// Asks the installed answerer; without one, cancels (FALSE, chosen empty).
BOOL AskPicker(const PickerRequest& request, std::u16string& chosen);

// For tests: installs an answerer for the object's life, then restores the
// previous one.
class ScopedPickerAnswerer {
 public:
  explicit ScopedPickerAnswerer(PickerAnswerer answerer) : m_previous(SetPickerAnswerer(std::move(answerer))) {}
  ~ScopedPickerAnswerer() { SetPickerAnswerer(std::move(m_previous)); }
  ScopedPickerAnswerer(const ScopedPickerAnswerer&) = delete;
  ScopedPickerAnswerer& operator=(const ScopedPickerAnswerer&) = delete;

 private:
  PickerAnswerer m_previous;
};

}  // namespace platform

// Message-box styles and answers.
constexpr UINT MB_OK = 0x00000000;
constexpr UINT MB_OKCANCEL = 0x00000001;
constexpr UINT MB_YESNOCANCEL = 0x00000003;
constexpr UINT MB_YESNO = 0x00000004;
constexpr UINT MB_TYPEMASK = 0x0000000F;
constexpr UINT MB_ICONQUESTION = 0x00000020;
constexpr UINT MB_ICONEXCLAMATION = 0x00000030;
constexpr UINT MB_ICONINFORMATION = 0x00000040;
constexpr int IDOK = 1;
constexpr int IDCANCEL = 2;
constexpr int IDYES = 6;
constexpr int IDNO = 7;

// The message routine: asks the answerer (PickerKind::Message). Its yes is
// IDYES for the yes/no styles and IDOK for the others; its no, and every
// message without an answerer (the service), is IDCANCEL. Nothing is shown.
int MessageBoxW(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
