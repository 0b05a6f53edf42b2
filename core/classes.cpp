// The core library's run-time class records, for the class registry's start-up
// binding. The list holds every class of the library once; a class missing from
// it cannot be made by class ID, so a stored value of it does not load.
#include "core/classes.h"

#include <iterator>

#include "core/binary/binary.h"
#include "core/binary/binary_set.h"
#include "core/binary/guid.h"
#include "core/binary/rect.h"
#include "core/binary/variant.h"
#include "core/containers/array.h"
#include "core/containers/array_owned.h"
#include "core/containers/file.h"
#include "core/containers/array_ptr.h"
#include "core/containers/map.h"
#include "core/containers/object_values.h"
#include "core/containers/array_object_values.h"
#include "core/containers/ptr.h"
#include "core/containers/ptr_iunknown.h"
#include "core/object.h"
#include "core/scoped_value.h"
#include "core/strings/array_string.h"
#include "core/strings/array_string_ascii.h"
#include "core/strings/ascii.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/strings/unicode_or_ascii.h"
#include "core/strings/utf8.h"
#include "core/time/array_time.h"
#include "core/time/time.h"
#include "core/values.h"

namespace {

// Publishes a fixed table of pointers to class records, which CoreClassRecords hands out with its
// length. The entries are the records that RUNTIME_CLASS yields, not objects of the classes, so
// reading the table creates nothing. Because of constinit the table must be initialised with
// constants; it is therefore complete before any dynamic initialiser runs, and start-up code in
// another source file can read it whatever the order of initialisation. A new class needs its
// header included above and one entry here, while the count follows by itself. No null entry marks
// the end, so the length has to travel with the pointer.
constinit const CRuntimeClass* const kCoreClasses[] = {
    RUNTIME_CLASS(CVOKObject),
    RUNTIME_CLASS(CVOKBase),
    RUNTIME_CLASS(CVOKString),
    RUNTIME_CLASS(CVOKStringLPCTSTR),
    RUNTIME_CLASS(CVOKStringWCHAR),
    RUNTIME_CLASS(CVOKStringDisplayText),
    RUNTIME_CLASS(CVOKStringADDN),
    RUNTIME_CLASS(CVOKStringResource),
    RUNTIME_CLASS(CVOKScopedValue),
    RUNTIME_CLASS(CVOKTime),
    RUNTIME_CLASS(CVOKTimeSpan),
    RUNTIME_CLASS(mNULL),
    RUNTIME_CLASS(mBOOL),
    RUNTIME_CLASS(mBYTE),
    RUNTIME_CLASS(mINT),
    RUNTIME_CLASS(mLONG),
    RUNTIME_CLASS(mUINT),
    RUNTIME_CLASS(mULONG),
    RUNTIME_CLASS(mDWORD),
    RUNTIME_CLASS(mDWORDID),
    RUNTIME_CLASS(mLCID),
    RUNTIME_CLASS(mDWORD64),
    RUNTIME_CLASS(mSIZE),
    RUNTIME_CLASS(mFLOAT),
    RUNTIME_CLASS(mCURRENCY),
    RUNTIME_CLASS(mDOUBLE),
    RUNTIME_CLASS(mVERSION),
    RUNTIME_CLASS(mHRESULT),
    RUNTIME_CLASS(mHANDLE),
    RUNTIME_CLASS(mHANDLEClose),
    RUNTIME_CLASS(mCOLOURREF),
    RUNTIME_CLASS(mLONGPTR),
    RUNTIME_CLASS(mHMODULE),
    RUNTIME_CLASS(mHINTERNET),
    RUNTIME_CLASS(CVOKArray),
    RUNTIME_CLASS(CVOKArrayBYTE),
    RUNTIME_CLASS(CVOKArrayBinary),
    RUNTIME_CLASS(CVOKArrayDWORD),
    RUNTIME_CLASS(CVOKArrayDWORD64),
    RUNTIME_CLASS(CVOKArrayTime),
    RUNTIME_CLASS(CVOKArrayDWORDConfigID),
    RUNTIME_CLASS(CVOKArrayLONG),
    RUNTIME_CLASS(CVOKArrayLPWSTR),
    RUNTIME_CLASS(CVOKArrayLPWSTRDirect),
    RUNTIME_CLASS(CVOKArrayPtrObjectWithValues),
    RUNTIME_CLASS(CVOKArrayObject),
    RUNTIME_CLASS(CVOKArrayObjectWithValues),
    RUNTIME_CLASS(CVOKObjectWithValues),
    RUNTIME_CLASS(CVOKEventLogItem),
    RUNTIME_CLASS(CVOKEventLogItems),
    RUNTIME_CLASS(CZIBVOKUsageDataDay),
    RUNTIME_CLASS(CZIBVOKUsageDataDays),
    RUNTIME_CLASS(CVOKArrayPtr),
    RUNTIME_CLASS(CVOKArrayPtrAutoDeleteObject),
    RUNTIME_CLASS(CVOKArrayPtrObject),
    RUNTIME_CLASS(CVOKArrayPtrInfoBlock),
    RUNTIME_CLASS(CVOKArrayPtrRuntimeClass),
    RUNTIME_CLASS(CVOKArraySBinary),
    RUNTIME_CLASS(CVOKArraySID),
    RUNTIME_CLASS(CVOKArrayString),
    RUNTIME_CLASS(CVOKArrayStringASCII),
    RUNTIME_CLASS(CVOKArrayStringArray),
    RUNTIME_CLASS(CVOKArrayStringResource),
    RUNTIME_CLASS(CVOKArrayStringUnicodeOrASCII),
    RUNTIME_CLASS(CVOKBinary),
    RUNTIME_CLASS(CVOKBinarySet),
    RUNTIME_CLASS(CVOKFile),
    RUNTIME_CLASS(CVOKGUID),
    RUNTIME_CLASS(CVOKGUIDBinarySet),
    RUNTIME_CLASS(CVOKMapDWORDToDWORD),
    RUNTIME_CLASS(CVOKMapDWORDToINT),
    RUNTIME_CLASS(CVOKMapStringResourceToStringResource),
    RUNTIME_CLASS(CVOKMapStringToString),
    RUNTIME_CLASS(CVOKPtr),
    RUNTIME_CLASS(CVOKPtrArrayString),
    RUNTIME_CLASS(CVOKPtrWnd),
    RUNTIME_CLASS(CVOKPtrAutoDeleteObject),
    RUNTIME_CLASS(CVOKPtrIUnknown),
    RUNTIME_CLASS(CVOKPtrObject),
    RUNTIME_CLASS(CVOKPtrPtrAutoDeleteObject),
    RUNTIME_CLASS(CVOKPtrPtrVoid),
    RUNTIME_CLASS(CVOKPtrRuntimeClass),
    RUNTIME_CLASS(CVOKPtrVoid),
    RUNTIME_CLASS(CVOKRect),
    RUNTIME_CLASS(CVOKSID),
    RUNTIME_CLASS(CVOKStringASCII),
    RUNTIME_CLASS(CVOKStringUTF8),
    RUNTIME_CLASS(CVOKStringUnicodeOrASCII),
    RUNTIME_CLASS(CVOKVariant),
};

}  // namespace

// Returns the address of the first entry and writes the number of entries through count. A caller
// that walks the table needs that number and must stop at index count - 1, since nothing in the
// table marks its end; passing null for count is allowed and just skips the write. The size is
// taken here because std::size needs the array type, which is lost once the array decays to the
// returned pointer. The table has static storage, so the pointer stays valid for the whole run and
// must not be freed. Repeated calls give the same address and change nothing, and both const
// levels keep callers from altering the entries.
const CRuntimeClass* const* CoreClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kCoreClasses);
  return kCoreClasses;
}
