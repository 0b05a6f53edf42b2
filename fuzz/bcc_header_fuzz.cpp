// The header filter of the hand-over to the mail transfer agent, over any
// message bytes: no Bcc field is left in the header block, the body (from
// the first empty line on) is kept byte for byte, every header line that is
// no part of a Bcc field is kept in order, and a second pass changes
// nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_text.h"
#include "platform/mapi/store/store_internal.h"

namespace {

// The header lines (each with its line end) and the rest from the first
// empty line on.
void Split(std::string_view bytes, std::vector<std::string_view>& lines, std::string_view& rest) {
  size_t position = 0;
  while (position < bytes.size()) {
    const size_t end = bytes.find('\n', position);
    const size_t next = end == std::string_view::npos ? bytes.size() : end + 1;
    const std::string_view line = bytes.substr(position, next - position);
    if (line == "\n" || line == "\r\n") break;
    lines.push_back(line);
    position = next;
  }
  rest = bytes.substr(position);
}

// A Bcc or Resent-Bcc field's first line: the name, any blanks, the colon.
bool IsBcc(std::string_view line) {
  const size_t colon = line.find(':');
  if (colon == std::string_view::npos) return false;
  std::string name(line.substr(0, colon));
  while (!name.empty() && (name.back() == ' ' || name.back() == '\t')) name.pop_back();
  for (char& c : name) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
  return name == "bcc" || name == "resent-bcc";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::string output = platform::store::WithoutBccHeader(input);
  std::vector<std::string_view> inLines, outLines;
  std::string_view inRest, outRest;
  Split(input, inLines, inRest);
  Split(output, outLines, outRest);
  if (outRest != inRest) FuzzFail("the body changed", "WithoutBccHeader");
  // The lines kept: every line but a Bcc field's first line and its folded
  // lines.
  std::vector<std::string_view> kept;
  bool dropping = false;
  for (const std::string_view line : inLines) {
    if (line[0] != ' ' && line[0] != '\t') dropping = IsBcc(line);
    if (!dropping) kept.push_back(line);
  }
  if (outLines != kept) FuzzFail("other header lines changed", "WithoutBccHeader");
  if (platform::store::WithoutBccHeader(output) != output) FuzzFail("a second pass changed it", "WithoutBccHeader");
  return 0;
}
