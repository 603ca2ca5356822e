// Windows: there are no signals. The structured exception filter runs on the faulting
// thread's own stack, so each engine thread reserves room at the end of its stack with
// SetThreadStackGuarantee, enough for the filter to write a minidump after a stack overflow.
#include "diag/signal_stack.h"

#include <windows.h>

namespace quib {
namespace {
constexpr size_t kGuaranteedStackSize = 64 * 1024;
}  // namespace

ThreadSignalStack::ThreadSignalStack() {
  ULONG size = static_cast<ULONG>(kGuaranteedStackSize);
  ::SetThreadStackGuarantee(&size);
}

ThreadSignalStack::~ThreadSignalStack() = default;

size_t ThreadSignalStack::stackSize() { return kGuaranteedStackSize; }

bool FindThreadStack(uintptr_t* low, uintptr_t* high) {
  ULONG_PTR stack_low = 0;
  ULONG_PTR stack_high = 0;
  ::GetCurrentThreadStackLimits(&stack_low, &stack_high);
  if (stack_low == 0 || stack_high <= stack_low) return false;
  *low = static_cast<uintptr_t>(stack_low);
  *high = static_cast<uintptr_t>(stack_high);
  return true;
}

}  // namespace quib
