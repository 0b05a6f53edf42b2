// A list of mail property blocks, as the framework hands several properties
// to a call that writes them.
#pragma once

#include "infoblock/block/infoblock.h"
#include "system/access/mail_properties.h"

class CZIBVOKMapiProps : public CVOKInfoBlock {
  DECLARE_DYNCREATE(CZIBVOKMapiProps)

 public:
  static constexpr DWORD kClassID = 13000037;
  explicit CZIBVOKMapiProps(DWORD classId = kClassID);

  // The first property whose tag has the property ID of the tag (whatever
  // its type); with create a new property of the declared class with the
  // tag when there is none. Null otherwise.
  CZIBVOKMapiProp* FindByTag(DWORD tag, BOOL create);
  // A new property with the tag holding a copy of the value (the value
  // object is deleted); null when none can be made.
  CZIBVOKMapiProp* AddProp(DWORD tag, CVOKObject* value);
  // A new property made from the block; null unless it is a property.
  CZIBVOKMapiProp* AddPropCopy(const CZIBVOKMapiProp* prop);
  // A new property of the class (the declared class for null); null unless
  // it is a property.
  CZIBVOKMapiProp* CreateProp(const CRuntimeClass* runtimeClass);
  CZIBVOKMapiProp* GetPropAt(INT index) const;
};
