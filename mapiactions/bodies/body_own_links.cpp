#include "mapiactions/bodies/body_own_links.h"

#include "mapi/bodies/mapi_body.h"

BOOL VOKIsOwnHyperlink(CZIBVOKRTFHyperlink& link, DWORD& entryId) {
  (void)link;
  entryId = 0;
  return FALSE;
}
