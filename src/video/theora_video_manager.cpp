/*
 * Owns every clip through one process-wide manager created and destroyed by explicit calls.
 * Creating a clip reads its headers, adds it to the list and decodes its first frame. Destroying
 * finds the clip by pointer and erases it, which deletes it. The mutex guards the list during
 * creation and destruction.
 */
#include "video/theora_video_manager.h"

#include <theora/theoradec.h>
#include <vorbis/codec.h>

#include <algorithm>
#include <string>

#include "diag/log.h"
#include "video/yuv_conversion.h"

namespace quib {
namespace {

std::unique_ptr<TheoraVideoManager> g_video_manager;

}  // namespace

TheoraVideoManager::TheoraVideoManager() {
  std::string banner = "Initializing Theora Playback Library (";
  // The version numbers in the banner are fixed in the code.
  banner += std::to_string(0) + "." + std::to_string(1) + " RC" + std::to_string(3) + ")\n";
  banner += "  - libtheora version: ";
  banner += th_version_string();
  banner += "\n  - libvorbis version: ";
  banner += vorbis_version_string();
  banner += "\n------------------------------------";
  LogText(banner);
  TheYuvTables();
}

TheoraVideoManager::~TheoraVideoManager() {
  while (!clips_.empty()) destroyVideoClip(clips_.back().get());
}

TheoraVideoClip* TheoraVideoManager::createVideoClip(std::unique_ptr<TheoraDataSource> source) {
  std::lock_guard<std::mutex> lock(mutex_);
  LogText("Creating video from data source: " + source->description());
  // A throwing constructor leaves the list unchanged.
  auto clip = std::make_unique<TheoraVideoClip>(std::move(source), precache_count_);
  TheoraVideoClip* result = clip.get();
  clips_.push_back(std::move(clip));
  // Decoding at once leaves a picture in the queue before the first update.
  result->decodeNextFrame();
  return result;
}

void TheoraVideoManager::destroyVideoClip(TheoraVideoClip* clip) {
  if (!clip) return;
  LogText("Destroying video clip: " + clip->name());
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = std::find_if(clips_.begin(), clips_.end(),
                         [clip](const auto& entry) { return entry.get() == clip; });
  // A pointer the manager does not own is ignored.
  if (it == clips_.end()) return;
  clips_.erase(it);
  LogPrintf("Destroyed video.");
}

TheoraVideoManager* TheVideoManager() { return g_video_manager.get(); }

void CreateVideoManager() {
  // A second call keeps the existing manager and its clips.
  if (!g_video_manager) g_video_manager = std::make_unique<TheoraVideoManager>();
}

void DestroyVideoManager() { g_video_manager.reset(); }

}  // namespace quib
