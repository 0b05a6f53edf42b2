// Clang's thread-safety attributes, by short names: what a lock is (a
// capability), which data it guards and which functions need it held or not
// held. Clang checks them with -Wthread-safety; under other compilers they
// are empty.
#pragma once

#if defined(__clang__)
#define VOK_THREAD_ATTRIBUTE(x) __attribute__((x))
#else
#define VOK_THREAD_ATTRIBUTE(x)
#endif

// The type is a lock.
#define VOK_CAPABILITY(x) VOK_THREAD_ATTRIBUTE(capability(x))
// The type holds a lock for its lifetime (a scoped guard).
#define VOK_SCOPED_CAPABILITY VOK_THREAD_ATTRIBUTE(scoped_lockable)
// The data is read and written only with the lock held.
#define VOK_GUARDED_BY(x) VOK_THREAD_ATTRIBUTE(guarded_by(x))
// What the pointer points to is read and written only with the lock held.
#define VOK_PT_GUARDED_BY(x) VOK_THREAD_ATTRIBUTE(pt_guarded_by(x))
// The caller holds the lock.
#define VOK_REQUIRES(...) VOK_THREAD_ATTRIBUTE(requires_capability(__VA_ARGS__))
// The caller does not hold the lock (the function takes it).
#define VOK_EXCLUDES(...) VOK_THREAD_ATTRIBUTE(locks_excluded(__VA_ARGS__))
// The function takes the lock and returns with it held.
#define VOK_ACQUIRE(...) VOK_THREAD_ATTRIBUTE(acquire_capability(__VA_ARGS__))
// The function gives the lock back.
#define VOK_RELEASE(...) VOK_THREAD_ATTRIBUTE(release_capability(__VA_ARGS__))
// The function takes the lock when it answers the value given.
#define VOK_TRY_ACQUIRE(...) VOK_THREAD_ATTRIBUTE(try_acquire_capability(__VA_ARGS__))
// The function answers the lock itself.
#define VOK_RETURN_CAPABILITY(x) VOK_THREAD_ATTRIBUTE(lock_returned(x))
// The function is not checked (its locking is beyond what the analysis follows).
#define VOK_NO_THREAD_SAFETY_ANALYSIS VOK_THREAD_ATTRIBUTE(no_thread_safety_analysis)
