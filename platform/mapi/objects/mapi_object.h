// What every object of the mail library shares: a live-object count, the
// buffer count of the library's allocations, and a fault-injection table
// that tests fill to make the nth call of a method fail.
//
// An object of the library derives from platform::MapiObject<...> instead
// of platform::ComObject<...>, so that it is counted from construction to
// destruction. A method that can fail asks MapiInjectedFault with its name
// ("IMAPIFolder::CopyMessages") before it changes anything, and answers the
// code it gets when that code is not S_OK.
#pragma once

#include <string>

#include "platform/com/unknown.h"
#include "platform/mapi/mapi_types.h"
#include "platform/win32/types.h"

namespace platform {

// Objects of the library alive now, over every kind.
ULONG MapiLiveObjects();
// First blocks of MAPIAllocateBuffer not yet freed with MAPIFreeBuffer.
ULONG MapiLiveBuffers();

// Counting hooks of MapiObject.
void MapiObjectCreated();
void MapiObjectDestroyed();

// The nth call (1 = the next one) of the method, counted from now, answers
// code instead of doing its work. Several entries may wait on one method.
void SetMapiFault(const char* method, ULONG nth, HRESULT code);
// Empties the table and its call counts.
void ClearMapiFaults();
// S_OK, or the injected code for this call of the method (the entry is then
// used up).
HRESULT MapiInjectedFault(const char* method);

// What GetLastError of the library's objects answers: a MAPIERROR (one
// MAPIAllocateBuffer chain, wide text with MAPI_UNICODE in flags, else 8-bit)
// naming the result code and the component "Mail library".
HRESULT NewMapiError(HRESULT result, ULONG flags, LPMAPIERROR* error);
// What the next error record of this thread for `result` names after the
// code's text (the file that could not be read); it is given once.
void SetMapiFailureDetail(HRESULT result, std::string detail);

template <class First, class... Rest>
class MapiObject : public ComObject<First, Rest...> {
 protected:
  MapiObject() { MapiObjectCreated(); }
  ~MapiObject() override { MapiObjectDestroyed(); }
};

}  // namespace platform
