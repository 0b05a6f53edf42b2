// The resources block: the language, resource files found by language with
// fall-back, the bundle, numbered texts, concurrent look-ups, and the
// system's own resource texts as the build copies them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "core/strings/literal.h"
#include "infoblock/classes.h"
#include "infoblock/errors/error_record.h"
#include "platform/win32/paths.h"
#include "system/classes.h"
#include "system/resources/resource_format.h"
#include "system/resources/resources.h"
#include "config/files/text_scramble.h"
#include "system/tests/file_test_support.h"
#include "testsupport/build_paths.h"

namespace {

// An application folder "C:\App\" on a fresh machine root, with English and
// German texts and a neutral folder.
class ResourcesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitInfoBlockLibrary();
    InitSystemLibrary();
    Put("Resources.dat", "Text Files QK.dat\nTexts.txt\n");
    Put("Resources/0409 English/Texts.txt",
        "15000001;;;Hello\n15000002;;;Count: <%LookupBase.Note%>{TAB}end\n15000003;;;English only\n");
    Put("Resources/0407 German/Texts.txt", "15000001;;;Hallo\n15000002;;;Anzahl\n");
    Put("Resources/0000 Neutral/Neutral.txt", "neutral");
    Put("Resources/Top.txt", "top");
  }

  void Put(const std::string& rest, const std::string& bytes) {
    PutFile(DriveCPath(m_root.Path(), "App/" + rest), bytes);
  }

  // A resources block for the app folder with the language line given.
  void Load(CZIBVOKResources& resources, const std::string& languageLines) {
    if (!languageLines.empty()) Put("Language.txt", languageLines);
    resources.SetAppFolder(CString(u"C:\\App"));
    ASSERT_TRUE(resources.ReadLanguage());
    ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK"))) << resources.GetErrorCount();
  }

  static CString Line(CZIBVOKResources& resources, DWORD id) {
    CVOKString out;
    if (!resources.GetResourceLine(id, out)) return CString(u"<none>");
    return out.GetCString();
  }

  platform::ScopedMachineRoot m_root;
};

TEST_F(ResourcesTest, LanguageFileChoosesTheActiveLine) {
  CZIBVOKResources resources;
  Load(resources, "0409 English\n  0407 German: ACTIVE  \n");
  EXPECT_EQ(resources.GetLocaleID(), 0x0407u);
  EXPECT_EQ(Line(resources, 15000001), CString(u"Hallo"));
  // Without an active line the system default is taken.
  CZIBVOKResources other;
  Put("Language.txt", "0407 German\n");
  other.SetAppFolder(CString(u"C:\\App"));
  other.ReadLanguage();
  EXPECT_EQ(other.GetLocaleID(), GetSystemDefaultLCID());
}

// A list that gives no lines loads nothing and fails nothing: the lines stay
// as they were, and a later load with a list that names files still works.
TEST_F(ResourcesTest, AnEmptyTextFileListLeavesTheLinesAsTheyAre) {
  // The bundle holds name and text line pairs ("%&@*$" a line feed); a list
  // not in it is read from the resources folder.
  const struct {
    const char* what;
    const char* bundle;
    const char* listFile;  // null: none on disk
  } cases[] = {
      {"an empty list file", "Other.txt\nx\n", ""},
      {"a list of blank names", "Text Files QK.dat\n  %&@*$%&@*$\n", nullptr},
      {"a list naming an empty file", "Text Files QK.dat\nEmpty.txt\n", nullptr},
  };
  Put("Resources/0409 English/Empty.txt", "");
  Put("Language.txt", "0409 English: Active\n");
  for (const auto& c : cases) {
    Put("Resources.dat", c.bundle);
    std::filesystem::remove(DriveCPath(m_root.Path(), "App/Resources/Text Files QK.dat"));
    if (c.listFile != nullptr) Put("Resources/Text Files QK.dat", c.listFile);
    CZIBVOKResources resources;
    resources.SetAppFolder(CString(u"C:\\App"));
    ASSERT_TRUE(resources.ReadLanguage());
    EXPECT_TRUE(resources.LoadTextFiles(CString(u"QK"))) << c.what << ": " << resources.GetErrorCount();
    EXPECT_EQ(resources.GetErrorCount(), 0) << c.what;
    EXPECT_FALSE(resources.HasResourceLines()) << c.what;
    EXPECT_EQ(Line(resources, 15000001), CString(u"<none>")) << c.what;
  }
  std::filesystem::remove(DriveCPath(m_root.Path(), "App/Resources/Text Files QK.dat"));
  Put("Resources.dat", "Text Files QK.dat\n  %&@*$\n");

  // Lines given before an empty list stay.
  CZIBVOKResources given;
  given.SetAppFolder(CString(u"C:\\App"));
  CVOKArrayString lines;
  lines.Add(CString(u"15000001;;;Given"));
  ASSERT_TRUE(given.SetResourceLines(lines));
  EXPECT_TRUE(given.LoadTextFiles(CString(u"QK")));
  EXPECT_EQ(Line(given, 15000001), CString(u"Given"));
  // An empty list read first does not stop a later full one.
  CZIBVOKResources later;
  later.SetAppFolder(CString(u"C:\\App"));
  ASSERT_TRUE(later.ReadLanguage());
  EXPECT_TRUE(later.LoadTextFiles(CString(u"QK")));
  later.ClearResourceTexts();
  Put("Resources.dat", "Text Files QK.dat\nTexts.txt\n");
  ASSERT_TRUE(later.LoadTextFiles(CString(u"QK")));
  EXPECT_EQ(Line(later, 15000001), CString(u"Hello"));
  // A named file that is missing still fails.
  Put("Resources.dat", "Text Files QK.dat\nMissing.txt\n");
  CZIBVOKResources missing;
  missing.SetAppFolder(CString(u"C:\\App"));
  ASSERT_TRUE(missing.ReadLanguage());
  EXPECT_FALSE(missing.LoadTextFiles(CString(u"QK")));
}

TEST_F(ResourcesTest, TwoLanguagesWithFallBack) {
  const struct {
    const char* language;
    const char16_t* text1;
    const char16_t* text3;
  } cases[] = {
      {"0409 English: Active\n", u"Hello", u"English only"},
      {"0407 German: Active\n", u"Hallo", u"<none>"},
      // Swiss German falls back to the German folder by its primary language.
      {"0807 Swiss: Active\n", u"Hallo", u"<none>"},
      // Austrian German (0C07) takes "0407" as the main variant too.
      {"0C07 Austrian: Active\n", u"Hallo", u"<none>"},
      // Australian English falls back to the English folder.
      {"0C09 Australian: Active\n", u"Hello", u"English only"},
  };
  for (const auto& c : cases) {
    CZIBVOKResources resources;
    Load(resources, c.language);
    EXPECT_EQ(Line(resources, 15000001), CString(c.text1)) << c.language;
    EXPECT_EQ(Line(resources, 15000003), CString(c.text3)) << c.language;
    // Neutral files are found for every language, top-level files first.
    EXPECT_FALSE(resources.FindResourceFile(CString(u"Neutral.txt")).IsEmpty());
    EXPECT_EQ(resources.FindResourceFile(CString(u"Top.txt")), CString(u"C:\\App\\Resources\\Top.txt"));
    EXPECT_TRUE(resources.FindResourceFile(CString(u"Missing.txt")).IsEmpty());
  }
}

TEST_F(ResourcesTest, NumberedTextsAndErrors) {
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  // A missing ID once texts are loaded is 16000148.
  CVOKString out;
  EXPECT_FALSE(resources.GetResourceLine(15999999, out));
  EXPECT_GT(resources.GetErrorCount(), 0);
  // A second load changes nothing: the texts are immutable once loaded.
  CVOKArrayString other;
  other.Add(CString(u"15000001;;;Replaced"));
  EXPECT_TRUE(resources.SetResourceLines(other));
  EXPECT_EQ(Line(resources, 15000001), CString(u"Hello"));
  // Through the application seam the text expands with the replacement
  // pairs against the context.
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  CVOKInfoBlock block;
  CVOKString note(u"7");
  block.AddDataItem(&note, CVOKString(u"Note"), CVOKInfoBlock::kItemNotSaved);
  ASSERT_TRUE(app.GetExpandedText(15000002, &block, out));
  EXPECT_EQ(out.GetCString(), CString(u"Count: 7\tend"));
  EXPECT_TRUE(resources.GetResourceText(CString(u"15000001"), &block, out, FALSE));
  EXPECT_EQ(out.GetCString(), CString(u"Hello"));
  EXPECT_FALSE(resources.GetResourceText(CString(u"0"), &block, out, FALSE));
}

TEST_F(ResourcesTest, BundleAndFileCache) {
  // Pairs of name and text; "%&@*$" stands for a line feed; a last unpaired
  // line is ignored.
  Put("Resources.dat", "Text Files QK.dat\nTexts.txt\nMail.dat\nline1%&@*$line2\nlonely\n");
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  CVOKString text;
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Mail.dat"), text));
  EXPECT_EQ(text.GetCString(), CString(u"line1\nline2"));
  EXPECT_FALSE(resources.GetResourceFileText(CString(u"lonely"), text));
  // A file read once is not read again, even when it changes on disk.
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Top.txt"), text));
  Put("Resources/Top.txt", "changed");
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Top.txt"), text));
  EXPECT_EQ(text.GetCString(), CString(u"top"));
  // Without a bundle nothing loads.
  std::filesystem::remove(DriveCPath(m_root.Path(), "App/Resources.dat"));
  CZIBVOKResources missing;
  missing.SetAppFolder(CString(u"C:\\App"));
  EXPECT_FALSE(missing.GetResourceFileText(CString(u"Top.txt"), text));
  EXPECT_FALSE(missing.LoadTextFiles(CString(u"QK")));
  // The application's texts loaded and its bundle gone: the failed load's
  // error takes its text from the same block while the file cache is being
  // filled, and the failure is reported (it did not wait for itself).
  CZIBVOKResources loaded;
  loaded.SetAppFolder(CString(u"C:\\App"));
  CVOKArrayString lines;
  lines.Add(CString(u"15000001;;;Hello"));
  ASSERT_TRUE(loaded.SetResourceLines(lines));
  CVOKResourcesApplication app(&loaded);
  CVOKScopedApplication scope(&app);
  EXPECT_FALSE(loaded.GetResourceFileText(CString(u"Top.txt"), text));
  EXPECT_GT(loaded.GetErrorCount(), 0);
  EXPECT_EQ(Line(loaded, 15000001), CString(u"Hello"));
}

// A bundle read again with a fault whose error text names a resource file:
// making the error reads the file cache, which the load must not hold then.
// The load fails with that text, keeps what it read before the fault, and
// the cache answers afterwards.
TEST_F(ResourcesTest, ABundleFaultsErrorTextReadsTheFileCache) {
  Put("Resources.dat", "Text Files QK.dat\nTexts.txt\nNote.txt\nnoted\n");
  Put("Resources/0409 English/Texts.txt", "15000001;;;Hello\n16000148;;;Empty entry: <%Resource=Note^txt%>\n");
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  CVOKString text;
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Note.txt"), text));
  Put("Resources.dat", "First.txt\nfirst\nEmpty.txt\n\nNote.txt\nchanged\n");
  EXPECT_FALSE(resources.LoadResourcesDat());
  ASSERT_EQ(resources.GetErrorCount(), 1);
  EXPECT_EQ(resources.GetError(0)->GetCode(), VOK_ERROR_EMPTY);
  EXPECT_EQ(resources.GetError(0)->GetTranslation().GetCString(), CString(u"Empty entry: noted"));
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"First.txt"), text));
  EXPECT_EQ(text.GetCString(), CString(u"first"));
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Note.txt"), text));
  EXPECT_EQ(text.GetCString(), CString(u"noted"));
}

// A block whose class names a description file (text kind 18).
class CDescribedBlock : public CVOKInfoBlock {
 public:
  CVOKString GetKindResourceFile(DWORD textKind) const override {
    return textKind == 18 ? CVOKString(m_description) : CVOKString();
  }
  CString m_description;
};

// "<%path.TextDescription%>" is the description file that the named block
// names, formatted with the block as source, each double line feed made
// single.
TEST_F(ResourcesTest, DescriptionPlaceholders) {
  Put("Resources/0409 English/About.txt", "About &lt;%LookupBase.Note%&gt;\r\n\r\n\r\n\r\nend <b>");
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  CDescribedBlock block;
  CVOKString note(u"a<b");
  block.AddDataItem(&note, CVOKString(u"Note"), CVOKInfoBlock::kItemNotSaved);
  block.m_description = CString(u"About.txt");
  const CVOKString text(u"[<%LookupBase.TextDescription%>]");
  CVOKString out;
  ASSERT_TRUE(resources.ExpandPlaceholders(text, &block, out, FALSE)) << resources.GetErrorCount();
  EXPECT_EQ(out.GetCString().str(), std::u16string(u"[About a<b\n\nend <b>]"));
  // The same through the application, with the HTML flag: the description
  // is the system's own HTML, the value inside it is escaped.
  ASSERT_TRUE(app.ExpandPlaceholders(text, &block, out, TRUE));
  EXPECT_EQ(out.GetCString(), CString(u"[About a&lt;b<br><br>end <b>]"));

  struct Case {
    const char* what;
    const char16_t* file;
    DWORD code;
  };
  const Case cases[] = {
      {"no description file", u"", 16000115},
      {"missing file", u"Missing.txt", 16000148},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDescribedBlock other;
    other.m_description = CString(c.file);
    resources.ClearErrors();
    EXPECT_FALSE(resources.ExpandPlaceholders(text, &other, out, FALSE));
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_TRUE(resources.HasErrorCode(c.code));
  }
}

// The bundle may be stored scrambled: it reads the same as the plain one;
// scrambled bytes that are not text fail the load.
TEST_F(ResourcesTest, ScrambledBundle) {
  CVOKBinary bytes;
  ASSERT_TRUE(
      ScrambleText(CVOKString(u"Text Files QK.dat\r\nTexts.txt\r\nMail.dat\r\nl\u00e9ne1%&@*$line2\r\n"), bytes));
  Put("Resources.dat", std::string(reinterpret_cast<const char*>(bytes.GetData()), bytes.GetSize()));
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  EXPECT_EQ(Line(resources, 15000001), CString(u"Hello"));
  CVOKString text;
  ASSERT_TRUE(resources.GetResourceFileText(CString(u"Mail.dat"), text));
  EXPECT_EQ(text.GetCString(), CString(u"l\u00e9ne1\nline2"));

  std::string broken(reinterpret_cast<const char*>(kScrambledSignatureUTF8), 5);
  broken += "\xff\xfe\xfd";
  Put("Resources.dat", broken);
  CZIBVOKResources unreadable;
  unreadable.SetAppFolder(CString(u"C:\\App"));
  EXPECT_FALSE(unreadable.LoadResourcesDat());
  EXPECT_GT(unreadable.GetErrorCount(), 0);
}

// Eight threads look texts up and fill the file cache at once.
TEST_F(ResourcesTest, EightThreadsReadAtOnce) {
  for (int i = 0; i < 16; ++i) Put("Resources/File" + std::to_string(i) + ".txt", "text " + std::to_string(i));
  CZIBVOKResources resources;
  Load(resources, "0409 English: Active\n");
  CVOKResourcesApplication app(&resources);
  CVOKScopedApplication scope(&app);
  std::vector<std::thread> threads;
  std::vector<int> failures(8, 0);
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 200; ++round) {
        CVOKString out;
        if (!app.GetText(15000001, out) || out.GetCString() != CString(u"Hello")) ++failures[t];
        if (!app.GetText(15000003, out) || out.GetCString() != CString(u"English only")) ++failures[t];
        const int file = (round + t) % 16;
        const std::u16string name = u"File" + std::u16string(CString::FromUtf8(std::to_string(file)).view()) + u".txt";
        if (!resources.GetResourceFileText(CString(name), out) ||
            out.GetCString() != CString::FromUtf8("text " + std::to_string(file))) {
          ++failures[t];
        }
      }
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (int t = 0; t < 8; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

TEST_F(ResourcesTest, FormatsOfTheLanguage) {
  CZIBVOKResources resources;
  Load(resources, "0407 German: Active\n");
  NUMBERFMTW number{};
  ASSERT_TRUE(resources.GetNumberFormat(&number));
  EXPECT_EQ(CString(number.lpDecimalSep), CString(u","));
  EXPECT_EQ(number.Grouping, 3u);
  CURRENCYFMTW currency{};
  ASSERT_TRUE(resources.GetCurrencyFormat(&currency));
  EXPECT_EQ(currency.NumDigits, number.NumDigits);
  EXPECT_FALSE(resources.GetLocaleName().IsEmpty());
}

// The texts the build copies beside the programs: every framework error code
// in use reads as a sentence.
TEST(SystemResourceTexts, ErrorCodesReadAsSentences) {
  InitInfoBlockLibrary();
  InitSystemLibrary();
  CZIBVOKResources resources;
  resources.SetAppFolder(CString(platform::WindowsPathFromLinux(build_paths::Path("program_folder"))));
  ASSERT_TRUE(resources.ReadLanguage());
  EXPECT_EQ(resources.GetLocaleID(), 0x0409u);
  ASSERT_TRUE(resources.LoadTextFiles(CString(u"QK")));
  for (DWORD code : {16000008u, 16000010u, 16000036u, 16000037u, 16000113u, 16000114u, 16000115u, 16000117u, 16000128u,
                     16000148u, 16000163u, 16000214u, 16000232u, 16000250u, 16000255u, 16000256u}) {
    CVOKString text;
    ASSERT_TRUE(resources.FindResourceLine(code, text)) << code;
    const CString sentence = text.GetCString();
    EXPECT_GT(sentence.GetLength(), 10) << code;
    EXPECT_EQ(sentence.GetAt(sentence.GetLength() - 1), u'.') << code;
  }
  CVOKString folder;
  EXPECT_TRUE(resources.FindResourceLine(15000467, folder));
}

}  // namespace
