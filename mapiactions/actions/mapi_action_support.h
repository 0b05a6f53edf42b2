// What the mail actions share: taking a source-and-destination input apart
// by class, the repeat of a call with 8-bit text when the library refuses
// wide text, 8-bit forms of names, and storing an interface the library
// returned into a holder.
#pragma once

#include <string>

#include "core/strings/string.h"
#include "infoblock/rules/action.h"
#include "infoblock/rules/input.h"
#include "mapi/holders/mapi_holders.h"

// The source and destination of a pair input, each of its class; FALSE with
// 16000115 on the action when the input is no pair or a side is missing or of
// another class.
template <class Source, class Destination>
BOOL MapiTakePair(CVOKAction& action, CVOKObject* input, Source*& source, Destination*& destination) {
  source = nullptr;
  destination = nullptr;
  auto* pair = DYNAMIC_DOWNCAST(CZIBVOKSourceAndDestination, input);
  if (pair == nullptr) return action.ErrorFail();
  source = DYNAMIC_DOWNCAST(Source, pair->GetSource());
  destination = DYNAMIC_DOWNCAST(Destination, pair->GetDestination());
  if (source == nullptr || destination == nullptr) return action.ErrorFail();
  return TRUE;
}

// MAPI_E_BAD_CHARWIDTH or MAPI_E_UNKNOWN_FLAGS: the call is repeated with
// 8-bit text and without the wide-text flag.
BOOL IsMapiWideTextRefused(HRESULT result);

// The text in the code page (0: the system's ANSI page); FALSE when it cannot
// be converted.
BOOL MapiNarrowText(const CString& text, UINT codePage, std::string& out);

// Stores the interface the library returned into the holder (its reference
// is consumed); FALSE with 16000128 on the action when the holder stays
// empty.
BOOL MapiStoreInterface(CVOKAction& action, CVOKPtrIUnknown& holder, IUnknown* returned);

class CZZVOKInfoBlockDisplaySettings;

// The class of the objects that the nearest policy above the block processes;
// null without a policy or without that class.
const CRuntimeClass* MapiPolicyObjectClass(CVOKInfoBlock& block);

// Opens the block's editor window chosen by the objects of its nearest
// policy: archive files, public folders, else mailboxes. Without a policy or
// its object class: 16000115 on the block.
BOOL MapiDisplayByPolicy(CVOKInfoBlock& block, CZZVOKInfoBlockDisplaySettings* settings, DWORD archiveWindow,
                         DWORD publicFolderWindow, DWORD mailboxWindow);
