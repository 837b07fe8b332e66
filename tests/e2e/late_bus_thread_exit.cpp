// Preloaded into vornic-demo by test_exit.py: makes Qt's D-Bus thread end late, every time.
//
// At exit the D-Bus connection manager stops its thread and waits for it, but the wait ends
// when the thread has finished its run, before the thread's own key destructors free its
// Qt thread data. If QtCore deletes that key first (as it does at exit), the data is never
// freed. On a quiet machine that is rare; here the thread is held in a key destructor of
// ours, which runs before Qt's, until the key is gone.
#include <dlfcn.h>
#include <pthread.h>
#include <stdarg.h>
#include <string.h>
#include <sys/prctl.h>
#include <time.h>

namespace {

pthread_key_t hold_key;
pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t key_deleted_cond = PTHREAD_COND_INITIALIZER;
bool key_deleted = false;

timespec InSeconds(int seconds) {
  timespec at{};
  clock_gettime(CLOCK_REALTIME, &at);
  at.tv_sec += seconds;
  return at;
}

void HoldUntilKeyDeleted(void*) {
  pthread_mutex_lock(&mutex);
  const timespec deadline = InSeconds(5);
  while (!key_deleted) {
    if (pthread_cond_timedwait(&key_deleted_cond, &mutex, &deadline) != 0)
      break;
  }
  pthread_mutex_unlock(&mutex);
}

// Created when the library is loaded, before Qt creates its own key on first use, so its
// destructor runs first on a thread's exit.
__attribute__((constructor)) void CreateHoldKey() {
  pthread_key_create(&hold_key, HoldUntilKeyDeleted);
}

bool CalledFromQtCore(const void* return_address) {
  Dl_info info{};
  return dladdr(return_address, &info) != 0 && info.dli_fname != nullptr &&
         strstr(info.dli_fname, "libQt6Core") != nullptr;
}

}  // namespace

extern "C" int prctl(int option, ...) {
  va_list args;
  va_start(args, option);
  unsigned long values[4];
  for (unsigned long& value : values)
    value = va_arg(args, unsigned long);
  va_end(args);

  using Prctl = int (*)(int, ...);
  static const auto next = reinterpret_cast<Prctl>(dlsym(RTLD_NEXT, "prctl"));
  // Qt names each thread it starts after its class or object name; the D-Bus one starts
  // with "QDBus".
  if (option == PR_SET_NAME && values[0] != 0 &&
      strncmp(reinterpret_cast<const char*>(values[0]), "QDBus", 5) == 0)
    pthread_setspecific(hold_key, &hold_key);
  return next(option, values[0], values[1], values[2], values[3]);
}

extern "C" int pthread_key_delete(pthread_key_t key) {
  using KeyDelete = int (*)(pthread_key_t);
  static const auto next = reinterpret_cast<KeyDelete>(dlsym(RTLD_NEXT, "pthread_key_delete"));
  const int result = next(key);
  // Only the thread-data key QtCore deletes at exit releases the held thread.
  if (!CalledFromQtCore(__builtin_return_address(0)))
    return result;
  pthread_mutex_lock(&mutex);
  key_deleted = true;
  pthread_cond_broadcast(&key_deleted_cond);
  pthread_mutex_unlock(&mutex);
  // Long enough for the released thread to run its remaining destructors and end before
  // the leak check at exit looks at the heap.
  const timespec pause{0, 300 * 1000 * 1000};
  nanosleep(&pause, nullptr);
  return result;
}
