// The video seam: one process-wide TheoraVideoManager owns every video clip. The engine
// decodes video on the main thread (one picture per player update), so the manager starts no
// worker threads; its mutex only guards clip creation and destruction. The player side
// (video_player.h) opens clips from storage and uploads their frames into textures.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "video/theora_video_clip.h"

namespace quib {

class TheoraVideoManager {
 public:
  // Logs the banner and fills the colour-conversion tables.
  TheoraVideoManager();
  // Destroys the clips that are left.
  virtual ~TheoraVideoManager();
  TheoraVideoManager(const TheoraVideoManager&) = delete;
  TheoraVideoManager& operator=(const TheoraVideoManager&) = delete;

  // Reads the clip's headers and decodes its first frame; throws TheoraGenericException when
  // the stream cannot be parsed (the source is then closed).
  TheoraVideoClip* createVideoClip(std::unique_ptr<TheoraDataSource> source);
  void destroyVideoClip(TheoraVideoClip* clip);

  int defaultPrecacheCount() const { return precache_count_; }
  void setDefaultPrecacheCount(int count) { precache_count_ = count; }
  size_t clipCount() const { return clips_.size(); }

 private:
  std::vector<std::unique_ptr<TheoraVideoClip>> clips_;
  int precache_count_ = 32;
  std::mutex mutex_;
};

// The process-wide manager, null before CreateVideoManager and after DestroyVideoManager.
TheoraVideoManager* TheVideoManager();
void CreateVideoManager();
void DestroyVideoManager();

}  // namespace quib
