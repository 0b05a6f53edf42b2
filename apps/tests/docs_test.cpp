// The developers' documents agree with the code: the tables of
// docs/layout.md, the libraries with the layer order of the top
// CMakeLists.txt, the seams with the inventory of each library's seams.h
// (the names its inventory function lists, in its seams.cpp), and the
// layout names every library's folder; every link between the README
// and the documents leads to a file that is there; and every path the
// recipes name is there.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>
#include "testsupport/build_paths.h"

namespace {

const std::string kRoot = build_paths::Path("source_root");

std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream all;
  all << in.rdbuf();
  return all.str();
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trim(const std::string& text) {
  const size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return std::string();
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The folders of VOK_LIBRARY_FOLDERS, in order.
std::vector<std::string> LibraryFolders() {
  std::vector<std::string> folders;
  bool inside = false;
  for (const std::string& line : Lines(ReadText(kRoot + "/CMakeLists.txt"))) {
    if (line.rfind("set(VOK_LIBRARY_FOLDERS", 0) == 0) {
      inside = true;
    } else if (inside && Trim(line) == ")") {
      break;
    } else if (inside && !Trim(line).empty()) {
      folders.push_back(Trim(line));
    }
  }
  return folders;
}

// The lines of the section of docs/layout.md that starts with the heading,
// up to the next heading of any level.
std::vector<std::string> Section(const std::string& heading) {
  std::vector<std::string> lines;
  bool inside = false;
  for (const std::string& line : Lines(ReadText(kRoot + "/docs/layout.md"))) {
    if (line == heading) {
      inside = true;
    } else if (inside && line.rfind("#", 0) == 0) {
      break;
    } else if (inside) {
      lines.push_back(line);
    }
  }
  return lines;
}

// The cells of the table rows in the lines, without the header and rule.
std::vector<std::vector<std::string>> TableRows(const std::vector<std::string>& lines) {
  std::vector<std::vector<std::string>> rows;
  int seen = 0;
  for (const std::string& line : lines) {
    if (line.rfind("|", 0) != 0) continue;
    if (++seen <= 2) continue;  // the header and the rule below it
    std::vector<std::string> cells;
    size_t start = 1;
    for (size_t bar = line.find('|', start); bar != std::string::npos; bar = line.find('|', start)) {
      cells.push_back(Trim(line.substr(start, bar - start)));
      start = bar + 1;
    }
    rows.push_back(cells);
  }
  return rows;
}

// The names in backticks in the text.
std::set<std::string> Quoted(const std::string& text) {
  std::set<std::string> names;
  static const std::regex quoted("`([^`]*)`");
  for (std::sregex_iterator it(text.begin(), text.end(), quoted), end; it != end; ++it) names.insert((*it)[1]);
  return names;
}

// The seams a library's inventory lists ("FileServices().fileWriteText" is
// the seam `FileServices()`, "SetApplication" the seam `SetApplication`).
std::set<std::string> InventorySeams(const std::string& folder) {
  std::set<std::string> seams;
  const std::string text = ReadText(kRoot + "/" + folder + "/seams.cpp");
  static const std::regex name("\"([A-Za-z_][A-Za-z0-9_]*)(\\(\\)\\.[^\"]*)?\"");
  for (std::sregex_iterator it(text.begin(), text.end(), name), end; it != end; ++it) {
    seams.insert((*it)[1].str() + ((*it)[2].matched ? "()" : ""));
  }
  return seams;
}

std::string Joined(const std::set<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += (out.empty() ? "" : ", ") + name;
  return out;
}

TEST(Docs, TheTableOfLibrariesListsTheLayerOrder) {
  const std::vector<std::string> folders = LibraryFolders();
  ASSERT_FALSE(folders.empty());
  const auto rows = TableRows(Section("## Libraries"));
  ASSERT_EQ(rows.size(), folders.size()) << "the table of libraries has one row per library folder";
  for (size_t i = 0; i < folders.size(); ++i) {
    ASSERT_GE(rows[i].size(), 2u);
    EXPECT_EQ(rows[i][0], folders[i]) << "row " << i + 1;
    std::string library = "vok_" + folders[i];
    for (char& c : library) c = c == '/' ? '_' : c;
    EXPECT_EQ(rows[i][1], "`" + library + "`") << folders[i];
  }
}

TEST(Docs, TheTableOfSeamsListsEachLibrarysInventory) {
  std::vector<std::string> folders;
  for (const std::string& folder : LibraryFolders()) {
    if (folder.rfind("platform/", 0) != 0) folders.push_back(folder);
  }
  const auto rows = TableRows(Section("## Seams per library"));
  ASSERT_EQ(rows.size(), folders.size()) << "the table of seams has one row per library of the system";
  for (size_t i = 0; i < folders.size(); ++i) {
    ASSERT_GE(rows[i].size(), 3u);
    const std::string& folder = folders[i];
    EXPECT_EQ(rows[i][0], folder) << "row " << i + 1;
    const bool offers = std::filesystem::exists(kRoot + "/" + folder + "/seams.h");
    if (!offers) {
      EXPECT_EQ(rows[i][1], "—") << folder << " has no seams.h";
      continue;
    }
    const std::set<std::string> inventory = InventorySeams(folder);
    EXPECT_FALSE(inventory.empty()) << folder << "/seams.cpp lists no seam";
    EXPECT_EQ(Joined(Quoted(rows[i][1])), Joined(inventory)) << "the seams " << folder << " offers";
  }
}

TEST(Docs, TheLayoutNamesEveryLibraryFolder) {
  std::string layout;
  for (const std::string& line : Section("## Layout")) layout += line + "\n";
  for (const std::string& folder : LibraryFolders()) {
    const std::string last = folder.substr(folder.rfind('/') + 1);
    const std::regex entry("\\n +" + last + "/ ");
    EXPECT_TRUE(std::regex_search(layout, entry)) << folder << " is missing from the layout";
  }
}

// The relative links of a Markdown text ("[text](target)"), without an
// anchor; web addresses and links within the page are left out.
std::vector<std::string> RelativeLinks(const std::string& text) {
  std::vector<std::string> links;
  static const std::regex link("\\]\\(([^)#\\s]*)(#[^)]*)?\\)");
  for (std::sregex_iterator it(text.begin(), text.end(), link), end; it != end; ++it) {
    const std::string target = (*it)[1];
    if (target.empty() || target.find("://") != std::string::npos) continue;
    links.push_back(target);
  }
  return links;
}

// The README leads to every document of docs/, and each link of the README
// and of the documents names a file that is there: a document moved or
// renamed without its links fails here.
TEST(Docs, TheReadmeLinksEveryDocumentAndEveryLinkLeadsToAFile) {
  namespace fs = std::filesystem;
  const std::string readme = ReadText(kRoot + "/README.md");
  std::set<std::string> linked;
  for (const std::string& target : RelativeLinks(readme)) {
    EXPECT_TRUE(fs::exists(kRoot + "/" + target)) << "README.md links " << target;
    linked.insert(fs::path(target).lexically_normal().string());
  }
  std::vector<fs::path> documents;
  for (const auto& entry : fs::directory_iterator(kRoot + "/docs")) {
    if (entry.path().extension() == ".md") documents.push_back(entry.path());
  }
  ASSERT_FALSE(documents.empty());
  for (const fs::path& document : documents) {
    const std::string name = "docs/" + document.filename().string();
    EXPECT_TRUE(linked.count(name) == 1) << "the README does not link " << name;
    for (const std::string& target : RelativeLinks(ReadText(document.string()))) {
      EXPECT_TRUE(fs::exists(document.parent_path() / target)) << name << " links " << target;
    }
  }
}

// Each path that docs/recipes.md names in backquotes (a text with a "/" that
// is no pattern, call or template) is a file or folder of the checkout: a
// recipe whose file moved fails here.
TEST(Docs, EveryPathTheRecipesNameIsThere) {
  namespace fs = std::filesystem;
  const std::string recipes = ReadText(kRoot + "/docs/recipes.md");
  ASSERT_FALSE(recipes.empty());
  const std::regex quoted("`([^`\n]+)`");
  size_t paths = 0;
  for (auto it = std::sregex_iterator(recipes.begin(), recipes.end(), quoted); it != std::sregex_iterator(); ++it) {
    const std::string text = (*it)[1].str();
    if (text.find('/') == std::string::npos || text.find_first_of("<*(") != std::string::npos) continue;
    ++paths;
    EXPECT_TRUE(fs::exists(kRoot + "/" + text)) << "docs/recipes.md names " << text;
  }
  EXPECT_GT(paths, 0u);
}

}  // namespace
