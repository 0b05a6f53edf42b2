// Directory names that need an info block: expanding a configured DN
// template, and the directory paths of an object (by GUID, DN or SID).
#pragma once

#include "core/binary/binary.h"
#include "core/binary/guid.h"
#include "core/strings/string.h"
#include "infoblock/block/infoblock.h"

// TRUE when the DN holds a placeholder: a "<%" that is not escaped (a DN the
// directory gives writes "<" as "\<", so it never holds one).
BOOL ADDNHasPlaceholder(const CString& dn);
// Expands the placeholders of a configured DN with the block as context. A
// placeholder that names a DN value inserts that DN; any other inserted value
// is escaped as one attribute value, so it can never add a component. Text
// outside the placeholders stays as written. FALSE with the errors on the
// block.
BOOL ADExpandDNTemplate(CVOKInfoBlock& context, const CString& dn, CString& out);
// "LDAP://<GUID=...>" with the GUID's registry form without braces.
CString ADPathFromGUID(const CVOKGUID& guid);
// "LDAP://" and the DN normalised for a path.
CString ADPathFromDN(const CString& dn);
// "LDAP://<SID=...>" with the SID's bytes in upper-case hexadecimal; empty for
// an empty SID.
CString ADPathFromSID(const CVOKBinary& sid);
