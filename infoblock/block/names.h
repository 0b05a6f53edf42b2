// The one comparison of names in the info-block model.
//
// Names of data items, sub-blocks, reserved objects and values compare first
// exactly, then ignoring the case of ASCII letters. Every search by name in
// this library goes through VOKIsSameName.
#pragma once

#include "platform/afx/cstring.h"
#include "platform/win32/types.h"

// TRUE when the two names are equal exactly or ignoring case.
BOOL VOKIsSameName(const CString& a, const CString& b);
// The same with a name given as a literal (no text object is made).
BOOL VOKIsSameName(const CString& a, const char16_t* b);

class CObject;

// TRUE for an associated-objects list (the list keeps records, not a tree of
// its own).
BOOL VOKIsAssociatedList(const CObject* object);

// TRUE for the lookup layer's sub-block list, which keeps sub-blocks of any
// class side by side; its class comes through the core's seam.
BOOL VOKIsLookupSubBlocks(const CObject* object);

struct CRuntimeClass;

// TRUE for a block of the rule side: a condition, an action or an
// exception (infoblock/rules/block_rules.cpp).
BOOL VOKIsRuleBlock(const CObject* object);
// TRUE for the condition class and the classes derived from it
// (infoblock/rules/block_rules.cpp).
BOOL VOKIsConditionClass(const CRuntimeClass* runtimeClass);
