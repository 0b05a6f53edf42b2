#include "config/seams.h"

VOKSystemHooks& SystemHooks() {
  static VOKSystemHooks hooks;
  return hooks;
}

void VOKListConfigSeams(VOKSeamList& out) {
  VOKAddSeam(out, "SystemHooks().resourceFilePath", SystemHooks().resourceFilePath);
}
