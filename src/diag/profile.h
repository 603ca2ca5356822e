// The profiler: named sections timed on the engine clock.
//
// Code brackets a section with ProfileStart (tag) and ProfileStop (tag); the profiler counts
// the accepted starts and adds up the seconds per tag, and ProfilePrint writes a table sorted
// by time to the log. ProfileReset starts a new measuring run (Alt+F9 in developer mode). All
// messages go to the log and none is fatal. Main thread only: there is no lock.
#pragma once

#include <string_view>

namespace quib {

// Size of the tag table; at most NUM_TAGS - 1 tags are used.
inline constexpr int NUM_TAGS = 100;
// Longest tag kept; longer tags are cut to it (and so compare by their first characters).
inline constexpr size_t kProfileTagLimit = 99;

void ProfileReset();
void ProfileStart(std::string_view tag);
// Stopping a tag that is known but not running is refused with a warning.
void ProfileStop(std::string_view tag);
void ProfilePrint();

// A section for the length of a scope.
class ProfileSection {
 public:
  explicit ProfileSection(std::string_view tag) : tag_(tag) { ProfileStart(tag_); }
  ~ProfileSection() { ProfileStop(tag_); }
  ProfileSection(const ProfileSection&) = delete;
  ProfileSection& operator=(const ProfileSection&) = delete;

 private:
  std::string_view tag_;
};

}  // namespace quib
