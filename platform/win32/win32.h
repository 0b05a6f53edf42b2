// The Win32 base: types, error codes and last error, clock and sleep, handles.
#pragma once

#include "platform/win32/types.h"
#include "platform/win32/errors.h"
#include "platform/win32/clock.h"
#include "platform/win32/handles.h"
