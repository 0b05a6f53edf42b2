// The template and control numbers of host_templates.rc.
#pragma once

#define IDD_HOST_PLAIN 1000
#define IDD_HOST_NO_OK 1001
#define IDD_HOST_CLASSES 1002
#define IDD_HOST_EXTENDED 1003
#define IDD_HOST_EMPTY 1004
#define IDD_HOST_PAGE 1005
#define IDD_HOST_SHARE 1006
#define IDD_STEP_ONE 2001
#define IDD_STEP_TWO 2002
// The frames that the guide and the tabbed window open around their pages. Tests register their
// scripts under these numbers, not under the pages' own template numbers.
#define IDD_GUIDE_FRAME 18013
#define IDD_TAB_FRAME 18125

#define IDI_HOST_ICON 1201

#define IDC_HOST_EDIT 1101
#define IDC_HOST_CHECK 1102
#define IDC_HOST_CHECK2 1103
#define IDC_HOST_BUTTON 1104
#define IDC_HOST_LABEL 1105
