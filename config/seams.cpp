// The list of the configuration library's seams (the resource files of the
// application's resources, which the service layer fills) for
// VOKListConfigSeams, so that the seams test can check every program fills
// them.
#include "config/seams.h"

VOKSystemHooks& SystemHooks() {
  static VOKSystemHooks hooks;
  return hooks;
}

void VOKListConfigSeams(VOKSeamList& out) {
  VOKAddSeam(out, "SystemHooks().resourceFilePath", SystemHooks().resourceFilePath);
}
