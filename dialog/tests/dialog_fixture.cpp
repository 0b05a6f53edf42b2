#include "dialog_fixture.h"

namespace dialog_tests {

IMPLEMENT_DYNCREATE(CCountingBlock, CVOKInfoBlock)

}  // namespace dialog_tests
