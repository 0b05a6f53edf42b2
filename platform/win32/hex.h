// Hexadecimal digits and percent-encoding: the one place that writes and
// reads them, for every layer (byte texts, GUIDs and SIDs, escaped names,
// tokens, web addresses and forms). Each caller says which case its digits
// take and, for percent-encoding, which characters stay as they are, so a
// stored form or a peer keeps the bytes it knows.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

enum class HexCase { kUpper, kLower };

// The digit of a value 0..15 ("0123456789ABCDEF" or its lower case); the
// character 0 for a larger value.
constexpr char HexDigit(unsigned value, HexCase digits = HexCase::kUpper) {
  if (value >= 16) return '\0';
  return digits == HexCase::kUpper ? "0123456789ABCDEF"[value] : "0123456789abcdef"[value];
}

// The value of a hex digit of either case; -1 for every other character.
constexpr int HexDigitValue(char32_t c) {
  if (c >= U'0' && c <= U'9') return static_cast<int>(c - U'0');
  if (c >= U'A' && c <= U'F') return static_cast<int>(c - U'A' + 10);
  if (c >= U'a' && c <= U'f') return static_cast<int>(c - U'a' + 10);
  return -1;
}

// Appends two digits a byte, the high half first.
void AppendHex(std::string& out, const void* bytes, size_t count, HexCase digits = HexCase::kUpper);
void AppendHex(std::u16string& out, const void* bytes, size_t count, HexCase digits = HexCase::kUpper);
// The digits of the bytes.
std::string HexText(const void* bytes, size_t count, HexCase digits = HexCase::kUpper);

// Reads two digits a byte (either case) into out, replacing what it held;
// false for an odd count or a character that is no hex digit (out then holds
// the bytes before it).
bool DecodeHex(std::string_view text, std::string& out);
bool DecodeHex(std::u16string_view text, std::string& out);

// How a caller percent-encodes: the ASCII letters and digits and the
// characters of kept stay as they are; with spaceAsPlus a blank becomes "+"
// (the HTML form encoding); every other byte, "%" itself too, becomes "%"
// and two digits of the case given.
struct PercentRules {
  std::string_view kept;
  bool spaceAsPlus = false;
  HexCase digits = HexCase::kUpper;
};

// Appends the bytes encoded by the rules.
void AppendPercentEncoded(std::string& out, std::string_view bytes, const PercentRules& rules);
std::string PercentEncoded(std::string_view bytes, const PercentRules& rules);

// Reads "%" and two digits (either case) as their byte into out, replacing
// what it held; with plusAsSpace "+" reads as a blank. False for a "%" that
// two hex digits do not follow (out then holds the bytes before it).
bool PercentDecode(std::string_view text, std::string& out, bool plusAsSpace = false);

// Reads "%" and two digits (either case) as their byte, as a browser reads
// an address in a page: a "%" that two hex digits do not follow stays as it
// is.
std::string PercentDecodedLeniently(std::string_view text);

// Escapes only what a text must not hold as it is (a link written into a
// message body), keeping it readable: each C0 control, DEL and character of
// escaped becomes "%" and two digits of the case given for each byte of its
// UTF-8 form; every other character stays as it is.
void AppendPercentEscaped(std::u16string& out, std::u16string_view text, std::u16string_view escaped,
                          HexCase digits = HexCase::kUpper);

}  // namespace platform
