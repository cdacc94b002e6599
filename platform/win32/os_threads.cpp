// The shorter Win32 thread and semaphore calls the game makes, over the real ones.
#include "platform/os_threads.h"

HANDLE CreateThread(DWORD stack_bytes, ThreadStart fn, void* arg) {
  // The size is the whole stack, as the POSIX layer's is, not only its first commit.
  return CreateThread(nullptr, stack_bytes, reinterpret_cast<LPTHREAD_START_ROUTINE>(fn), arg,
                      STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
}

HANDLE CreateSemaphore(LONG initial, LONG maximum) {
  return CreateSemaphore(nullptr, initial, maximum, nullptr);
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG count) { return ReleaseSemaphore(semaphore, count, nullptr); }
