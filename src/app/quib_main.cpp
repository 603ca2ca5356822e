#include "app/quib_main.h"


#include <cstdlib>
#include <ctime>
#include <memory>

#include "app/config_reader.h"
#include "app/console_hooks.h"
#include "base/clock.h"
#include "base/engine_config.h"
#include "base/frame_timer.h"
#include "app/main_window.h"
#include "base/version.h"
#include "diag/crash_handler.h"
#include "diag/log.h"
#include "diag/profile.h"
#include "formats/qstore.h"
#include "input/input.h"
#include "net/net_manager.h"
#include "particles/particle_random.h"
#include "platform/instance_lock.h"
#include "platform/system_info.h"
#include "platform/window.h"
#include "render/render.h"
#include "scene/bitmap_component.h"
#include "scene/collision_mask.h"
#include "render/texture.h"
#include "script/lua_api_graphics.h"
#include "script/lua_base.h"
#include "script/music_notice.h"
#include "sound/sound.h"
#include "storage/file_system_container.h"
#include "storage/os_files.h"
#include "storage/storage.h"
#include "text/debug_text.h"
#include "text/text_renderer.h"
#include "text/true_text.h"
#include "video/theora_video_manager.h"

namespace quib {
namespace {

InstanceLock& TheInstanceLock() {
  static InstanceLock lock;
  return lock;
}

// Reads one of the start-up files through the base container; empty when missing.
std::string ReadStartupFile(const std::string& name) {
  FileSystemContainer* base = TheStorage().base();
  if (!base) return std::string();
  FileBuffer buffer = base->Load(name);
  return buffer ? std::string(buffer.text()) : std::string();
}

void ReadConfiguration() {
  ApplyLanguageText(ReadStartupFile("language.txt"), g_config);
  ApplyVersionText(ReadStartupFile("version.txt"), g_config);

  FileBuffer file;
  if (FileSystemContainer* base = TheStorage().base()) file = base->Load(g_config.config_file);
  if (!file) {
    g_config.dev_mode = true;  // so that the error is shown
    QUIB_ERROR("Can't load config file (%s).", g_config.config_file.c_str());
  }
  std::unique_ptr<QStoreDocument> document = Parse(g_config.config_file, file.text());
  ApplyConfigDocument(document->root(), g_config);
}

void MountWritableContainer() {
  Storage& storage = TheStorage();
  if (g_config.portable) {
    storage.AddFileSystemContainer(g_config.portable_directory, true);
  } else {
    storage.AddUserContainer(g_config.writable_directory);
  }
}

void OpenLog() {
  FileSystemContainer* writable = TheStorage().writable();
  if (!g_config.create_log || !writable) return;
  writable->DeleteFile("log.txt");
  LogSetFile(TheStorage().WritablePath("log.txt"));
}

void LogStartBanner() {
  LogPrintf("Quib engine version: %s (%s, %s)", EngineVersion(), EngineBuildDate(),
            EngineRevisionId());
  // Games branch on the API flavour, which stays the desktop one; the real system follows.
  LogPrintf("Platform: %s", "win32");
  if (std::string system = OperatingSystemName(); !system.empty()) {
    LogPrintf("Operating system: %s", system.c_str());
  }
  LogPrintf("OpenGL: %s", g_config.opengl ? "true" : "false");
  FileSystemContainer* writable = TheStorage().writable();
  LogPrintf("Storage: Writable container at %s", writable ? writable->root().c_str() : "");
}

void MountLanguageDirectory() {
  Storage& storage = TheStorage();
  std::string directory = g_config.language_directory + "/" + g_config.language;
  if (!storage.AddFileSystemContainer(directory, false) && g_config.language != "en") {
    storage.AddFileSystemContainer(g_config.language_directory + "/en", false);
  }
}

// Whether the archive that a mount of name would open (relative to the working directory)
// is a file.
bool ArchiveExists(const std::string& name) {
  std::string path = name.starts_with("/") ? name : TheStorage().base_path() + "/" + name;
  FileInfo info;
  return StatPath(path, info) && info.size >= 0;
}

void MountDataContainers() {
  Storage& storage = TheStorage();
  if (!g_config.custom_data_sources.empty()) {
    for (const std::string& source : g_config.custom_data_sources) {
      storage.AddFileSystemContainer(source, false);
    }
    return;
  }
  storage.AddFileSystemContainer("data", false);
  // Existence is checked at the same path that is then opened: both go through the
  // working directory, never through the containers' own search.
  std::string language_pack = "lang_" + g_config.language + ".pck";
  storage.AddPackContainer(ArchiveExists(language_pack) ? language_pack : "lang_en.pck");
  storage.AddPackContainer("data.pck");
  for (const char* archive : {"data_3.pak", "data_2.pak", "data_1.pak"}) {
    if (ArchiveExists(archive)) storage.AddZipContainer(archive);
  }
  storage.AddZipContainer("data.pak");
}

}  // namespace

bool QuibInit() {
  ConsoleConnectLog();
  Storage& storage = TheStorage();
  storage.Start();
  ReadConfiguration();
  ApplyRendererConfig();

  if (!TheInstanceLock().Acquire(g_config.product_name, storage.user_root())) return false;

  MountWritableContainer();
  OpenLog();
  UpdateCrashSettings(false);
  LogStartBanner();
  MountLanguageDirectory();
  MountDataContainers();

  TimerStart(TheFrameTimer(), 1000.0, 0.5);
  // A picture loaded by a script's change_bitmap does not count as frame time.
  SetBitmapLoadedHook([] { TimerReset(TheFrameTimer()); });
  std::srand(static_cast<unsigned>(std::time(nullptr)));
  // Effects differ from run to run, except under a virtual clock, whose runs repeat exactly.
  SeedParticleRandom(static_cast<uint32_t>(static_cast<uint64_t>(TheClock().NowMilliseconds())));

  ProfileStart("quib_init");
  LuaCreateState();
  ProfileStart("game_boot");
  LuaRegisterApi();
  LuaDoFile("init.lua");
  LuaBoot();
  ProfileStop("game_boot");

  ProfileStart("window_init");
  LogPrintf("CreateMainWindow begin");
  CreateMainWindow();
  LogPrintf("CreateMainWindow done");
  ProfileStop("window_init");

  TrueTextInit();
  ResetInput();
  if (g_config.disable_audio) {
    LogPrintf("Sound: audio is disabled by the configuration");
  } else if (IsHeadless() && !std::getenv("ALSOFT_DRIVERS") && !std::getenv("ALSOFT_CONF")) {
    // A headless run makes no sound unless the test or tool running it chose an OpenAL
    // backend (the null backend, or the wave writer through a configuration file).
    LogPrintf("Sound: off in a headless run without an OpenAL backend chosen");
    TurnSoundOff();
  } else {
    // The thread reports the end of a music to the script's music_stopped.
    SetMusicStoppedSink(PostMusicStopped);
    StartSoundThread();
  }
  CreateVideoManager();
  if (g_config.dev_mode) ConsoleStart();

  ProfileStart("game_init");
  LuaInit();
  if (BatchLayerCount() == 0) AllocateBatchLayers(1);
  ProfileStop("game_init");
  CollectTextures();
  TimerReset(TheFrameTimer());
  LogPrintf("QuibInit done");
  ProfileStop("quib_init");
  ProfilePrint();
  return true;
}

void QuibShutdown() {
  LuaDestroy();
  if (g_config.dev_mode) ConsoleStop();
  LuaCloseState();
  ReleaseScriptHandles();
  ShutdownNetJobs();
  TrueTextDestroy();
  if (!g_config.disable_audio) StopSoundThread();
  DestroyVideoManager();
  ReleaseAllFonts();
  ReleaseAllCollisionMasks();
  ReleaseDebugText();
  ReleaseAllTextures();
  CloseRenderer();
  ReleaseBatchLayers();
  DestroyRenderBackend();
  DestroyMainWindow();
  StopVideo();
  ProfilePrint();
  LogSetFile(std::string());
  TheStorage().Shutdown();
  TheInstanceLock().Release();
}

std::string CrashDumpPath() { return TheStorage().WritablePath("crash.dmp"); }

void UpdateCrashSettings(bool dump_path_known) {
  CrashSettings settings;
  settings.create_log = g_config.create_log;
  settings.send_errors = g_config.send_errors;
  settings.product_code = g_config.product_code;
  settings.log_path = TheStorage().WritablePath("log.txt");
  if (dump_path_known) settings.dump_path = CrashDumpPath();
  SetCrashSettings(settings);
}

}  // namespace quib
