// The shared set-up of the dialog tests: the class registry bound as a program
// binds it, the dialog library started, and a block whose configuration reads
// and writes are counted instead of touching files.
#include "dialog_fixture.h"

namespace dialog_tests {

IMPLEMENT_DYNCREATE(CCountingBlock, CVOKInfoBlock)

}  // namespace dialog_tests
