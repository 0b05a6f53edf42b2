// What the directory conditions share: reading a DN and comparing DNs
// (ad_condition_helpers.cpp).
#pragma once

#include <initializer_list>

#include "directory/objects/ad_object.h"
#include "engine/condition_types.h"

// The object's "LDAP=distinguishedName"; a failed read fails the reporter
// with the object's errors, an empty DN with 16000128.
BOOL ADConditionReadDN(CVOKErrors& reporter, CZIBVOKADObject& object, CString& dn);
// Two DNs are the same: equal exactly or ignoring case.
BOOL ADConditionSameDN(const CString& a, const CString& b);
// The DN is the ancestor's or lies anywhere below it: it ends with the
// ancestor's DN (ignoring case) at a component boundary, so a value that
// holds an escaped ",OU=..." of its own never counts.
BOOL ADConditionDNIsAtOrBelow(const CString& dn, const CString& ancestor);
