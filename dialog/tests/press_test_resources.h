// The template and control numbers of press_templates.rc.
#pragma once

#define IDD_PRESS_LIST 3001
#define IDD_PRESS_ENTRY 3002
#define IDC_PRESS_LIST 3101
#define IDC_PRESS_ADD 3102
#define IDC_PRESS_OPEN 3103
#define IDC_PRESS_COPY 3104
#define IDC_PRESS_SEVERAL 3105
#define IDC_PRESS_NAME 3106
#define IDC_PRESS_TEXT 3107
