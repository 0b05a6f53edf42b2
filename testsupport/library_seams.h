// Every seam of the libraries the programs link, in layer order.
#pragma once

#include "config/seams.h"
#include "core/seams.h"
#include "directory/seams.h"
#include "engine/seams.h"
#include "infoblock/seams.h"
#include "service/seams.h"
#include "system/seams.h"

inline VOKSeamList AllLibrarySeams() {
  VOKSeamList seams;
  VOKListCoreSeams(seams);
  VOKListInfoBlockSeams(seams);
  VOKListConfigSeams(seams);
  VOKListSystemSeams(seams);
  VOKListEngineSeams(seams);
  VOKListServiceSeams(seams);
  VOKListDirectorySeams(seams);
  return seams;
}
