// Maildir names: unique names, flags, folder-name components; times; the
// store's fault switch for tests.
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <atomic>
#include <cstdio>
#include <map>
#include <mutex>

#include "platform/mapi/store/store_internal.h"
#include "platform/win32/ascii.h"
#include "platform/win32/clock.h"
#include "platform/win32/paths.h"
#include "platform/win32/random.h"
#include "platform/win32/utf8.h"
#include "platform/win32/hex.h"

namespace platform::store {

namespace {

// Builds and parses the strings and times that stores keep on disk. NewUniqueName makes a message
// name from the clock, the process and a counter, and UniqueNameTime gets the time back out of it.
// EncodeFolderComponent applies modified UTF-7 and then backslash escapes, and
// DecodeFolderComponent undoes them in the opposite order. The bool functions with an output
// parameter write it only on success. Threads share the name counter, the host name, which is
// built once, and the fault table, which has its own mutex.
constexpr ULONGLONG kFileTimeOf1970 = 116444736000000000ull;
constexpr ULONGLONG kFileTimePerSecond = 10000000ull;

// Keeps two names made by this process in the same microsecond apart; atomic because threads may
// ask for names together.
std::atomic<std::uint64_t> g_unique_counter{0};

// Built on first use and kept for the process. "/" would split the path and ":" starts the flags,
// so they become a backslash and three octal digits: "a:b" gives "a\072b". Spaces and control
// characters become "_".
const std::string& EscapedHostName() {
  static const std::string host = [] {
    std::string utf8;
    EncodeUtf8(LocalHostName(), utf8, false);
    if (utf8.empty()) utf8 = "localhost";
    std::string escaped;
    for (char c : utf8) {
      if (c == '/') {
        escaped += "\\057";
      } else if (c == ':') {
        escaped += "\\072";
      } else if (static_cast<unsigned char>(c) < 0x21 || c == 0x7F) {
        escaped += '_';
      } else {
        escaped += c;
      }
    }
    return escaped;
  }();
  return host;
}

bool IsFlagLetter(char c) {
  return (c >= 'a' && c <= 'z') || c == 'D' || c == 'F' || c == 'P' || c == 'R' || c == 'S' || c == 'T';
}

// Base64 with "," in place of "/", because the text ends up in a path component. Base64Value is
// the inverse, so the two must change together.
constexpr char kBase64[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+,";

int Base64Value(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == ',') return 63;
  return -1;
}

// Printable ASCII written as itself in modified UTF-7.
bool IsDirect(char16_t c) { return c >= 0x20 && c <= 0x7E && c != u'&'; }

// The escape character of folder-name components: "\" and two lower-case
// hex digits stand for a character the component cannot hold as itself.
constexpr char kEscape = '\\';

// What must be escaped in a component: the Maildir++ separator ".", the file
// system's "/", the escape character itself, and a "~" at the start (which
// would read as a home folder).
bool MustEscape(char c, bool first) { return c == '.' || c == '/' || c == kEscape || (first && c == '~'); }

int HexValue(char c) { return platform::HexDigitValue(static_cast<unsigned char>(c)); }

// Writes one run of UTF-16 units as "&", base64 and "-". Units enter 16 bits at a time and leave
// six at a time, with at most four bits waiting between units. U+00E9 gives the values 0 and 14
// and leaves 1001, padded to 100100 (36), so the result is "&AOk-".
void FlushEncoded(std::u16string_view run, std::string* out) {
  out->push_back('&');
  std::uint32_t bits = 0;
  int count = 0;
  for (char16_t unit : run) {
    bits = (bits << 16) | unit;
    count += 16;
    while (count >= 6) {
      count -= 6;
      out->push_back(kBase64[(bits >> count) & 0x3F]);
    }
    bits &= (1u << count) - 1;
  }
  if (count > 0) out->push_back(kBase64[(bits << (6 - count)) & 0x3F]);
  out->push_back('-');
}

std::mutex g_fault_mutex;
std::map<std::string, int>& Faults() {
  static std::map<std::string, int> faults;
  return faults;
}
// Lets StoreFaultHit return without taking the mutex while no fault is armed.
std::atomic<bool> g_any_fault{false};

}  // namespace

// The process id separates processes, even after a fork, where the child inherits the counter. A
// clock set before 1970 gives zero seconds, since the unsigned difference would otherwise wrap.
std::string NewUniqueName() {
  const ULONGLONG now = CurrentClock().UtcFileTime();
  const ULONGLONG since1970 = now > kFileTimeOf1970 ? now - kFileTimeOf1970 : 0;
  const unsigned long long seconds = since1970 / kFileTimePerSecond;
  const unsigned long long micros = (since1970 % kFileTimePerSecond) / 10;
  const unsigned long long counter = g_unique_counter.fetch_add(1) + 1;
  std::uint32_t random = 0;
  FillRandomBytes(&random, sizeof random);
  char head[128];
  std::snprintf(head, sizeof head, "%llu.M%06lluP%ldQ%08lluR%08x.", seconds, micros, static_cast<long>(getpid()),
                counter, random);
  return head + EscapedHostName();
}

// Returns 0 when the leading seconds are missing, longer than 12 digits or not followed by ".".
// The microseconds are optional. "1736154000.M1P1Q1.mx" gives 116444736000000000 +
// 17361540000000000 + 10.
ULONGLONG UniqueNameTime(std::string_view unique_name) {
  size_t i = 0;
  std::uint64_t seconds = 0;
  while (i < unique_name.size() && i < 12 && unique_name[i] >= '0' && unique_name[i] <= '9') {
    seconds = seconds * 10 + static_cast<std::uint64_t>(unique_name[i] - '0');
    ++i;
  }
  if (i == 0 || i >= unique_name.size() || unique_name[i] != '.') return 0;
  std::uint64_t micros = 0;
  const size_t middle_end = unique_name.find('.', i + 1);
  const std::string_view middle =
      unique_name.substr(i + 1, middle_end == std::string_view::npos ? std::string_view::npos : middle_end - i - 1);
  const size_t m = middle.find('M');
  if (m != std::string_view::npos) {
    size_t j = m + 1;
    int digits = 0;
    while (j < middle.size() && middle[j] >= '0' && middle[j] <= '9' && digits < 6) {
      micros = micros * 10 + static_cast<std::uint64_t>(middle[j] - '0');
      ++j;
      ++digits;
    }
    // A seventh digit means the field is no count of microseconds, so the seconds stand alone.
    if (digits == 0 || (j < middle.size() && middle[j] >= '0' && middle[j] <= '9')) micros = 0;
  }
  const std::uint64_t max_seconds = (~0ull - kFileTimeOf1970) / kFileTimePerSecond - 1;
  if (seconds > max_seconds) return 0;
  return kFileTimeOf1970 + seconds * kFileTimePerSecond + micros * 10;
}

// The name must work as a file name in front of the ":" of the flags. Refusing a leading "." also
// shuts out "." and "..".
bool IsValidUniqueName(std::string_view unique_name) {
  if (unique_name.empty() || unique_name.size() > 200 || unique_name.front() == '.') return false;
  return std::all_of(unique_name.begin(), unique_name.end(), [](char c) {
    return static_cast<unsigned char>(c) > 0x20 && static_cast<unsigned char>(c) < 0x7F && c != '/' && c != ':';
  });
}

// Drops unknown flag letters, where NormaliseFlags fails on them. Without a colon the whole name
// is the unique name and the flags are empty. "x:2,SFS" gives "x" and "FS".
bool SplitMessageFileName(std::string_view file_name, std::string* unique_name, std::string* flags) {
  const size_t colon = file_name.find(':');
  const std::string_view unique = file_name.substr(0, colon);
  if (!IsValidUniqueName(unique)) return false;
  std::string_view info;
  if (colon != std::string_view::npos) {
    info = file_name.substr(colon + 1);
    // Only the "2," form carries flags; an experimental "1," info has none.
    info = info.substr(0, 2) == "2," ? info.substr(2) : std::string_view();
  }
  std::string letters;
  for (char c : info) {
    if (IsFlagLetter(c)) letters.push_back(c);
  }
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  unique_name->assign(unique);
  *flags = std::move(letters);
  return true;
}

bool NormaliseFlags(std::string_view flags, std::string* normalised) {
  std::string letters(flags);
  if (!std::all_of(letters.begin(), letters.end(), IsFlagLetter)) return false;
  // std::unique removes only equal neighbours, so the sort has to come first.
  std::sort(letters.begin(), letters.end());
  letters.erase(std::unique(letters.begin(), letters.end()), letters.end());
  *normalised = std::move(letters);
  return true;
}

// Fails on an empty name, a control character or a surrogate without its partner. "a.b" becomes
// "a\2eb" and "~x" becomes "\7ex".
bool EncodeFolderComponent(std::u16string_view name, std::string* component) {
  if (name.empty()) return false;
  std::string out;
  size_t i = 0;
  while (i < name.size()) {
    const char16_t c = name[i];
    if (c < 0x20 || c == 0x7F || (c >= 0x80 && c < 0xA0)) return false;
    if (c == u'&') {
      out += "&-";
      ++i;
      continue;
    }
    if (IsDirect(c)) {
      out.push_back(static_cast<char>(c));
      ++i;
      continue;
    }
    size_t end = i;
    // Neighbouring characters that need encoding share one group. A surrogate pair advances by two
    // units, so the end of a run cannot split it.
    while (end < name.size() && !IsDirect(name[end]) && name[end] != u'&') {
      const char16_t u = name[end];
      if (u < 0x20 || u == 0x7F || (u >= 0x80 && u < 0xA0)) return false;
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (end + 1 >= name.size() || name[end + 1] < 0xDC00 || name[end + 1] > 0xDFFF) return false;
        end += 2;
        continue;
      }
      if (u >= 0xDC00 && u <= 0xDFFF) return false;
      ++end;
    }
    FlushEncoded(name.substr(i, end - i), &out);
    i = end;
  }
  std::string escaped;
  escaped.reserve(out.size());
  // Base64 runs pass through unchanged, as their alphabet holds none of the characters that need
  // an escape.
  for (size_t k = 0; k < out.size(); ++k) {
    if (MustEscape(out[k], k == 0)) {
      escaped += kEscape;
      platform::AppendHex(escaped, &out[k], 1, platform::HexCase::kLower);
    } else {
      escaped += out[k];
    }
  }
  *component = std::move(escaped);
  return true;
}

// Fails on a byte outside printable ASCII, an "&" without its "-", a character outside the base64
// alphabet, an unpaired surrogate or an empty result.
bool DecodeFolderComponent(std::string_view escaped, std::u16string* name) {
  // First the escapes; a backslash without two hex digits after it is itself
  // (as components written before the escapes have it).
  std::string component;
  component.reserve(escaped.size());
  for (size_t k = 0; k < escaped.size(); ++k) {
    if (escaped[k] == kEscape && k + 2 < escaped.size() && HexValue(escaped[k + 1]) >= 0 &&
        HexValue(escaped[k + 2]) >= 0) {
      component += static_cast<char>(HexValue(escaped[k + 1]) * 16 + HexValue(escaped[k + 2]));
      k += 2;
    } else {
      component += escaped[k];
    }
  }
  std::u16string out;
  size_t i = 0;
  while (i < component.size()) {
    const char c = component[i];
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
    if (c != '&') {
      out.push_back(static_cast<char16_t>(c));
      ++i;
      continue;
    }
    const size_t end = component.find('-', i + 1);
    if (end == std::string_view::npos) return false;
    if (end == i + 1) {
      out.push_back(u'&');
      i = end + 1;
      continue;
    }
    // The reverse of FlushEncoded. "AOk" stands for 0, 14 and 36, which is 18 bits: the top 16 are
    // U+00E9 and the last two are zero padding.
    std::uint32_t bits = 0;
    int count = 0;
    std::u16string units;
    for (size_t j = i + 1; j < end; ++j) {
      const int value = Base64Value(component[j]);
      if (value < 0) return false;
      bits = (bits << 6) | static_cast<std::uint32_t>(value);
      count += 6;
      if (count >= 16) {
        count -= 16;
        units.push_back(static_cast<char16_t>((bits >> count) & 0xFFFF));
        bits &= (1u << count) - 1;
      }
    }
    // Left-over bits must be fewer than six and zero.
    if (count >= 6 || bits != 0 || units.empty()) return false;
    for (size_t k = 0; k < units.size(); ++k) {
      const char16_t u = units[k];
      if (u >= 0xD800 && u <= 0xDBFF) {
        if (k + 1 >= units.size() || units[k + 1] < 0xDC00 || units[k + 1] > 0xDFFF) return false;
        ++k;
      } else if (u >= 0xDC00 && u <= 0xDFFF) {
        return false;
      }
    }
    out += units;
    i = end + 1;
  }
  if (out.empty()) return false;
  *name = std::move(out);
  return true;
}

bool SameFolderName(std::u16string_view a, std::u16string_view b) { return EqualsNoCaseAscii(a, b); }

// Codes not listed become kDiskError, among them the EIO that StoreFaultHit sets.
HRESULT CodeOfErrno(int error) {
  switch (error) {
    case ENOENT:
    case ENOTDIR: return kNotFound;
    case EACCES:
    case EPERM:
    case EROFS: return kNoAccess;
    case ENAMETOOLONG: return kInvalidParameter;
    case ENOMEM: return kNotEnoughMemory;
    case EEXIST:
    case ENOTEMPTY: return kCollision;
    default: return kDiskError;
  }
}

// Times before 1970 give 0, and anything below 100 nanoseconds is cut off. One second and 500
// nanoseconds add 10000000 + 5 ticks.
ULONGLONG FileTimeFromUnix(std::int64_t seconds, std::int64_t nanoseconds) {
  if (seconds < 0) return 0;
  return kFileTimeOf1970 + static_cast<ULONGLONG>(seconds) * kFileTimePerSecond +
         static_cast<ULONGLONG>(nanoseconds) / 100;
}

// A second call for the same step starts its count afresh. With nth at zero or below the step does
// not fail.
void InjectStoreFault(const char* step, int nth) {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  Faults()[step] = nth;
  g_any_fault = true;
}

void ClearStoreFaults() {
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  Faults().clear();
  g_any_fault = false;
}

// Fires once, when the count reaches zero: with nth 3, two calls pass, the third fails and later
// ones pass again.
bool StoreFaultHit(const char* step) {
  if (!g_any_fault) return false;
  std::lock_guard<std::mutex> lock(g_fault_mutex);
  auto found = Faults().find(step);
  if (found == Faults().end() || found->second <= 0 || --found->second != 0) return false;
  errno = EIO;
  return true;
}

}  // namespace platform::store
