// The template, control and bitmap numbers of ui_templates.rc.
#pragma once

#define IDD_UI_LISTS 3001
#define IDD_UI_OUTER 3002
#define IDD_UI_PAGE 3003
#define IDD_UI_WAIT 3004

#define IDC_UI_LIST 3101
#define IDC_UI_TREE 3102
#define IDC_UI_PLACEHOLDER 3103
#define IDC_UI_PAGE_CHECK 3104
#define IDC_UI_RUN 3105

// The application's image strips (kAppSmallImagesBitmapID and
// kAppStateImagesBitmapID): three small images and the four state images.
#define IDB_UI_SMALL_IMAGES 18900
#define IDB_UI_STATE_IMAGES 18901
