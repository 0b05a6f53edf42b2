// What the message reader and the header decoding share of GMime: its one
// start, and the texts it hands out.
#pragma once

#include <string>

namespace platform::mime_model {

// Starts GMime once, whichever thread asks first.
void EnsureGMime();

// A text GMime or GLib allocated (null for none), freed.
std::string TakeGText(char* text);

}  // namespace platform::mime_model
