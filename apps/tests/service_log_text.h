// What a person reading a service log relies on, checked on the log a real
// program wrote: every line is ended (CR LF, the last one too), every line
// begins with its stamp "date - time: " and all stamps of the log have one
// form, and no text leaves its name slot empty ("registered for  (ID: 1)").
#pragma once

#include <regex>
#include <string>

namespace service_log_text {

// The ASCII characters of a UTF-16 log's bytes (the byte-order mark and
// every other character dropped).
inline std::string AsciiOf(const std::string& bytes) {
  std::string text;
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    if (bytes[i + 1] == 0 && bytes[i] != 0) text.push_back(bytes[i]);
  }
  return text;
}

// The form of a stamp: every run of digits one "9", the half of the day one
// "xM", so "12/6/2026 - 7:41:06 PM" and "12/16/2026 - 10:02:00 AM" share a
// form and "2026-12-16 - 19:41:04" has another.
inline std::string StampForm(const std::string& stamp) {
  static const std::regex digits("[0-9]+");
  static const std::regex half("[AP]M");
  return std::regex_replace(std::regex_replace(stamp, digits, "9"), half, "xM");
}

// The first fault of the log's text (its ASCII characters), or empty.
inline std::string LogFault(const std::string& text) {
  if (text.empty()) return "the log is empty";
  if (text.size() < 2 || text.compare(text.size() - 2, 2, "\r\n") != 0) return "the last line is not ended";
  static const std::regex stamped(R"(^([^ ]+) - ([^:]+:[^:]+:[^ :]+( [AP]M)?): .*$)");
  std::string form;
  size_t start = 0;
  while (start < text.size()) {
    const size_t end = text.find("\r\n", start);
    const std::string line = text.substr(start, end - start);
    start = end + 2;
    std::smatch match;
    if (!std::regex_match(line, match, stamped)) return "a line without its stamp: " + line;
    const std::string lineForm = StampForm(match[1].str() + " - " + match[2].str());
    if (form.empty()) form = lineForm;
    if (lineForm != form) return "a stamp of another form (" + lineForm + ", not " + form + "): " + line;
    if (line.find(" for  (") != std::string::npos) return "an empty name: " + line;
  }
  return std::string();
}

}  // namespace service_log_text
