// POSIX implementation of the Win32-shaped thread, semaphore, sleep and priority layer.
#include "platform/os_threads.h"

#include <cerrno>
#include <climits>
#include <ctime>
#include <dirent.h>
#include <linux/futex.h>
#include <pthread.h>
#include <sys/syscall.h>
#include <sys/resource.h>
#include <cstdlib>
#include <unistd.h>

// Gives threads and semaphores one heap-allocated handle, whose kind picks the fields in use and
// the path a wait or close takes. A thread is waited for by joining it, a semaphore by sleeping on
// its condition variable until the count is above zero. The create calls hand out these objects
// and CloseHandle deletes them, while the process handle is a static object that CloseHandle
// refuses. Sleep and the word waits go to the kernel without a handle.
struct OsObject {
  enum Kind { THREAD, SEMAPHORE, PROCESS } kind;
  // THREAD
  pthread_t thread{};
  ThreadStart start = nullptr;
  void* arg = nullptr;
  bool joined = false;
  // SEMAPHORE: the count is guarded by the semaphore's own mutex.
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond{};
  LONG count = 0;
  LONG maximum = 0;
};

namespace {

void* thread_trampoline(void* raw) {
  auto* self = static_cast<OsObject*>(raw);
  self->start(self->arg);
  return nullptr;
}

// ms from now on the given clock.
timespec deadline_after(DWORD ms, clockid_t clock = CLOCK_MONOTONIC) {
  timespec ts{};
  clock_gettime(clock, &ts);
  ts.tv_sec += ms / 1000;
  ts.tv_nsec += static_cast<long>(ms % 1000) * 1000000L;
  // Carries into the seconds, as a timespec must stay below 1000000000 ns: 1500 ms after 10.7 s
  // gives 11 s and 1200000000 ns, then 12 s and 200000000 ns.
  if (ts.tv_nsec >= 1000000000L) {
    ts.tv_sec += 1;
    ts.tv_nsec -= 1000000000L;
  }
  return ts;
}

DWORD wait_semaphore(OsObject* s, DWORD ms) {
  timespec deadline = deadline_after(ms == INFINITE ? 0 : ms);
  pthread_mutex_lock(&s->mutex);
  // Another waiter may take the count before this one wakes, so it is tested again under the
  // mutex. The deadline is absolute, so repeated wake-ups do not lengthen the wait.
  while (s->count == 0) {
    if (ms == INFINITE) {
      pthread_cond_wait(&s->cond, &s->mutex);
    } else if (pthread_cond_timedwait(&s->cond, &s->mutex, &deadline) == ETIMEDOUT) {
      pthread_mutex_unlock(&s->mutex);
      return WAIT_TIMEOUT;
    }
  }
  s->count -= 1;
  pthread_mutex_unlock(&s->mutex);
  return WAIT_OBJECT_0;
}

// Linux keeps the nice value per thread, so a process-wide class is applied to every task.
void set_process_nice(int nice_value) {
  DIR* tasks = opendir("/proc/self/task");
  if (!tasks) {
    setpriority(PRIO_PROCESS, 0, nice_value);
    return;
  }
  while (dirent* entry = readdir(tasks)) {
    // atoi would turn "." and ".." into 0, which stands for the caller.
    if (entry->d_name[0] == '.') continue;
    setpriority(PRIO_PROCESS, static_cast<id_t>(atoi(entry->d_name)), nice_value);
  }
  closedir(tasks);
}

// The most favourable nice value this user may set: RLIMIT_NICE allows down to 20 - limit.
int lowest_permitted_nice(int wanted, int current) {
  rlimit limit{};
  int lowest = current;
  if (getrlimit(RLIMIT_NICE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY)
    lowest = 20 - static_cast<int>(limit.rlim_cur);
  if (geteuid() == 0) lowest = wanted;
  // A limit of 0 gives 20, worse than now, so current caps it. With a limit of 25, current 0 and
  // wanted -10, the result is -5.
  if (lowest > current) lowest = current;
  return lowest > wanted ? lowest : wanted;
}

constexpr int REALTIME_NICE = -10;
OsObject current_process{OsObject::PROCESS};
int normal_nice = INT_MIN;  // nice value at the first change of class; main thread only

}  // namespace

HANDLE CreateThread(DWORD stack_bytes, ThreadStart fn, void* arg) {
  auto* t = new OsObject{OsObject::THREAD};
  t->start = fn;
  t->arg = arg;
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  size_t stack = stack_bytes < PTHREAD_STACK_MIN ? PTHREAD_STACK_MIN : stack_bytes;
  pthread_attr_setstacksize(&attr, stack);
  int rc = pthread_create(&t->thread, &attr, thread_trampoline, t);
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    delete t;
    return nullptr;
  }
  return t;
}

HANDLE CreateSemaphore(LONG initial, LONG maximum) {
  if (maximum < 1 || initial < 0 || initial > maximum) return nullptr;
  auto* s = new OsObject{OsObject::SEMAPHORE};
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  // Must match the default clock of deadline_after, which wait_semaphore uses for its timed waits.
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  pthread_cond_init(&s->cond, &attr);
  pthread_condattr_destroy(&attr);
  s->count = initial;
  s->maximum = maximum;
  return s;
}

BOOL ReleaseSemaphore(HANDLE s, LONG count) {
  if (!s || s->kind != OsObject::SEMAPHORE || count < 1) return 0;
  pthread_mutex_lock(&s->mutex);
  // Subtracts because adding the two counts could overflow; maximum and count are both at least 1
  // here, so the difference cannot.
  bool fits = s->count <= s->maximum - count;
  if (fits) {
    s->count += count;
    // One release can satisfy several waiters, so all are woken and those that find zero sleep
    // again.
    pthread_cond_broadcast(&s->cond);
  }
  pthread_mutex_unlock(&s->mutex);
  return fits ? 1 : 0;
}

DWORD WaitForSingleObject(HANDLE object, DWORD ms) {
  if (!object) return WAIT_FAILED;
  if (object->kind == OsObject::SEMAPHORE) return wait_semaphore(object, ms);
  if (object->kind != OsObject::THREAD) return WAIT_FAILED;
  // An ended thread stays signalled, as a Win32 thread handle does.
  if (object->joined) return WAIT_OBJECT_0;
  int rc = 0;
  if (ms == INFINITE) {
    rc = pthread_join(object->thread, nullptr);
  } else {
    // pthread_timedjoin_np measures its deadline on the real-time clock.
    const timespec deadline = deadline_after(ms, CLOCK_REALTIME);
    rc = pthread_timedjoin_np(object->thread, nullptr, &deadline);
    if (rc == ETIMEDOUT) return WAIT_TIMEOUT;
  }
  if (rc != 0) return WAIT_FAILED;
  // Joining a thread twice is undefined, so later waits and CloseHandle go by this flag.
  object->joined = true;
  return WAIT_OBJECT_0;
}

BOOL CloseHandle(HANDLE object) {
  if (!object || object->kind == OsObject::PROCESS) return 0;
  if (object->kind == OsObject::THREAD && !object->joined) pthread_detach(object->thread);
  if (object->kind == OsObject::SEMAPHORE) {
    pthread_cond_destroy(&object->cond);
    pthread_mutex_destroy(&object->mutex);
  }
  delete object;
  return 1;
}

void Sleep(DWORD ms) {
  timespec ts{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  // nanosleep writes the unslept time back to ts, so after a signal only the remainder is slept.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

BOOL WaitOnAddress(volatile void* address, const void* compare, size_t size, DWORD ms) {
  if (!address || !compare || size != 4) return 0;
  uint32_t expected;
  __builtin_memcpy(&expected, compare, 4);
  timespec limit{static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000L};
  long rc = syscall(SYS_futex, const_cast<void*>(address), FUTEX_WAIT_PRIVATE, expected,
                    ms == INFINITE ? nullptr : &limit, nullptr, 0);
  // A word that already differs gives EAGAIN and a signal gives EINTR; both return 1, so the
  // caller must test the word again.
  return rc == 0 || errno != ETIMEDOUT;
}

void WakeByAddressAll(void* address) {
  if (address) syscall(SYS_futex, address, FUTEX_WAKE_PRIVATE, INT32_MAX, nullptr, nullptr, 0);
}

HANDLE GetCurrentProcess() { return &current_process; }

BOOL SetPriorityClass(HANDLE process, DWORD priority_class) {
  if (process != &current_process) return 0;
  // -1 is a valid nice value, so only errno can tell a failure.
  errno = 0;
  int current = getpriority(PRIO_PROCESS, 0);
  if (errno != 0) return 0;
  // Kept from the first call, so a repeated REALTIME does not subtract 10 again and NORMAL has a
  // value to go back to.
  if (normal_nice == INT_MIN) normal_nice = current;
  int target = normal_nice;
  if (priority_class == REALTIME_PRIORITY_CLASS)
    target = lowest_permitted_nice(normal_nice + REALTIME_NICE, current);
  else if (priority_class != NORMAL_PRIORITY_CLASS)
    return 0;
  if (target < -20) target = -20;
  set_process_nice(target);
  return 1;
}
