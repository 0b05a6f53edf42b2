// Property values as the mail library hands them out: deep copies into
// MAPIAllocateBuffer chains, comparison for sorting and restrictions, the
// missing-value form, and a byte form for keeping a value in a store.
#pragma once

#include <string>
#include <string_view>

#include "platform/mapi/mapi_types.h"

namespace platform {

// A value that says the property is missing: PT_ERROR with MAPI_E_NOT_FOUND
// under the property's ID.
SPropValue NotFoundValue(ULONG tag);

// Copies `source` into `target`; text, binary and multi-valued contents are
// allocated with MAPIAllocateMore on `chain` (the first block of a chain).
HRESULT CopyPropValue(SPropValue* target, const SPropValue& source, LPVOID chain);
// A new chain holding a copy of the values (null for count 0 is not made: an
// empty array is still one block).
HRESULT CopyPropValues(ULONG count, const SPropValue* source, LPSPropValue* target);
// A new tag array with the tags.
HRESULT NewPropTagArray(ULONG count, const ULONG* tags, LPSPropTagArray* target);

// The value of the tag among the values (the type must match too), or null.
const SPropValue* FindProp(ULONG count, const SPropValue* values, ULONG tag);

// Orders two values of the same type: < 0, 0, > 0. Text compares by code
// unit (folding ASCII case when ignore_case), binary by bytes then length;
// multi-valued values element by element. Values of different types order
// by type.
int ComparePropValues(const SPropValue& a, const SPropValue& b, bool ignore_case = false);

// Whether a row of values meets the restriction (RES_AND, RES_OR, RES_NOT,
// RES_CONTENT, RES_PROPERTY, RES_COMPAREPROPS, RES_BITMASK, RES_SIZE,
// RES_EXIST; a missing property fails every test but RES_NOT of it).
// MAPI_E_TOO_COMPLEX for a kind not handled, a nesting deeper than 64 or a
// null part; *match is then false.
HRESULT MatchRestriction(const SRestriction* restriction, ULONG count, const SPropValue* row, bool* match);

// The bytes a store keeps for a value (little-endian numbers, UTF-8 text,
// counted arrays); MAPI_E_INVALID_TYPE for PT_OBJECT, PT_ERROR and unknown
// types.
HRESULT EncodePropValue(const SPropValue& value, std::string* bytes);
// Reads the bytes back as a value of the tag, contents on `chain`.
// MAPI_E_CORRUPT_DATA when the bytes are not a value of that type.
HRESULT DecodePropValue(ULONG tag, std::string_view bytes, LPVOID chain, SPropValue* value);

}  // namespace platform
