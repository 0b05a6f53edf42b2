#include "core/classes.h"

#include <iterator>

#include "core/object.h"
#include "core/scoped_value.h"
#include "core/strings/resource.h"
#include "core/strings/string.h"
#include "core/time/time.h"
#include "core/values.h"

namespace {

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
};

}  // namespace

const CRuntimeClass* const* CoreClassRecords(size_t* count) {
  if (count != nullptr) *count = std::size(kCoreClasses);
  return kCoreClasses;
}
