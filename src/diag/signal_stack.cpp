#include "diag/signal_stack.h"

#include <pthread.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

namespace quib {
namespace {

constexpr size_t kMinimumStackSize = 64 * 1024;
constexpr int kMaxNotedThreads = 32;

// Noted thread stacks. A slot is claimed by writing the thread id, filled, then published;
// the handler reads published slots only and never waits.
struct NotedStack {
  std::atomic<pid_t> thread{0};
  std::atomic<bool> published{false};
  uintptr_t low = 0;
  uintptr_t high = 0;
};

NotedStack g_noted[kMaxNotedThreads];

pid_t CurrentThreadId() { return static_cast<pid_t>(::syscall(SYS_gettid)); }

size_t PageSize() {
  long page = ::sysconf(_SC_PAGESIZE);
  return page > 0 ? static_cast<size_t>(page) : 4096;
}

int NoteThreadStack() {
  pthread_attr_t attributes;
  if (::pthread_getattr_np(::pthread_self(), &attributes) != 0) return -1;
  void* address = nullptr;
  size_t size = 0;
  int result = ::pthread_attr_getstack(&attributes, &address, &size);
  ::pthread_attr_destroy(&attributes);
  if (result != 0 || !address || size == 0) return -1;
  const pid_t self = CurrentThreadId();
  for (int i = 0; i < kMaxNotedThreads; ++i) {
    pid_t expected = 0;
    if (!g_noted[i].thread.compare_exchange_strong(expected, self)) continue;
    g_noted[i].low = reinterpret_cast<uintptr_t>(address);
    g_noted[i].high = g_noted[i].low + size;
    g_noted[i].published.store(true, std::memory_order_release);
    return i;
  }
  return -1;  // a full table only costs the dump its stack words
}

void ForgetThreadStack(int slot) {
  if (slot < 0) return;
  g_noted[slot].published.store(false, std::memory_order_release);
  g_noted[slot].thread.store(0, std::memory_order_release);
}

}  // namespace

size_t ThreadSignalStack::stackSize() {
  size_t size = kMinimumStackSize;
#ifdef _SC_SIGSTKSZ
  long wanted = ::sysconf(_SC_SIGSTKSZ);
  if (wanted > 0) size = std::max(size, static_cast<size_t>(wanted) * 4);
#endif
  const size_t page = PageSize();
  return (size + page - 1) / page * page;
}

ThreadSignalStack::ThreadSignalStack() {
  slot_ = NoteThreadStack();
  stack_t current{};
  if (::sigaltstack(nullptr, &current) != 0) return;
  if (!(current.ss_flags & SS_DISABLE) && current.ss_size >= kMinimumStackSize) {
    return;  // the thread has one large enough already; its owner frees it
  }
  const size_t page = PageSize();
  const size_t size = stackSize();
  void* mapping = ::mmap(nullptr, size + page, PROT_READ | PROT_WRITE,
                         MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK, -1, 0);
  if (mapping == MAP_FAILED) return;
  // The lowest page stays inaccessible: a handler that outgrows the stack faults there
  // instead of writing over whatever lies below.
  ::mprotect(mapping, page, PROT_NONE);
  stack_t stack{};
  stack.ss_sp = static_cast<char*>(mapping) + page;
  stack.ss_size = size;
  if (::sigaltstack(&stack, nullptr) != 0) {
    ::munmap(mapping, size + page);
    return;
  }
  // A smaller one (a sanitizer's) is put back when this one goes.
  had_previous_ = !(current.ss_flags & SS_DISABLE);
  if (had_previous_) {
    previous_sp_ = current.ss_sp;
    previous_size_ = current.ss_size;
  }
  mapping_ = mapping;
  mapping_size_ = size + page;
}

ThreadSignalStack::~ThreadSignalStack() {
  ForgetThreadStack(slot_);
  if (!mapping_) return;
  stack_t current{};
  if (::sigaltstack(nullptr, &current) == 0 &&
      current.ss_sp == static_cast<char*>(mapping_) + PageSize()) {
    stack_t restored{};
    if (had_previous_) {
      restored.ss_sp = previous_sp_;
      restored.ss_size = previous_size_;
    } else {
      restored.ss_flags = SS_DISABLE;
    }
    ::sigaltstack(&restored, nullptr);
  }
  ::munmap(mapping_, mapping_size_);
}

bool FindThreadStack(uintptr_t* low, uintptr_t* high) {
  const pid_t self = CurrentThreadId();
  for (NotedStack& noted : g_noted) {
    if (noted.thread.load(std::memory_order_acquire) != self ||
        !noted.published.load(std::memory_order_acquire)) {
      continue;
    }
    *low = noted.low;
    *high = noted.high;
    return true;
  }
  return false;
}

}  // namespace quib
