#include "platform/mapi/mime/gmime_support.h"

#include <gmime/gmime.h>

#include <mutex>

namespace platform::mime_model {

void EnsureGMime() {
  static std::once_flag once;
  std::call_once(once, [] { g_mime_init(); });
}

std::string TakeGText(char* text) {
  std::string result = text != nullptr ? text : "";
  g_free(text);
  return result;
}

}  // namespace platform::mime_model
