// The small PE images of the loader, under the name the tests use.
#pragma once

#include "platform/loader/pe_image.h"

namespace testing_pe = platform::pe_image;
