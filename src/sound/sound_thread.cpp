// The sound thread, its command queue and the locks around the sound manager.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#include "base/engine_config.h"
#include "diag/deferred_error.h"
#include "diag/log.h"
#include "diag/signal_stack.h"
#include "sound/sound.h"
#include "sound/sound_manager.h"

namespace quib {
namespace {

using SteadyClock = std::chrono::steady_clock;

// The thread wakes at least this often.
constexpr double kWakeSeconds = 0.05;
// Longest step a fade advances by in one pass.
constexpr double kMaxStepSeconds = 0.1;
constexpr size_t kScratchBytes = 65536;

struct SoundSystem {
  // A process that ends without StopSoundThread (after a fatal error on the main thread)
  // still stops the thread before its objects go.
  ~SoundSystem() {
    if (!thread.joinable()) return;
    {
      std::lock_guard<std::mutex> guard(queue_lock);
      queue.push_back(SoundCommand{SoundCommandType::kShutdown, {}, false, 0.0f});
    }
    {
      std::lock_guard<std::mutex> guard(sound_lock);
      wake.notify_one();
    }
    thread.join();
  }

  std::mutex sound_lock;  // the manager, its channels and registry
  std::mutex queue_lock;  // the queue only; taken after the sound lock when both are held
  std::condition_variable wake;
  std::deque<SoundCommand> queue;
  std::unique_ptr<SoundManager> manager;
  std::thread thread;
  // Set when the thread gives up on the device, ends on a fatal error or is stopped: audio
  // is off from then on. Before the thread starts, commands wait in the queue (a script's
  // boot may load its sounds before the sound thread exists).
  std::atomic<bool> off{false};
  std::vector<uint8_t> scratch;
  std::function<void(std::string_view)> music_stopped;

  std::mutex failure_lock;
  bool failed = false;
  bool failure_raised = false;
  std::string failure_text;  // empty: reported already (an ErrorException)
};

SoundSystem& System() {
  static SoundSystem system;
  return system;
}

double SecondsBetween(SteadyClock::time_point from, SteadyClock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

bool QueueEmpty(SoundSystem& system) {
  std::lock_guard<std::mutex> guard(system.queue_lock);
  return system.queue.empty();
}

// The loop of the running thread; returns after a shutdown command.
void RunLoop(SoundSystem& system) {
  SteadyClock::time_point last = SteadyClock::now();
  std::unique_lock<std::mutex> lock(system.sound_lock);
  for (;;) {
    SteadyClock::time_point t0 = SteadyClock::now();
    float dt = static_cast<float>(std::min(SecondsBetween(last, t0), kMaxStepSeconds));
    last = t0;

    bool shutdown = false;
    for (;;) {
      SoundCommand command;
      {
        std::lock_guard<std::mutex> guard(system.queue_lock);
        if (system.queue.empty()) break;
        command = std::move(system.queue.front());
        system.queue.pop_front();
      }
      if (command.type == SoundCommandType::kShutdown) shutdown = true;
      system.manager->Execute(command);
    }
    if (!shutdown) system.manager->Update(dt);
    std::vector<SoundWarning> warnings = system.manager->TakeWarnings();
    lock.unlock();

    // Reported outside the lock: a warning may show a message box.
    for (const SoundWarning& warning : warnings) {
      ReportWarning(warning.source_file, warning.line, "%s", warning.text.c_str());
    }
    if (shutdown) return;

    double wait = kWakeSeconds - SecondsBetween(t0, SteadyClock::now());
    lock.lock();
    if (wait > 0.0) {
      system.wake.wait_for(lock, std::chrono::duration<double>(wait),
                           [&system] { return !QueueEmpty(system); });
    }
  }
}

void RecordFailure(SoundSystem& system, std::string text) {
  std::lock_guard<std::mutex> guard(system.failure_lock);
  system.failed = true;
  system.failure_text = std::move(text);
}

void SoundThreadMain() {
  ThreadSignalStack signal_stack;
  SoundSystem& system = System();
  // A fatal error here must not show its box while the sound lock is held: it is thrown
  // with its text, and by the time it arrives below every lock is released.
  DeferFatalErrorsOnThisThread(true);
  try {
    {
      std::lock_guard<std::mutex> guard(system.sound_lock);
      auto manager = std::make_unique<SoundManager>(system.scratch);
      manager->SetMusicStoppedSink(system.music_stopped);
      if (!manager->Open()) {
        system.off = true;
        return;
      }
      system.manager = std::move(manager);
    }
    RunLoop(system);
  } catch (const DeferredErrorException& error) {
    RecordFailure(system, error.text());
  } catch (const ErrorException&) {
    RecordFailure(system, std::string());
  } catch (const std::exception& error) {
    RecordFailure(system, FormatErrorText(__FILE__, __LINE__, error.what()));
  }
  system.off = true;
}

}  // namespace

void SetMusicStoppedSink(std::function<void(std::string_view name)> sink) {
  System().music_stopped = std::move(sink);
}

void StartSoundThread() {
  SoundSystem& system = System();
  if (system.thread.joinable()) return;
  {
    std::lock_guard<std::mutex> guard(system.failure_lock);
    system.failed = false;
    system.failure_raised = false;
    system.failure_text.clear();
  }
  system.scratch.assign(kScratchBytes, 0);
  system.off = false;
  try {
    system.thread = std::thread(SoundThreadMain);
  } catch (const std::system_error&) {
    system.off = true;
    QUIB_ERROR("Couldn't start sound thread");
  }
}

void StopSoundThread() {
  SoundSystem& system = System();
  if (!system.thread.joinable()) return;
  PostSoundCommand(SoundCommand{SoundCommandType::kShutdown, {}, false, 0.0f});
  system.thread.join();
  system.off = true;
  {
    std::lock_guard<std::mutex> guard(system.sound_lock);
    system.manager.reset();
  }
  {
    std::lock_guard<std::mutex> guard(system.queue_lock);
    system.queue.clear();
  }
  system.scratch.clear();
  system.scratch.shrink_to_fit();
  RaiseSoundThreadFailure();
}

void TurnSoundOff() {
  SoundSystem& system = System();
  system.off = true;
  std::lock_guard<std::mutex> guard(system.queue_lock);
  system.queue.clear();
}

void PostSoundCommand(const SoundCommand& command) {
  SoundSystem& system = System();
  if (g_config.disable_audio || system.off) return;
  {
    std::lock_guard<std::mutex> guard(system.queue_lock);
    system.queue.push_back(command);
  }
  std::lock_guard<std::mutex> guard(system.sound_lock);
  system.wake.notify_one();
}

bool IsSoundPlaying(std::string_view pattern) {
  SoundSystem& system = System();
  if (g_config.disable_audio || system.off) return false;
  std::lock_guard<std::mutex> guard(system.sound_lock);
  return system.manager && system.manager->ready() && system.manager->IsPlaying(pattern);
}

bool SoundAvailable() { return !g_config.disable_audio && !System().off; }

std::optional<float> SoundEffectsVolume() {
  SoundSystem& system = System();
  if (!SoundAvailable()) return std::nullopt;
  std::lock_guard<std::mutex> guard(system.sound_lock);
  return system.manager ? system.manager->effects_volume() : 1.0f;
}

std::optional<float> SoundMusicVolume() {
  SoundSystem& system = System();
  if (!SoundAvailable()) return std::nullopt;
  std::lock_guard<std::mutex> guard(system.sound_lock);
  return system.manager ? system.manager->music_volume() : 1.0f;
}

void RaiseSoundThreadFailure() {
  SoundSystem& system = System();
  std::string text;
  {
    std::lock_guard<std::mutex> guard(system.failure_lock);
    if (!system.failed || system.failure_raised) return;
    system.failure_raised = true;
    text = system.failure_text;
  }
  if (text.empty()) throw ErrorException();
  ReportErrorText(text);
}

}  // namespace quib
