// After a program's start-up (the function the program calls at its start,
// then the application object made the process's) no seam of any library is
// empty, except those the program leaves empty by design, each named below
// with the reason.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "apps/program.h"
#include "testsupport/library_seams.h"
#include "service/app.h"

namespace {

// The service programs link no window code: the window seams of the
// info-block library stay empty in them, and a block shown there shows
// nothing.
const std::map<std::string, std::string>& ServiceProgramGaps() {
  static const std::map<std::string, std::string> gaps = [] {
    std::map<std::string, std::string> names;
    for (const char* hook : {"isWindow", "setNoWrite", "getInfoBlock", "isLookupSet", "setTitleTextID",
                             "showWindowDialog", "topLevelDialog", "infoBlockClass", "showMessage"}) {
      names[std::string("WindowServices().") + hook] = "the service programs link no window code";
    }
    return names;
  }();
  return gaps;
}

// (The console program fills the window seams too: console_seams_test.cpp.)

// The service program's start-up as far as the seams go: what the program
// calls at its start (VOKRunServiceProgram calls VOKStartProgramLibraries),
// and the application object made the process's.
class SeamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    VOKStartProgramLibraries();
    m_app.Install();
  }
  void TearDown() override { m_app.EndApplication(); }

  CVOKApp m_app;
};

TEST_F(SeamsTest, AfterTheServiceProgramsStartUpNoSeamIsEmptyButThoseLeftEmptyByDesign) {
  const VOKSeamList seams = AllLibrarySeams();
  std::map<std::string, BOOL> seen;
  for (const VOKSeamState& seam : seams) {
    EXPECT_TRUE(seen.emplace(seam.name, seam.filled).second) << seam.name << " is listed twice";
    const auto gap = ServiceProgramGaps().find(seam.name);
    if (gap == ServiceProgramGaps().end()) {
      EXPECT_TRUE(seam.filled) << seam.name << " is empty after the start-up: an Init call does not fill it";
    } else {
      EXPECT_FALSE(seam.filled) << seam.name << " is filled in the service program, which " << gap->second;
    }
  }
  for (const auto& [name, reason] : ServiceProgramGaps()) {
    EXPECT_TRUE(seen.count(name) == 1) << name << " is no seam of any inventory (" << reason << ")";
  }
}

// A seam that a start-up left empty shows in the inventory by name.
TEST_F(SeamsTest, AnEmptySeamIsNamed) {
  CVOKScopedSeam<VOKFileServices> files(FileServices(), VOKFileServices());
  CVOKScopedSeam<VOKConfigServices> config(ConfigServices(), VOKConfigServices());
  std::map<std::string, BOOL> filled;
  for (const VOKSeamState& seam : AllLibrarySeams()) filled[seam.name] = seam.filled;
  EXPECT_FALSE(filled.at("FileServices().fileWriteText"));
  EXPECT_FALSE(filled.at("ConfigServices().loadBlockFile"));
  EXPECT_TRUE(filled.at("SetClassRegistry"));
  EXPECT_TRUE(filled.at("UpperLayerClasses().infoBlock"));
}

}  // namespace
