// Every error code the system can record has its text in the shipped
// resource texts: an error line that shows a bare number tells the
// administrator nothing. The codes are gathered from the system's sources
// (the error-code constants, the literal codes passed to the error calls,
// the framework's codes and text IDs, the run-error texts of the processes)
// and from the tables that compute codes (the mail library's result codes,
// the HTTP statuses, the default run-error text).
#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "infoblock/block/infoblock.h"
#include "infoblock/errors/error_list.h"
#include "mapi/runtime/mapi_library.h"
#include "testsupport/build_paths.h"
#include "testsupport/test_files.h"

// (A named namespace: the test programs are built in batches of files.)
namespace error_texts {

namespace fs = std::filesystem;

const std::string kRoot = build_paths::Path("source_root");

std::string ReadText(const fs::path& path) { return platform_test::ReadAll(path.string()); }

// The system's source files: not the tests, benchmarks, fuzz targets or
// the build's helpers.
std::vector<fs::path> SystemSources() {
  static const std::set<std::string> outside = {"bench", "fuzz", "testsupport", "cmake",    "scripts",
                                                "docs",  ".git", "resources",   "packaging"};
  std::vector<fs::path> files;
  for (auto it = fs::recursive_directory_iterator(kRoot); it != fs::recursive_directory_iterator(); ++it) {
    const fs::path relative = fs::relative(it->path(), kRoot);
    const std::string name = it->path().filename().string();
    if (it->is_directory()) {
      if (name == "tests" || name == ".git" || name.rfind("build", 0) == 0 ||
          (relative.begin() == std::prev(relative.end()) && outside.count(name) > 0)) {
        it.disable_recursion_pending();
      }
      continue;
    }
    const std::string extension = it->path().extension().string();
    if (extension == ".h" || extension == ".cpp") files.push_back(relative);
  }
  return files;
}

// The shipped texts: every file Resources.dat names, of the shipped
// language, as "code;;;text" lines.
std::map<unsigned long, std::string> ShippedTexts() {
  const fs::path resources = fs::path(kRoot) / "resources";
  std::istringstream list(ReadText(resources / "Resources.dat"));
  std::string line;
  std::getline(list, line);  // the name of the text files' list
  std::getline(list, line);
  std::map<unsigned long, std::string> texts;
  const std::string separator = "%&@*$";
  size_t at = 0;
  while (at <= line.size()) {
    size_t end = line.find(separator, at);
    if (end == std::string::npos) end = line.size();
    std::string file = line.substr(at, end - at);
    while (!file.empty() && (file.back() == '\r' || file.back() == ' ')) file.pop_back();
    at = end + separator.size();
    if (file.empty()) continue;
    const fs::path path = fs::path(build_paths::Path("checkout_resources")) / file;
    EXPECT_TRUE(fs::is_regular_file(path)) << path;
    std::istringstream lines(ReadText(path));
    std::string text;
    while (std::getline(lines, text)) {
      const size_t semicolons = text.find(";;;");
      if (semicolons == std::string::npos) continue;
      if (!text.empty() && text.back() == '\r') text.pop_back();
      texts[std::stoul(text.substr(0, semicolons))] = text.substr(semicolons + 3);
    }
  }
  return texts;
}

// A code and the first place that raises it.
using Codes = std::map<unsigned long, std::string>;

void Add(Codes& codes, unsigned long code, const std::string& where) { codes.emplace(code, where); }

bool IsWordChar(char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_'; }

std::string TrimRight(const std::string& text) {
  const size_t end = text.find_last_not_of(" \t");
  return end == std::string::npos ? std::string() : text.substr(0, end + 1);
}

// The identifier that ends the text (after blanks are cut).
std::string LastWord(const std::string& text) {
  const std::string trimmed = TrimRight(text);
  size_t begin = trimmed.size();
  while (begin > 0 && IsWordChar(trimmed[begin - 1])) --begin;
  return trimmed.substr(begin);
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

// Whether the number that follows `before` on its line is a code the
// sources raise or name as one: an error-code constant's value, a literal
// code given to an error call, or the run-error text a process registers
// (text kinds 11 and 22).
bool NamesACode(const std::string& before) {
  const std::string text = TrimRight(before);
  if (text.empty()) return false;
  if (text.back() == '=') {
    const std::string name = LastWord(text.substr(0, text.size() - 1));
    return StartsWith(name, "VOK_ERROR_") || StartsWith(name, "kError") || StartsWith(name, "kContext") ||
           StartsWith(name, "kWarning");
  }
  if (text.back() == '(') {
    const std::string call = LastWord(text.substr(0, text.size() - 1));
    return StartsWith(call, "ErrorFail") || StartsWith(call, "ErrorAdd");
  }
  if (text.back() == ',') {
    const std::string head = TrimRight(text.substr(0, text.size() - 1));
    const std::string kind = LastWord(head);
    const std::string call = TrimRight(head.substr(0, head.size() - kind.size()));
    return (kind == "kTextRunErrors" || kind == "kTextItemFailed" || kind == "11" || kind == "22") &&
           call.size() >= 18 && call.compare(call.size() - 18, 18, "SetTextResourceID(") == 0;
  }
  return false;
}

// The codes the sources name: every framework code (16000000 and up: the
// framework's error codes and the texts of its error lines), every
// error-code constant, every literal code given to an error call, and the
// run-error texts the processes register.
Codes CodesInSources() {
  // The bounds of the range of failed framework results, not codes.
  static const std::set<unsigned long> bounds = {16000000, 16000001, 16000049, 16000050};
  Codes codes;
  for (const fs::path& relative : SystemSources()) {
    std::istringstream lines(ReadText(fs::path(kRoot) / relative));
    std::string line;
    for (int number = 1; std::getline(lines, line); ++number) {
      for (size_t at = 0; at < line.size();) {
        if (!std::isdigit(static_cast<unsigned char>(line[at])) || (at > 0 && IsWordChar(line[at - 1]))) {
          ++at;
          continue;
        }
        size_t end = at;
        while (end < line.size() && IsWordChar(line[end])) ++end;
        const std::string digits = line.substr(at, end - at);
        const std::string before = line.substr(0, at);
        at = end;
        if (digits.size() != 8 || digits[0] == '0' || digits.find_first_not_of("0123456789") != std::string::npos) {
          continue;
        }
        const unsigned long code = std::stoul(digits);
        const bool framework = StartsWith(digits, "16") && bounds.count(code) == 0;
        if (framework || NamesACode(before)) Add(codes, code, relative.string() + ":" + std::to_string(number));
      }
    }
  }
  return codes;
}

// The codes computed from tables rather than written out.
Codes ComputedCodes() {
  Codes codes;
  // Every result of the mail library, the ones in its table and one outside.
  CVOKFileDllStubMAPI stub;
  for (int i = 0; i < CVOKFileDllStubMAPI::kMappedCodeCount; ++i) {
    Add(codes, stub.MapErrorCode(CVOKFileDllStubMAPI::kMappedCodes[i]), "the mail library's result table");
  }
  Add(codes, stub.MapErrorCode(0x80040119), "the mail library's result outside its table");
  for (DWORD status = 100; status < 600; ++status) Add(codes, HttpStatusErrorCode(status), "an HTTP status");
  // A process's run errors without a text of their own.
  CVOKInfoBlock block(0);
  Add(codes, block.GetTextResourceID(11), "the default run-error text");
  return codes;
}

TEST(ErrorTextsTest, EveryCodeTheSystemRaisesHasItsShippedText) {
  const std::map<unsigned long, std::string> texts = ShippedTexts();
  ASSERT_GT(texts.size(), 100u);
  Codes codes = CodesInSources();
  ASSERT_GT(codes.size(), 50u);
  for (const auto& [code, where] : ComputedCodes()) codes.emplace(code, where);
  // The codes the administrator saw as bare numbers are among them.
  for (unsigned long code : {16000280ul, 16000281ul, 15000492ul, 11000069ul, 16000282ul, 16000063ul}) {
    EXPECT_EQ(codes.count(code), 1u) << code;
  }
  for (const auto& [code, where] : codes) {
    const auto text = texts.find(code);
    EXPECT_TRUE(text != texts.end() && !text->second.empty()) << code << " (" << where << ") has no text";
  }
}

}  // namespace error_texts
