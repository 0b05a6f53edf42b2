// The profile calls, reading and writing settings of INI files. A file starting
// with FF FE is UTF-16LE, any other ISO 8859-1; a write keeps the file's
// encoding and its other lines and rewrites the whole file atomically, and a
// new file is ISO 8859-1 unless its text needs UTF-16.
#include "platform/winreg/profile.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "platform/win32/ascii.h"
#include "platform/win32/errors.h"
#include "platform/win32/files.h"
#include "platform/win32/paths.h"

namespace {

// Loads the whole INI file into a list of UTF-16 lines, searches that list and, for a write, edits
// it and saves the whole list back. ReadIni notes the encoding and whether the last line was
// ended, and WriteIni needs both to turn the lines into bytes again. FindSection gives the range
// of a section's body and FindKey searches inside it. The names and values they hand out are views
// into the lines, so they must be used or copied before the lines change. Nothing is kept between
// two calls.
struct IniText {
  bool wide = false;  // UTF-16LE with FF FE
  std::vector<std::u16string> lines;
  // Whether a break follows the last line. It is true for an empty file, so that the first lines
  // written to it are ended.
  bool endsWithBreak = true;
};

bool IsBlank(char16_t ch) { return ch == u' ' || ch == u'\t'; }

// Shortens the view without copying, so the result lives no longer than the text behind it. Text
// made of blanks alone becomes empty.
std::u16string_view Trim(std::u16string_view text) {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Reads the file; a missing file is empty. FALSE with the last error set.
bool ReadIni(LPCWSTR fileName, IniText& ini) {
  std::string path;
  if (!platform::MapPath(fileName, path)) return false;
  std::string bytes;
  if (FILE* file = std::fopen(path.c_str(), "rb")) {
    char chunk[65536];
    size_t count = 0;
    while ((count = std::fread(chunk, 1, sizeof(chunk), file)) > 0) bytes.append(chunk, count);
    std::fclose(file);
  } else if (errno != ENOENT) {
    SetLastError(ERROR_ACCESS_DENIED);
    return false;
  }
  std::u16string text;
  if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
      static_cast<unsigned char>(bytes[1]) == 0xFE) {
    ini.wide = true;
    // The low byte comes first: B1 03 gives 0x03B1. The unsigned casts keep a byte such as E9 from
    // widening to a negative number.
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
      text.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                           (static_cast<unsigned char>(bytes[i + 1]) << 8)));
    }
  } else {
    for (const char ch : bytes) text.push_back(static_cast<unsigned char>(ch));
  }
  ini.endsWithBreak = text.empty() || text.back() == u'\n';
  size_t start = 0;
  // A break at the very end adds no empty line: "a\r\n" gives the one line "a", while "a\r\n\r\n"
  // gives "a" and an empty line.
  while (start < text.size()) {
    size_t end = text.find(u'\n', start);
    if (end == std::u16string::npos) end = text.size();
    std::u16string line = text.substr(start, end - start);
    if (!line.empty() && line.back() == u'\r') line.pop_back();
    ini.lines.push_back(std::move(line));
    start = end + 1;
  }
  return true;
}

bool WriteIni(LPCWSTR fileName, const IniText& ini) {
  std::u16string text;
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    text += ini.lines[i];
    if (i + 1 < ini.lines.size() || ini.endsWithBreak) text += u"\r\n";
  }
  std::string bytes;
  if (ini.wide) {
    bytes.push_back(static_cast<char>(0xFF));
    bytes.push_back(static_cast<char>(0xFE));
    for (const char16_t ch : text) {
      bytes.push_back(static_cast<char>(ch & 0xFF));
      bytes.push_back(static_cast<char>(ch >> 8));
    }
  } else {
    for (const char16_t ch : text) {
      // This returns before the file is touched, so a refused character leaves the old contents in
      // place.
      if (ch > 0xFF) {
        SetLastError(ERROR_NO_UNICODE_TRANSLATION);
        return false;
      }
      bytes.push_back(static_cast<char>(ch));
    }
  }
  return platform::ReplaceFileContents(fileName, bytes.data(), bytes.size()) != FALSE;
}

// The section name of a "[name]" line.
bool SectionOf(const std::u16string& line, std::u16string_view& name) {
  const std::u16string_view text = Trim(line);
  if (text.empty() || text.front() != u'[') return false;
  const size_t close = text.find(u']');
  if (close == std::u16string_view::npos) return false;
  // "[ Main ]" has its bracket at index 7, so six characters are taken and trimmed to "Main". Text
  // after the bracket is ignored.
  name = Trim(text.substr(1, close - 1));
  return true;
}

// The key and value of a "key=value" line (not a comment).
bool KeyOf(const std::u16string& line, std::u16string_view& key, std::u16string_view& value) {
  const std::u16string_view text = Trim(line);
  if (text.empty() || text.front() == u';') return false;
  // The first "=" splits the line, so "a=b=c" is the key "a" with the value "b=c".
  const size_t equals = text.find(u'=');
  if (equals == std::u16string_view::npos) return false;
  key = Trim(text.substr(0, equals));
  value = Trim(text.substr(equals + 1));
  return true;
}

// The line range [first, end) of a section's body; first is the header's
// index. FALSE when the file has no such section.
bool FindSection(const IniText& ini, std::u16string_view section, size_t& header, size_t& end) {
  // The first section of that name wins; a later one with the same name is not searched. The
  // outputs are set only when a section is found.
  for (size_t i = 0; i < ini.lines.size(); ++i) {
    std::u16string_view name;
    if (!SectionOf(ini.lines[i], name) || !platform::EqualsNoCaseAscii(name, section)) continue;
    header = i;
    end = i + 1;
    while (end < ini.lines.size()) {
      std::u16string_view other;
      if (SectionOf(ini.lines[end], other)) break;
      ++end;
    }
    return true;
  }
  return false;
}

// Searches the lines [from, to) and takes the first match of a repeated key. The value is
// overwritten by each key line passed on the way, so it means something only when the answer is
// true.
bool FindKey(const IniText& ini, size_t from, size_t to, std::u16string_view key, size_t& index,
             std::u16string_view& value) {
  for (size_t i = from; i < to; ++i) {
    std::u16string_view name;
    if (KeyOf(ini.lines[i], name, value) && platform::EqualsNoCaseAscii(name, key)) {
      index = i;
      return true;
    }
  }
  return false;
}

DWORD CopyValue(std::u16string_view value, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  const DWORD count = value.size() < size ? static_cast<DWORD>(value.size()) : size - 1;
  value.copy(buffer, count);
  buffer[count] = u'\0';
  return count;
}

// Builds the zero-separated list first and then copies it. "Main" and "Other" make 5 + 6 = 11
// characters, which need a buffer of 12; a buffer of 8 takes "Main", a zero and "O", then two
// zeros, and answers 6.
DWORD CopyList(const std::vector<std::u16string>& names, LPWSTR buffer, DWORD size) {
  if (buffer == nullptr || size == 0) return 0;
  // Handled apart because size - 2 below would wrap around to a huge count.
  if (size == 1) {
    buffer[0] = u'\0';
    return 0;
  }
  std::u16string list;
  for (const std::u16string& name : names) {
    list += name;
    list.push_back(u'\0');
  }
  if (list.size() + 1 <= size) {
    list.copy(buffer, list.size());
    buffer[list.size()] = u'\0';
    return static_cast<DWORD>(list.size());
  }
  // Cut: the list ends with two zeros at the end of the buffer.
  list.copy(buffer, size - 2);
  buffer[size - 2] = u'\0';
  buffer[size - 1] = u'\0';
  return size - 2;
}

bool HasLineBreak(std::u16string_view text) { return text.find_first_of(u"\r\n") != std::u16string_view::npos; }

}  // namespace

DWORD GetPrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR defaultValue, LPWSTR buffer, DWORD size,
                               LPCWSTR fileName) {
  IniText ini;
  // ReadIni fails before it adds any line, so after a failure the section list is empty and the
  // other paths take the not-found result.
  const bool read = fileName != nullptr && ReadIni(fileName, ini);
  if (section == nullptr) {
    std::vector<std::u16string> names;
    for (const std::u16string& line : ini.lines) {
      std::u16string_view name;
      if (SectionOf(line, name)) names.emplace_back(name);
    }
    return CopyList(names, buffer, size);
  }
  size_t header = 0;
  size_t end = 0;
  const bool found = read && FindSection(ini, section, header, end);
  if (key == nullptr) {
    std::vector<std::u16string> names;
    // The test of found comes first because header and end are still zero when there is no such
    // section.
    for (size_t i = header + 1; found && i < end; ++i) {
      std::u16string_view name;
      std::u16string_view value;
      if (KeyOf(ini.lines[i], name, value)) names.emplace_back(name);
    }
    return CopyList(names, buffer, size);
  }
  size_t index = 0;
  std::u16string_view value;
  if (found && FindKey(ini, header + 1, end, key, index, value)) {
    // The length check keeps a lone quote from counting as both ends of a pair. Blanks inside the
    // quotes survive, since KeyOf trimmed the value while the quotes were still around it.
    if (value.size() >= 2 &&
        ((value.front() == u'"' && value.back() == u'"') || (value.front() == u'\'' && value.back() == u'\''))) {
      value = value.substr(1, value.size() - 2);
    }
    SetLastError(ERROR_SUCCESS);
    return CopyValue(value, buffer, size);
  }
  std::u16string_view fallback = defaultValue != nullptr ? std::u16string_view(defaultValue) : std::u16string_view();
  while (!fallback.empty() && IsBlank(fallback.back())) fallback.remove_suffix(1);
  // Lets a caller tell the default from a stored value that reads the same. It replaces an error
  // that ReadIni may have set.
  SetLastError(ERROR_FILE_NOT_FOUND);
  return CopyValue(fallback, buffer, size);
}

BOOL WritePrivateProfileStringW(LPCWSTR section, LPCWSTR key, LPCWSTR value, LPCWSTR fileName) {
  if (section == nullptr || fileName == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Must follow the null check, since a view cannot be made from a null pointer.
  const std::u16string_view sectionName = Trim(section);
  // The line break checks look at the untrimmed texts; Trim removes spaces and tabs only.
  if (HasLineBreak(section) || sectionName.find(u']') != std::u16string_view::npos ||
      (key != nullptr &&
       (HasLineBreak(key) || std::u16string_view(key).find(u'=') != std::u16string_view::npos || Trim(key).empty())) ||
      (value != nullptr && HasLineBreak(value))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  IniText ini;
  if (!ReadIni(fileName, ini)) return FALSE;
  const bool newFile = ini.lines.empty();
  size_t header = 0;
  size_t end = 0;
  const bool found = FindSection(ini, sectionName, header, end);
  if (key == nullptr) {
    // Removes the header and the lines up to the next header, comments and blank lines included.
    if (found)
      ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(header),
                      ini.lines.begin() + static_cast<std::ptrdiff_t>(end));
  } else {
    // The line carries the caller's spelling of the key, so writing "old" over "Old=1" leaves
    // "old=2".
    const std::u16string line = std::u16string(Trim(key)) + u"=" + (value != nullptr ? value : u"");
    size_t index = 0;
    std::u16string_view old;
    if (found && FindKey(ini, header + 1, end, Trim(key), index, old)) {
      if (value == nullptr) {
        ini.lines.erase(ini.lines.begin() + static_cast<std::ptrdiff_t>(index));
      } else {
        ini.lines[index] = line;
      }
    } else if (value != nullptr) {
      if (found) {
        // After the section's last line that is not blank.
        size_t at = end;
        while (at > header + 1 && Trim(ini.lines[at - 1]).empty()) --at;
        // With the header at 1, "Old=1" at 2, a blank line at 3 and the next header at 4, the new
        // line goes in at 3, and the blank line still parts the two sections.
        ini.lines.insert(ini.lines.begin() + static_cast<std::ptrdiff_t>(at), line);
      } else {
        ini.lines.push_back(u"[" + std::u16string(sectionName) + u"]");
        ini.lines.push_back(line);
      }
      // Without this, a file whose last line had no break would end in an unended new line.
      ini.endsWithBreak = true;
    }
  }
  // The encoding is chosen only when no lines were read. A file with lines keeps its own, and
  // WriteIni refuses what does not fit it.
  if (newFile) {
    for (const std::u16string& text : ini.lines) {
      for (const char16_t ch : text) {
        if (ch > 0xFF) ini.wide = true;
      }
    }
  }
  return WriteIni(fileName, ini) ? TRUE : FALSE;
}
