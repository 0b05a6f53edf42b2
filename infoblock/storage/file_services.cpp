#include "infoblock/file_services.h"

namespace {
VOKFileServices g_fileServices;
}  // namespace

VOKFileServices& FileServices() { return g_fileServices; }
