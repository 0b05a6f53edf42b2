// After the service program's start-up (every library's record list bound in
// the class registry, the service library's Init call, the application object
// made the process's) no seam of any library is empty, except those only a
// layer not built yet can fill, each named below with the layer that fills it.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "apps/program.h"
#include "config/classes.h"
#include "dialog/classes.h"
#include "dialog/seams.h"
#include "directory/classes.h"
#include "directory/seams.h"
#include "core/seams.h"
#include "engine/classes.h"
#include "engine/seams.h"
#include "service/app.h"
#include "service/classes.h"
#include "service/seams.h"
#include "infoblock/classes.h"
#include "infoblock/seams.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/seams.h"

namespace {

// The seams that stay empty until a layer not built yet fills them, with
// that layer.
const std::map<std::string, std::string>& ExpectedGaps() {
  static const std::map<std::string, std::string> gaps = {};
  return gaps;
}

// Every library's seams, in layer order.
VOKSeamList AllSeams() {
  VOKSeamList seams;
  VOKListCoreSeams(seams);
  VOKListInfoBlockSeams(seams);
  VOKListSystemSeams(seams);
  VOKListEngineSeams(seams);
  VOKListServiceSeams(seams);
  VOKListDirectorySeams(seams);
  VOKListDialogSeams(seams);
  return seams;
}

// The service program's start-up as far as the seams go: the classes bound,
// the libraries started and the application object made the process's.
class SeamsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The service program's start-up, then the dialog library, which the
    // service programs do not link but whose seams are checked here too.
    VOKStartProgramLibraries();
    std::vector<VOKClassRecordList> libraries(VOKProgramClassLibraries().begin(), VOKProgramClassLibraries().end());
    libraries.push_back(&DialogClassRecords);
    RegisterAllClasses(libraries);
    InitDialogLibrary();
    m_app.Install();
  }
  void TearDown() override { m_app.EndApplication(); }

  CVOKApp m_app;
};

TEST_F(SeamsTest, AfterTheStartUpNoSeamIsEmptyButTheNamedGaps) {
  const VOKSeamList seams = AllSeams();
  std::map<std::string, BOOL> seen;
  for (const VOKSeamState& seam : seams) {
    EXPECT_TRUE(seen.emplace(seam.name, seam.filled).second) << seam.name << " is listed twice";
    const auto gap = ExpectedGaps().find(seam.name);
    if (gap == ExpectedGaps().end()) {
      EXPECT_TRUE(seam.filled) << seam.name << " is empty after the start-up: an Init call does not fill it";
    } else {
      // A gap that is filled now leaves this list.
      EXPECT_FALSE(seam.filled) << seam.name << " is filled now; remove it from the gaps (" << gap->second << ")";
    }
  }
  for (const auto& [name, layer] : ExpectedGaps()) {
    EXPECT_TRUE(seen.count(name) == 1) << name << " is no seam of any inventory (" << layer << ")";
  }
}

// A seam that a start-up left empty shows in the inventory by name.
TEST_F(SeamsTest, AnEmptySeamIsNamed) {
  CVOKScopedSeam<VOKFileServices> files(FileServices(), VOKFileServices());
  CVOKScopedSeam<VOKConfigServices> config(ConfigServices(), VOKConfigServices());
  std::map<std::string, BOOL> filled;
  for (const VOKSeamState& seam : AllSeams()) filled[seam.name] = seam.filled;
  EXPECT_FALSE(filled.at("FileServices().fileWriteText"));
  EXPECT_FALSE(filled.at("ConfigServices().loadBlockFile"));
  EXPECT_TRUE(filled.at("SetClassRegistry"));
  EXPECT_TRUE(filled.at("UpperLayerClasses().infoBlock"));
}

}  // namespace
