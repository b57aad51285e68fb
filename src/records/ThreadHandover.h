#pragma once
// Happens-before edges at a handover between threads that ThreadSanitizer cannot see by itself:
// where work passes through a lock inside an uninstrumented library (Qt's thread pool and event
// queues), the sanitizer sees our writes on one thread and our reads on the other with nothing
// ordering them. OSTREL_HANDOVER_RELEASE(p) on the giving thread, after its last write of what it
// hands over and before the handover, and OSTREL_HANDOVER_ACQUIRE(p) on the taking thread, before
// its first read, tell it that the real synchronisation lies between them. Both name the same
// address p. They compile to nothing outside a ThreadSanitizer build.

#if defined(__SANITIZE_THREAD__)
#define OSTREL_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define OSTREL_THREAD_SANITIZER 1
#endif
#endif

#if defined(OSTREL_THREAD_SANITIZER)
extern "C" {
void __tsan_acquire(void* addr);
void __tsan_release(void* addr);
}
#define OSTREL_HANDOVER_RELEASE(p) __tsan_release(const_cast<void*>(static_cast<const volatile void*>(p)))
#define OSTREL_HANDOVER_ACQUIRE(p) __tsan_acquire(const_cast<void*>(static_cast<const volatile void*>(p)))
#else
#define OSTREL_HANDOVER_RELEASE(p) static_cast<void>(p)
#define OSTREL_HANDOVER_ACQUIRE(p) static_cast<void>(p)
#endif
