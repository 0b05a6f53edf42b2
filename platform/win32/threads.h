// Thread identity and the Win32 thread priority levels.
#pragma once

#include "platform/win32/types.h"

// Thread priorities as the system passes them to a thread start.
constexpr int THREAD_PRIORITY_IDLE = -15;
constexpr int THREAD_PRIORITY_LOWEST = -2;
constexpr int THREAD_PRIORITY_BELOW_NORMAL = -1;
constexpr int THREAD_PRIORITY_NORMAL = 0;
constexpr int THREAD_PRIORITY_ABOVE_NORMAL = 1;
constexpr int THREAD_PRIORITY_HIGHEST = 2;
constexpr int THREAD_PRIORITY_TIME_CRITICAL = 15;

// Exit code of a thread that has not ended yet.
constexpr DWORD STILL_ACTIVE = 259;

// The calling thread's ID: the kernel thread ID, unique among the running
// threads of the machine and never 0.
DWORD GetCurrentThreadId();

namespace platform {

// The nice value that stands for a Win32 thread priority: idle is the lowest
// scheduling priority (19), time-critical the highest (-20).
int NiceValueForThreadPriority(int priority);

// Gives the thread with the kernel ID thread_id the nice value for priority.
// FALSE with the last error set when the system refuses (raising a priority
// needs a privilege); the thread keeps its old priority then.
BOOL ApplyThreadPriority(DWORD thread_id, int priority);

}  // namespace platform
