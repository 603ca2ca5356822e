/*
 * Keeps one pending music-stopped notice in a function-local static guarded by its own mutex; each
 * post overwrites the earlier name, and taking it lowers the flag and moves the name out in one
 * locked step.
 */
#include "script/music_notice.h"

#include <mutex>

namespace quib {
namespace {

struct MusicNotice {
  std::mutex lock;
  bool pending = false;
  std::string name;
};

MusicNotice& Notice() {
  static MusicNotice notice;
  return notice;
}

}  // namespace

void PostMusicStopped(std::string_view name) {
  MusicNotice& notice = Notice();
  std::lock_guard<std::mutex> guard(notice.lock);
  notice.pending = true;
  notice.name.assign(name);
}

std::optional<std::string> TakeMusicStopped() {
  MusicNotice& notice = Notice();
  std::lock_guard<std::mutex> guard(notice.lock);
  if (!notice.pending) return std::nullopt;
  notice.pending = false;
  // The moved-from name is left unspecified, but the next post assigns over it, so leftover text
  // never reaches a caller.
  return std::move(notice.name);
}

void ClearMusicStopped() {
  MusicNotice& notice = Notice();
  std::lock_guard<std::mutex> guard(notice.lock);
  notice.pending = false;
  notice.name.clear();
}

}  // namespace quib
