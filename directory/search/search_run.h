// Running a directory search: each search root is bound through the search
// interface, the filter of the parameters runs over the root's children (or
// its whole subtree), and every row becomes one record of the result list
// (an associated-objects list whose records answer the values "GUID", "DN"
// and "Class" and keep a display name).
//
// The requested columns are read by name on each row, so a row that lacks a
// column another row has loses nothing. A stop request of the running thread
// ends the search with 16000214 and leaves the list as it was before the
// search: a list holds either every row or none of this search's rows.
#pragma once

#include <vector>

#include "directory/adsi/adsi_library.h"
#include "directory/search/search_parms.h"
#include "infoblock/associated/associated.h"
#include "infoblock/rules/action.h"

// The result codes of the search interface.
constexpr HRESULT VOK_S_ADS_NOMORE_ROWS = 0x00005012;
constexpr HRESULT VOK_S_ADS_NOMORE_COLUMNS = 0x00005013;

// Runs the parameters' search under each root into the list; errors on the
// action. A list that already holds records counts as searched (TRUE).
// Needs the directory root ("Application.AppWideObjects.ADRoot").
BOOL ADSearchRun(CVOKAction* action, CZIBVOKADSearchParms* parms, CVOKInfoBlocksAssociated* results);
// The search under one root.
BOOL ADSearchUnder(CVOKAction* action, CZIBVOKADObject* root, CZIBVOKADSearchParms* parms,
                   CVOKInfoBlocksAssociated* results);
// The attributes a search requests: distinguishedName, objectGUID,
// displayName, objectClass, then the extra ones, each name once.
std::vector<CString> ADSearchColumnNames(CZIBVOKADSearchParms* parms);
