// Storing a record with named values into an info block: the step the core's
// CVOKObjectWithValues::StoreInInfoBlock hands to this library.
#pragma once

#include "platform/afx/afx.h"

class CVOKObject;
class CVOKObjectWithValues;

// For each value name of the record, in order: a nested record goes into a
// sub-block (the one of that name, else the only one of the record's block
// class or a class derived from it, else a new one of that class and name at
// the end) and stores itself there; any other value (lists of records
// included) is assigned to the data item of that name, or added as a data
// item owning a copy. FALSE for a block that is not an info block, an empty
// name, a name without a value, or a step that fails; what was stored before
// the failure stays.
BOOL VOKStoreRecordInInfoBlock(const CVOKObjectWithValues& record, CVOKObject* block);
