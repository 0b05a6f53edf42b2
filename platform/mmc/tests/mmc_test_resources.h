// The resources compiled from mmc_test_pages.rc.
#pragma once

#include "platform/ui/resources.h"

HMODULE MmcTestResources();

namespace mmc_test {

constexpr WORD kRowPage = 700;
constexpr int kNameEdit = 1001;

}  // namespace mmc_test
