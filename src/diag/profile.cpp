/*
 * Times named sections in seconds on the engine clock, with one record per tag in a single
 * function-static table. ProfileStart resets the table on its first use, then finds or appends the
 * record for the tag cut to kProfileTagLimit and stamps its start; ProfileStop adds the time since
 * that stamp to the record's total. ProfilePrint closes the sections still running, sorts the used
 * records by total, longest first, and logs each one's share of the time since the last reset. A
 * start_time of -1 marks a record that is not running.
 */
#include "diag/profile.h"

#include <algorithm>
#include <array>
#include <string>

#include "base/clock.h"
#include "diag/log.h"

namespace quib {
namespace {

struct ProfileRecord {
  std::string tag;
  int calls = 0;
  double start_time = -1.0;
  // 0 from an accepted start until the matching stop, so ProfilePrint can tell which sections are
  // still running.
  int stopped = 0;
  double total = 0.0;
};

struct Profiler {
  std::array<ProfileRecord, NUM_TAGS> records;
  bool started = false;
  int tag_count = 0;
  double run_start = 0.0;
};

Profiler& TheProfiler() {
  static Profiler profiler;
  return profiler;
}

// Milliseconds to seconds: 1500 ms gives 1.5.
double Now() { return TheClock().NowMilliseconds() / 1000.0; }

// Two tags that agree in their first 99 characters share one record.
std::string_view Cut(std::string_view tag) { return tag.substr(0, kProfileTagLimit); }

ProfileRecord* Find(Profiler& profiler, std::string_view tag) {
  for (int i = 0; i < profiler.tag_count; ++i) {
    if (profiler.records[i].tag == tag) return &profiler.records[i];
  }
  return nullptr;
}

}  // namespace

void ProfileReset() {
  Profiler& profiler = TheProfiler();
  // The records keep their string storage, so a start after a reset allocates nothing new.
  for (ProfileRecord& record : profiler.records) {
    record.tag.clear();
    record.calls = 0;
    record.start_time = -1.0;
    record.stopped = 0;
    record.total = 0.0;
  }
  profiler.tag_count = 0;
  profiler.started = true;
  profiler.run_start = Now();
}

void ProfileStart(std::string_view full_tag) {
  Profiler& profiler = TheProfiler();
  // A start before any reset opens the run here, so run_start is set before the first section is
  // timed.
  if (!profiler.started) ProfileReset();
  if (full_tag.empty()) {
    LogPrintf("ERROR in ProfileStart: a tag may not be \"\". Call is denied.");
    return;
  }
  std::string_view tag = Cut(full_tag);
  ProfileRecord* record = Find(profiler, tag);
  if (!record) {
    // One slot is never used: with NUM_TAGS at 100, the 100th distinct tag is refused.
    if (profiler.tag_count >= NUM_TAGS - 1) {
      LogPrintf("WARNING in ProfileStart: no more space to store the tag (\"%.*s\"). Increase "
                "NUM_TAGS in \"profile.h\". Call is denied.\n",
                static_cast<int>(tag.size()), tag.data());
      return;
    }
    record = &profiler.records[profiler.tag_count++];
    record->tag.assign(tag);
    record->start_time = -1.0;
  }
  if (record->start_time > -1.0) {
    LogPrintf("ERROR in ProfileStart: nesting of equal tags not allowed (\"%.*s\"). Call is "
              "denied.\n",
              static_cast<int>(tag.size()), tag.data());
    return;
  }
  record->calls += 1;
  record->stopped = 0;
  record->start_time = Now();
}

void ProfileStop(std::string_view full_tag) {
  if (full_tag.empty()) {
    LogPrintf("ERROR in ProfileStop: a tag may not be \"\". Call is denied.");
    return;
  }
  std::string_view tag = Cut(full_tag);
  ProfileRecord* record = Find(TheProfiler(), tag);
  if (!record) {
    LogPrintf("WARNING in ProfileStop: tag \"%.*s\" was never started. Call is denied.\n",
              static_cast<int>(tag.size()), tag.data());
    return;
  }
  // Without a running start there is no time to add (it would add now + 1 second).
  if (record->start_time <= -1.0) {
    LogPrintf("WARNING in ProfileStop: tag \"%.*s\" is not running. Call is denied.\n",
              static_cast<int>(tag.size()), tag.data());
    return;
  }
  record->stopped = 1;
  record->total += Now() - record->start_time;
  record->start_time = -1.0;
}

void ProfilePrint() {
  Profiler& profiler = TheProfiler();
  if (profiler.tag_count == 0) {
    LogPrintf("ProfilePrint: nothing to print.\n");
    return;
  }
  double now = Now();
  double elapsed = now - profiler.run_start;
  if (elapsed == 0.0) {
    LogPrintf("Warning: nothing to show because timer ran for less than 1 clock-tick.");
  }
  auto begin = profiler.records.begin();
  auto end = begin + profiler.tag_count;
  for (auto record = begin; record != end; ++record) {
    // Only records started and not stopped since are closed here, at the time the print began.
    if (record->stopped != 0) continue;
    record->total += now - record->start_time;
    LogPrintf("Warning: \"%s\" started but not stopped. (Done now, but result may be "
              "over-expensive!)\n",
              record->tag.c_str());
  }
  // The sort moves records within the table; Find matches by tag, so later starts and stops still
  // reach them. Equal totals keep their order of first start.
  std::stable_sort(begin, end, [](const ProfileRecord& a, const ProfileRecord& b) {
    return a.total > b.total;
  });
  LogPrintf("Profiler results (descending by percentage):");
  for (auto record = begin; record != end; ++record) {
    // A run shorter than one clock tick has no shares to show.
    double share = elapsed > 0.0 ? 100.0 * record->total / elapsed : 0.0;
    LogPrintf("< calls: %4d, total: %7.2lf, share: %4.1lf%% > - \"%s\"\n", record->calls,
              record->total, share, record->tag.c_str());
  }
}

}  // namespace quib
