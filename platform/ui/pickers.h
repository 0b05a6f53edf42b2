// The shell's folder browser and the common file dialogs, as a question to a
// scripted answerer. Nothing is ever shown: a service has no user to ask, so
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
};

struct PickerRequest {
  PickerKind kind = PickerKind::Folder;
  std::u16string current;           // the preselected folder or the initial file name
  std::u16string root;              // the folder browser's root (empty: the desktop)
  std::u16string filter;            // the file dialog's filter ("*.x|*.x||")
  std::u16string defaultExtension;  // the file dialog's default extension
  std::u16string text;              // the question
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
