// After the full start-up (every library's record list bound in the class
// registry, every library's Init call) no seam of any library is empty,
// except those only a layer not built yet can fill, each named below with
// the layer that fills it. This program links every library; the service
// programs' own start-up test takes this over.
#include <gtest/gtest.h>

#include <iterator>
#include <map>
#include <string>

#include "config/classes.h"
#include "core/seams.h"
#include "engine/classes.h"
#include "engine/seams.h"
#include "infoblock/classes.h"
#include "infoblock/seams.h"
#include "registry/binding.h"
#include "system/classes.h"
#include "system/seams.h"

namespace {

// The seams that stay empty until a layer not built yet fills them, with
// that layer.
const std::map<std::string, std::string>& ExpectedGaps() {
  static const std::map<std::string, std::string> gaps = {
      {"SetApplication", "the service layer (the service's application object)"},
      {"InfoBlockHooks().libraryStubMessage", "the service layer (the application-wide library stubs)"},
      {"LookupEnvironment().application", "the service layer (the service host's application block)"},
      {"LookupEnvironment().appWideObject", "the service layer (the application-wide objects)"},
      {"SystemHooks().resourceFilePath", "the service layer (the application's resource files)"},
      {"WindowServices().isWindow", "the window layer (dialog/, windows/)"},
      {"WindowServices().setNoWrite", "the window layer (dialog/, windows/)"},
      {"WindowServices().getInfoBlock", "the window layer (dialog/, windows/)"},
      {"WindowServices().isLookupSet", "the window layer (dialog/, windows/)"},
      {"WindowServices().setTitleTextID", "the window layer (dialog/, windows/)"},
      {"WindowServices().showWindowDialog", "the window layer (dialog/, windows/)"},
      {"WindowServices().topLevelDialog", "the window layer (dialog/, windows/)"},
      {"AssignmentObjectKinds().collectObjects", "the mail layers (mapi/, mapiactions/)"},
      {"AssignmentObjectKinds().recordClassOf", "the mail layers (mapi/, mapiactions/)"},
      {"MailObjectServices().selectionRecordClass", "the mail layers (mapi/, mapiactions/)"},
  };
  return gaps;
}

// Every library's seams, in layer order.
VOKSeamList AllSeams() {
  VOKSeamList seams;
  VOKListCoreSeams(seams);
  VOKListInfoBlockSeams(seams);
  VOKListSystemSeams(seams);
  VOKListEngineSeams(seams);
  return seams;
}

// The program's start-up as far as the built libraries go.
void StartUp() {
  static constexpr VOKClassRecordList kLibraries[] = {&InfoBlockClassRecords, &ConfigClassRecords, &SystemClassRecords,
                                                      &EngineClassRecords};
  RegisterAllClasses(kLibraries);
  InitEngineLibrary();
}

TEST(SeamsTest, AfterTheStartUpNoSeamIsEmptyButTheNamedGaps) {
  StartUp();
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
TEST(SeamsTest, AnEmptySeamIsNamed) {
  StartUp();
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
