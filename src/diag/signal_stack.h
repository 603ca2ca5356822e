// A stack of its own for the crash handler on each engine thread.
//
// The crash signals are taken on an alternate stack, so that a thread whose own stack ran
// out can still write its dump. The kernel keeps one alternate stack per thread: every
// thread the engine starts (the sound thread, the render worker, helper threads) holds a
// ThreadSignalStack for as long as it runs, and the main thread gets one when the crash
// handler is installed. It also notes where the thread's own stack lies, so that the handler
// reads a dump's stack words within that stack only.
#pragma once

#include <cstddef>
#include <cstdint>

namespace quib {

class ThreadSignalStack {
 public:
  // Gives the calling thread an alternate signal stack, unless it already has one large
  // enough, and notes the thread's stack. A smaller one (a sanitizer's) is replaced while
  // this one lives and put back afterwards.
  ThreadSignalStack();
  // Takes the alternate stack back and frees it; must run on the same thread.
  ~ThreadSignalStack();
  ThreadSignalStack(const ThreadSignalStack&) = delete;
  ThreadSignalStack& operator=(const ThreadSignalStack&) = delete;

  // Size of each alternate stack (without its guard page).
  static size_t stackSize();

 private:
  void* mapping_ = nullptr;  // guard page, then the stack; null when not ours
  size_t mapping_size_ = 0;
  int slot_ = -1;            // in the table of noted thread stacks
  // The alternate stack the thread had before, put back by the destructor.
  bool had_previous_ = false;
  void* previous_sp_ = nullptr;
  size_t previous_size_ = 0;
};

// The calling thread's own stack [low, high) as its ThreadSignalStack noted it; false for a
// thread without one. Async-signal-safe: the crash handler calls it.
bool FindThreadStack(uintptr_t* low, uintptr_t* high);

}  // namespace quib
