#include "system/seams.h"

VOKSystemHooks& SystemHooks() {
  static VOKSystemHooks hooks;
  return hooks;
}

void VOKListSystemSeams(VOKSeamList& out) {
  VOKAddSeam(out, "SystemHooks().resourceFilePath", SystemHooks().resourceFilePath);
}
