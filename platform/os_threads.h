// Threads with a stack size, counting semaphores, sleep, priority class: the Win32 calls on
// Windows, and our own Win32-shaped layer over POSIX elsewhere.
#pragma once
#include <cstddef>
#include <cstdint>

#ifdef _WIN32
// Windows: the real kernel objects, calls and priority classes from the system headers; only
// the shorter forms the game calls are added (platform/win32/os_threads.cpp).
#include <windows.h>
// winuser.h's SendInput constant would stand for the game's INPUT_KEYBOARD (core/game_state.h)
// in every file that includes the system headers before using it.
#undef INPUT_KEYBOARD

using ThreadStart = DWORD (*)(void* arg);

// CreateThread with default security, running at once, its stack reserving stack_bytes.
HANDLE CreateThread(DWORD stack_bytes, ThreadStart fn, void* arg);
// An unnamed semaphore with default security.
HANDLE CreateSemaphore(LONG initial, LONG maximum);
// ReleaseSemaphore without asking for the previous count.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count);
#else

// A thread or semaphore handle. Null when creation failed.
struct OsObject;
using HANDLE = OsObject*;
using DWORD = uint32_t;
using LONG = int32_t;
using BOOL = int;

using ThreadStart = DWORD (*)(void* arg);

constexpr DWORD INFINITE = 0xFFFFFFFFu;
constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFFu;

// Starts fn(arg) on a new thread whose stack holds stack_bytes (rounded up to the system minimum).
HANDLE CreateThread(DWORD stack_bytes, ThreadStart fn, void* arg);

// A counting semaphore holding `initial` of at most `maximum` counts.
HANDLE CreateSemaphore(LONG initial, LONG maximum);

// Adds `count` to the semaphore; fails (returns 0, count unchanged) when that would pass the maximum.
BOOL ReleaseSemaphore(HANDLE semaphore, LONG count);

// Semaphore: takes one count, waiting up to `ms` (INFINITE: no limit).
// Thread: waits until it has ended, up to `ms` likewise. Returns WAIT_OBJECT_0, WAIT_TIMEOUT
// or WAIT_FAILED.
DWORD WaitForSingleObject(HANDLE object, DWORD ms);

// Frees the handle; a thread handle must have been waited for first.
BOOL CloseHandle(HANDLE object);

void Sleep(DWORD ms);

// Sleeps while the 32-bit word at address still equals *compare, at most ms (INFINITE: no
// limit); a WakeByAddressAll on the word ends the wait early. Returns 1 when woken or changed,
// 0 on time-out. Only size 4 is supported. This is a wait, not a lock: nothing is held.
BOOL WaitOnAddress(volatile void* address, const void* compare, size_t size, DWORD ms);
void WakeByAddressAll(void* address);

// Process priority classes. REALTIME asks for the highest priority the user may set
// (a lower nice value within RLIMIT_NICE), never a real-time scheduling class, so a busy
// game cannot starve the machine; when nothing is permitted it carries on silently.
enum PriorityClass : DWORD { NORMAL_PRIORITY_CLASS = 0x20, REALTIME_PRIORITY_CLASS = 0x100 };
HANDLE GetCurrentProcess();
BOOL SetPriorityClass(HANDLE process, DWORD priority_class);
#endif
