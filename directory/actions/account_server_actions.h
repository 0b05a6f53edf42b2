// The name of the current server and the attributes a schema class allows.
// (The current account's name and SID actions live with the account blocks,
// system/access/account_current_actions.h; the root's initialise actions
// with the root, directory/objects/ad_root.h.)
#pragma once

#include "directory/objects/ad_object.h"
#include "directory/objects/ad_root.h"
#include "infoblock/rules/action.h"

// Fills an empty "displayName" of the current server with the computer name.
class CZAVOKADServerCurrentNameGet : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADServerCurrentNameGet)

 public:
  static constexpr DWORD kClassID = 11000199;
  explicit CZAVOKADServerCurrentNameGet(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};

// Fills the schema class's "PropsAllowedAttributes" with the attributes an
// object of the class may hold: the class's must and may attributes
// ("mustContain", "systemMustContain", "mayContain", "systemMayContain") and
// those of each of its superclasses ("subClassOf", up to "top"), each once.
// A list of two or more attributes is taken as filled. No attribute at all
// fails with 16000128 and leaves the list as it was.
class CZAVOKADSchemaClassAttributesAllowedRead : public CVOKAction {
  DECLARE_DYNCREATE(CZAVOKADSchemaClassAttributesAllowedRead)

 public:
  static constexpr DWORD kClassID = 11000289;
  // Superclass chains longer than this are taken as a loop in the schema.
  static constexpr int kMaxClassDepth = 64;
  explicit CZAVOKADSchemaClassAttributesAllowedRead(DWORD classId = kClassID);
  BOOL Execute(CVOKObject* object) override;
};
