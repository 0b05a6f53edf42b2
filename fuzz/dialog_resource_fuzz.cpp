// Any bytes as a compiled resource file and as a dialog template: the
// readers never read past the end, and what they accept is consistent (each
// dialog entry's template walks to within its data, a template walks the
// same from a copy cut to its own length, and the dialog manager makes a
// dialog of it and destroys it again).
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "platform/ui/dialog.h"
#include "platform/ui/resources.h"

namespace {

[[noreturn]] void Fail(const char* what) {
  std::fprintf(stderr, "dialog resource: %s\n", what);
  std::abort();
}

void CheckTemplate(const BYTE* bytes, std::size_t size) {
  std::optional<platform::DialogTemplate> parsed = platform::ParseDialogTemplate(bytes, size);
  if (!parsed) return;
  if (parsed->size > size) Fail("a template is longer than its bytes");
  // A copy of exactly its own length reads the same.
  std::vector<BYTE> exact(bytes, bytes + parsed->size);
  std::optional<platform::DialogTemplate> again = platform::ParseDialogTemplate(exact.data(), exact.size());
  if (!again || again->items.size() != parsed->items.size() || again->title != parsed->title) {
    Fail("a template reads differently from a copy of its own length");
  }
  if (parsed->items.size() > 64) return;  // a large dialog says nothing more
  // The copy lies in no resource: the dialog manager reads it up to the end
  // it describes, which is the copy's end.
  std::vector<BYTE> aligned(exact.size() + 4);
  std::copy(exact.begin(), exact.end(), aligned.begin());
  HWND dialog =
      CreateDialogIndirectParamW(nullptr, reinterpret_cast<const DLGTEMPLATE*>(aligned.data()), nullptr, nullptr, 0);
  if (dialog != nullptr) DestroyWindow(dialog);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::optional<std::vector<platform::ResourceEntry>> entries = platform::ParseResourceFile(data, size);
  if (entries) {
    for (const platform::ResourceEntry& entry : *entries) {
      if (entry.data.size() > size) Fail("an entry is longer than the file");
      if (entry.type.isNumber && entry.type.number == 5) CheckTemplate(entry.data.data(), entry.data.size());
    }
  }
  CheckTemplate(data, size);
  return 0;
}
