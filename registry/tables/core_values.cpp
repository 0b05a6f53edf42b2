// Registrations of the core library values classes, in registration order:
// class ID, class, persisted name or none, linked class or none.
#include "registry/tables/tables_internal.h"

namespace {

constexpr VOKClassRegistration kRows[] = {
    {13000318, "CVOKString", u"String", nullptr},
    {99, "CVOKSID", u"SID", nullptr},
    {99, "CVOKRect", u"Rectangle", nullptr},
    {99, "CVOKTime", u"Time", nullptr},
    {99, "CVOKTimeSpan", u"TimeSpan", nullptr},
    {99, "mBOOL", u"Boolean", nullptr},
    {99, "mINT", u"INT", nullptr},
    {13000317, "mDWORD", u"DWORD", nullptr},
    {99, "mDWORDID", u"DWORDConfigID", nullptr},
    {99, "mBYTE", u"Byte", nullptr},
    {99, "mLONG", u"LONG", nullptr},
    {99, "mUINT", u"UINT", nullptr},
    {99, "mULONG", u"ULONG", nullptr},
    {99, "mFLOAT", u"FLOAT", nullptr},
    {99, "mCURRENCY", u"CURRENCY", nullptr},
    {99, "mCOLOURREF", u"Colour", nullptr},
    {99, "mSIZE", u"SizeBytes", nullptr},
    {99, "mVERSION", u"Version", nullptr},
    {13000319, "CVOKBinary", u"Binary", nullptr},
    {13000320, "CVOKGUID", u"GUID", nullptr},
};

}  // namespace

constinit const VOKRegistrationTable kCoreValueRegistrations = {"core library values", kRows, std::size(kRows)};
