#include "diag/crash_handler.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

#include "diag/crash_reporter_arguments.h"
#include "diag/signal_stack.h"

extern char** environ;

namespace quib {
namespace {

constexpr size_t kPathCapacity = PATH_MAX;
constexpr size_t kMaxMappings = 512;
constexpr size_t kMappingPathCapacity = 256;
constexpr size_t kMaxStackAddresses = 256;
// Words of stack looked at above the stack pointer.
constexpr size_t kMaxStackWords = 64 * 1024;

constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
// The "signal" numbers of dumps written outside a signal handler.
constexpr int kFatalReport = 0;
constexpr int kTerminate = -1;

struct Mapping {
  uintptr_t start;
  uintptr_t end;
  uintptr_t offset;
  bool readable;
  bool executable;
  char path[kMappingPathCapacity];
};

// Everything the signal handler reads is prepared here beforehand: it allocates nothing.
struct CrashState {
  bool installed = false;
  bool create_log = false;
  bool send_errors = true;
  char reporter_path[kPathCapacity] = {};
  char product_code[kPathCapacity] = {};
  char log_path[kPathCapacity] = {};
  char dump_path[kPathCapacity] = {};
  Mapping mappings[kMaxMappings] = {};
  size_t mapping_count = 0;
};

CrashState g_crash;
std::atomic<bool> g_filter_armed{true};
std::atomic<bool> g_dump_written{false};
std::atomic<bool> g_reporter_started{false};
std::terminate_handler g_previous_terminate = nullptr;

void CopyBounded(char* target, const std::string& source) {
  if (source.size() >= kPathCapacity) {
    target[0] = '\0';
    return;
  }
  std::memcpy(target, source.c_str(), source.size() + 1);
}

// Reads /proc/self/maps into the fixed table (normal context only).
void ReadModuleMap() {
  FILE* file = std::fopen("/proc/self/maps", "re");
  if (!file) return;
  size_t count = 0;
  char line[kMappingPathCapacity + 128];
  while (count < kMaxMappings && std::fgets(line, sizeof line, file)) {
    unsigned long start = 0, end = 0, offset = 0;
    char perms[8] = {};
    int path_at = 0;
    if (std::sscanf(line, "%lx-%lx %7s %lx %*s %*s %n", &start, &end, perms, &offset,
                    &path_at) < 4) {
      continue;
    }
    Mapping& mapping = g_crash.mappings[count++];
    mapping.start = start;
    mapping.end = end;
    mapping.offset = offset;
    mapping.readable = perms[0] == 'r';
    mapping.executable = perms[2] == 'x';
    const char* path = path_at > 0 ? line + path_at : "";
    size_t length = std::strcspn(path, "\n");
    if (length >= kMappingPathCapacity) length = kMappingPathCapacity - 1;
    std::memcpy(mapping.path, path, length);
    mapping.path[length] = '\0';
  }
  std::fclose(file);
  g_crash.mapping_count = count;
}

const Mapping* FindMapping(uintptr_t address) {
  for (size_t i = 0; i < g_crash.mapping_count; ++i) {
    const Mapping& mapping = g_crash.mappings[i];
    if (address >= mapping.start && address < mapping.end) return &mapping;
  }
  return nullptr;
}

// Buffered output to a descriptor through write() alone.
class DumpWriter {
 public:
  explicit DumpWriter(int fd) : fd_(fd) {}
  ~DumpWriter() { Flush(); }

  void Text(const char* text) {
    while (*text) Char(*text++);
  }
  void Hex(uint64_t value) {
    char digits[19] = "0x";
    for (int i = 0; i < 16; ++i) digits[2 + i] = "0123456789abcdef"[(value >> (60 - 4 * i)) & 15];
    digits[18] = '\0';
    Text(digits);
  }
  void Decimal(long value) {
    char digits[24];
    int at = 23;
    digits[at] = '\0';
    unsigned long magnitude = value < 0 ? 0UL - static_cast<unsigned long>(value)
                                        : static_cast<unsigned long>(value);
    do {
      digits[--at] = static_cast<char>('0' + magnitude % 10);
      magnitude /= 10;
    } while (magnitude > 0);
    if (value < 0) digits[--at] = '-';
    Text(digits + at);
  }
  void Char(char c) {
    if (used_ == sizeof buffer_) Flush();
    buffer_[used_++] = c;
  }
  void Flush() {
    size_t done = 0;
    while (done < used_) {
      ssize_t n = ::write(fd_, buffer_ + done, used_ - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    used_ = 0;
  }

 private:
  int fd_;
  char buffer_[4096];
  size_t used_ = 0;
};

const char* SignalName(int signal_number) {
  switch (signal_number) {
    case kFatalReport: return "FATAL_REPORT";
    case kTerminate: return "TERMINATE";
    case SIGSEGV: return "SIGSEGV";
    case SIGBUS: return "SIGBUS";
    case SIGILL: return "SIGILL";
    case SIGFPE: return "SIGFPE";
    case SIGABRT: return "SIGABRT";
    default: return "SIGNAL";
  }
}

struct MachineState {
  uintptr_t pc = 0;
  uintptr_t sp = 0;
};

MachineState WriteRegisters(DumpWriter& out, const ucontext_t* context) {
  MachineState state;
  out.Text("registers:\n");
#if defined(__x86_64__)
  static constexpr struct {
    const char* name;
    int index;
  } kRegisters[] = {
      {"rip", REG_RIP}, {"rsp", REG_RSP}, {"rbp", REG_RBP}, {"rax", REG_RAX}, {"rbx", REG_RBX},
      {"rcx", REG_RCX}, {"rdx", REG_RDX}, {"rsi", REG_RSI}, {"rdi", REG_RDI}, {"r8", REG_R8},
      {"r9", REG_R9},   {"r10", REG_R10}, {"r11", REG_R11}, {"r12", REG_R12}, {"r13", REG_R13},
      {"r14", REG_R14}, {"r15", REG_R15}, {"eflags", REG_EFL}};
  for (const auto& reg : kRegisters) {
    out.Text(reg.name);
    out.Char(' ');
    out.Hex(static_cast<uint64_t>(context->uc_mcontext.gregs[reg.index]));
    out.Char('\n');
  }
  state.pc = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RIP]);
  state.sp = static_cast<uintptr_t>(context->uc_mcontext.gregs[REG_RSP]);
#elif defined(__aarch64__)
  for (int i = 0; i < 31; ++i) {
    out.Char('x');
    out.Decimal(i);
    out.Char(' ');
    out.Hex(context->uc_mcontext.regs[i]);
    out.Char('\n');
  }
  out.Text("sp ");
  out.Hex(context->uc_mcontext.sp);
  out.Text("\npc ");
  out.Hex(context->uc_mcontext.pc);
  out.Char('\n');
  state.pc = context->uc_mcontext.pc;
  state.sp = context->uc_mcontext.sp;
#else
  (void)context;
  uintptr_t here = reinterpret_cast<uintptr_t>(&state);
  state.sp = here;
#endif
  return state;
}

// The program counter, then every word on the stack that points into executable code: the
// raw material of a backtrace, sorted out by the symbolising command. The stack is read word
// by word whatever lies there, so the address checker stays out of this function.
__attribute__((no_sanitize("address"))) void WriteStack(DumpWriter& out, const MachineState& state) {
  out.Text("stack:\n");
  size_t written = 0;
  if (state.pc != 0) {
    out.Hex(state.pc);
    out.Char('\n');
    ++written;
  }
  // The thread's own stack as its ThreadSignalStack noted it, else the mapping read at start.
  // A stack pointer outside it (a thread whose stack ran out) leaves the words unread.
  uintptr_t low = 0, high = 0;
  if (!FindThreadStack(&low, &high)) {
    const Mapping* stack = FindMapping(state.sp);
    if (!stack || !stack->readable) return;
    low = stack->start;
    high = stack->end;
  }
  if (state.sp < low || state.sp >= high) return;
  const uintptr_t* word = reinterpret_cast<const uintptr_t*>(state.sp & ~(sizeof(uintptr_t) - 1));
  const uintptr_t* end = reinterpret_cast<const uintptr_t*>(high);
  for (size_t i = 0; word < end && i < kMaxStackWords && written < kMaxStackAddresses;
       ++i, ++word) {
    const Mapping* target = FindMapping(*word);
    if (!target || !target->executable) continue;
    out.Hex(*word);
    out.Char('\n');
    ++written;
  }
}

void WriteModules(DumpWriter& out) {
  out.Text("modules:\n");
  for (size_t i = 0; i < g_crash.mapping_count; ++i) {
    const Mapping& mapping = g_crash.mappings[i];
    if (!mapping.executable || mapping.path[0] != '/') continue;
    out.Hex(mapping.start);
    out.Char(' ');
    out.Hex(mapping.end);
    out.Char(' ');
    out.Hex(mapping.offset);
    out.Char(' ');
    out.Text(mapping.path);
    out.Char('\n');
  }
}

// Writes crash.dmp. The old file goes first and the new one is created exclusively, so the
// dump never follows a link planted at its path; it is readable by its owner only.
void WriteDump(int signal_number, uintptr_t fault_address, const ucontext_t* context) {
  if (g_crash.dump_path[0] == '\0') return;
  ::unlink(g_crash.dump_path);
  int fd = ::open(g_crash.dump_path, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return;  // skipped silently: the reporter then gets no dump path
  ::fchmod(fd, 0600);
  {
    DumpWriter out(fd);
    out.Text("quib crash dump 1\nsignal: ");
    out.Decimal(signal_number);
    out.Char(' ');
    out.Text(SignalName(signal_number));
    out.Text("\naddress: ");
    out.Hex(fault_address);
    out.Text("\npid: ");
    out.Decimal(static_cast<long>(::getpid()));
    out.Char('\n');
    MachineState state = WriteRegisters(out, context);
    WriteStack(out, state);
    WriteModules(out);
    out.Text("end\n");
  }
  ::fsync(fd);
  ::close(fd);
  g_dump_written.store(true);
}

// The filter: decides nothing else than whether a dump is written; the handler always runs.
void CrashFilter(int signal_number, uintptr_t fault_address, const ucontext_t* context) {
  if (!g_crash.create_log) return;
  if (!g_filter_armed.exchange(false)) return;
  WriteDump(signal_number, fault_address, context);
}

void LaunchReporter() {
  if (g_reporter_started.exchange(true)) return;
  if (g_crash.reporter_path[0] == '\0' || ::access(g_crash.reporter_path, X_OK) != 0) return;
  const char* argv[5] = {g_crash.reporter_path, nullptr, nullptr, nullptr, nullptr};
  SelectReporterArguments(g_crash.create_log, g_crash.send_errors, g_dump_written.load(),
                          g_crash.product_code, g_crash.log_path, g_crash.dump_path, argv + 1);
  // An argument vector, never a command line: nothing in a path can add a parameter.
  pid_t pid = 0;
  ::posix_spawn(&pid, g_crash.reporter_path, nullptr, nullptr, const_cast<char* const*>(argv),
                environ);
}

void OnCrashSignal(int signal_number, siginfo_t* info, void* context) {
  CrashFilter(signal_number, reinterpret_cast<uintptr_t>(info ? info->si_addr : nullptr),
              static_cast<const ucontext_t*>(context));
  LaunchReporter();
  // The default action follows: the signal is blocked until this handler returns, and a
  // fault that is returned into happens again.
  struct sigaction fallback {};
  fallback.sa_handler = SIG_DFL;
  ::sigemptyset(&fallback.sa_mask);
  ::sigaction(signal_number, &fallback, nullptr);
  ::raise(signal_number);
}

// Dumps the calling thread and starts the reporter, outside a signal handler.
void DumpAndReport(int reason) {
  ucontext_t context;
  ::getcontext(&context);
  CrashFilter(reason, 0, &context);
  LaunchReporter();
}

void OnTerminate() {
  DumpAndReport(kTerminate);
  if (g_previous_terminate) g_previous_terminate();
  std::abort();
}

}  // namespace

void InstallCrashHandler(const std::string& reporter_path) {
  CopyBounded(g_crash.reporter_path, reporter_path);
  ReadModuleMap();
  if (g_crash.installed) return;
  g_crash.installed = true;

  // The main thread's; kept for the life of the process. Other engine threads hold their own.
  static ThreadSignalStack* main_thread_stack = new ThreadSignalStack;
  (void)main_thread_stack;

  struct sigaction action {};
  action.sa_sigaction = OnCrashSignal;
  action.sa_flags = SA_SIGINFO | SA_ONSTACK;
  ::sigemptyset(&action.sa_mask);
  for (int signal_number : kCrashSignals) ::sigaction(signal_number, &action, nullptr);
  g_previous_terminate = std::set_terminate(OnTerminate);
}

void SetCrashSettings(const CrashSettings& settings) {
  g_crash.create_log = settings.create_log;
  g_crash.send_errors = settings.send_errors;
  CopyBounded(g_crash.product_code, settings.product_code);
  CopyBounded(g_crash.log_path, settings.log_path);
  CopyBounded(g_crash.dump_path, settings.dump_path);
  ReadModuleMap();
}

void HandleFatalReport() { DumpAndReport(kFatalReport); }

std::string CrashReporterPathBesideExecutable() {
  char path[kPathCapacity];
  ssize_t length = ::readlink("/proc/self/exe", path, sizeof path - 1);
  if (length <= 0) return std::string();
  std::string executable(path, static_cast<size_t>(length));
  size_t slash = executable.rfind('/');
  if (slash == std::string::npos) return std::string();
  return executable.substr(0, slash + 1) + kCrashReporterName;
}

}  // namespace quib
