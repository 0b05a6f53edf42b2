// The file-services seam of the info-block library: the file layer's classes,
// text writes and file display, filled by the system library at start-up and
// empty until then.
#include "infoblock/file_services.h"

namespace {
VOKFileServices g_fileServices;
}  // namespace

VOKFileServices& FileServices() { return g_fileServices; }
