/*
 * Checks the tag profiler against a virtual clock. ProfileStart and ProfileStop add up time and
 * calls per tag, ProfileReset begins a run, and ProfilePrint logs the tags sorted by total time,
 * each with its share of the run. Denials and warnings are read back through LogCapture as exact
 * text.
 */
#include "diag/profile.h"

#include <gtest/gtest.h>

#include <string>

#include "base/clock.h"
#include "support/log_capture.h"

namespace quib {
namespace {

// Each test runs on a virtual clock (milliseconds) from a fresh run.
class ProfileTest : public testing::Test {
 protected:
  // The clock goes in before ProfileReset so that the run it begins is timed on clock_.
  void SetUp() override {
    SetClock(&clock_);
    ProfileReset();
  }
  void TearDown() override { SetClock(nullptr); }
  // clock_ counts milliseconds, so Advance(0.5) moves it by 500.
  void Advance(double seconds) { clock_.Advance(seconds * 1000.0); }

  VirtualClock clock_;
};

// Each total is divided by the 5-second run, and nested tags count in full: long 3/5 = 60%, inner
// 2/5 = 40%, short 1.0 + 0.5 = 1.5 over two calls = 30%.
TEST_F(ProfileTest, ReportIsSortedByTimeWithCallsTotalsAndShares) {
  LogCapture log;
  ProfileStart("short");
  Advance(1.0);
  ProfileStop("short");
  ProfileStart("long");
  ProfileStart("inner");  // different tags nest freely
  Advance(2.0);
  ProfileStop("inner");
  Advance(1.0);
  ProfileStop("long");
  ProfileStart("short");
  Advance(0.5);
  ProfileStop("short");
  Advance(0.5);  // the run lasts 5 seconds
  ProfilePrint();
  EXPECT_EQ(log.text(),
            "Profiler results (descending by percentage):\n"
            "< calls:    1, total:    3.00, share: 60.0% > - \"long\"\n"
            "< calls:    1, total:    2.00, share: 40.0% > - \"inner\"\n"
            "< calls:    2, total:    1.50, share: 30.0% > - \"short\"\n");
}

TEST_F(ProfileTest, StartingARunningTagAgainIsDeniedAndNotCounted) {
  LogCapture log;
  ProfileStart("a");
  // The second start is denied, so a keeps its first start time and records one call of 1 second.
  ProfileStart("a");
  Advance(1.0);
  ProfileStop("a");
  EXPECT_TRUE(log.contains(
      "ERROR in ProfileStart: nesting of equal tags not allowed (\"a\"). Call is denied.\n"));
  ProfilePrint();
  EXPECT_TRUE(log.contains("< calls:    1, total:    1.00, share: 100.0% > - \"a\"\n"));
}

TEST_F(ProfileTest, TheHundredthTagIsDenied) {
  LogCapture log;
  // NUM_TAGS - 1 distinct tags fill the table, so the next start logs the warning as the only
  // text.
  for (int i = 0; i < NUM_TAGS - 1; ++i) ProfileStart("tag" + std::to_string(i));
  EXPECT_FALSE(log.contains("WARNING"));
  ProfileStart("one_too_many");
  EXPECT_EQ(log.text(),
            "WARNING in ProfileStart: no more space to store the tag (\"one_too_many\"). "
            "Increase NUM_TAGS in \"profile.h\". Call is denied.\n");
  // The denied tag was never stored, so stopping it reports it as never started.
  ProfileStop("one_too_many");
  EXPECT_TRUE(log.contains("tag \"one_too_many\" was never started. Call is denied.\n"));
}

TEST_F(ProfileTest, ReportWhileRunningWarnsAndCountsTheRunningTime) {
  LogCapture log;
  ProfileStart("main_update");
  Advance(2.0);
  // Printing warns, then stops the running tag and counts its 2 seconds as the whole run.
  ProfilePrint();
  EXPECT_EQ(log.text(),
            "Warning: \"main_update\" started but not stopped. (Done now, but result may be "
            "over-expensive!)\n"
            "Profiler results (descending by percentage):\n"
            "< calls:    1, total:    2.00, share: 100.0% > - \"main_update\"\n");
}

TEST_F(ProfileTest, ResetStartsARunThatCoversOnlyLaterTime) {
  LogCapture log;
  ProfileStart("old");
  Advance(3.0);
  ProfileStop("old");
  // The reset drops old, so new's 1 second is half of the 2 seconds that follow.
  ProfileReset();
  ProfileStart("new");
  Advance(1.0);
  ProfileStop("new");
  Advance(1.0);
  ProfilePrint();
  EXPECT_FALSE(log.contains("\"old\""));
  EXPECT_TRUE(log.contains("< calls:    1, total:    1.00, share: 50.0% > - \"new\"\n"));
}

TEST_F(ProfileTest, DeniedAndEmptyCalls) {
  struct Case {
    void (*call)();
    const char* message;
  };
  const Case cases[] = {
      {[] { ProfilePrint(); }, "ProfilePrint: nothing to print.\n"},
      {[] { ProfileStart(""); }, "ERROR in ProfileStart: a tag may not be \"\". Call is denied.\n"},
      {[] { ProfileStop(""); }, "ERROR in ProfileStop: a tag may not be \"\". Call is denied.\n"},
      {[] { ProfileStop("x"); }, "WARNING in ProfileStop: tag \"x\" was never started. Call is denied.\n"},
  };
  // A fresh LogCapture for each case keeps each message compared on its own.
  for (const Case& test : cases) {
    LogCapture log;
    test.call();
    EXPECT_EQ(log.text(), test.message);
  }
}

TEST_F(ProfileTest, StoppingATagThatIsNotRunningAddsNothing) {
  LogCapture log;
  ProfileStart("a");
  Advance(1.0);
  ProfileStop("a");
  Advance(1.0);
  // The second stop adds nothing: a keeps 1 second of the 2-second run, which is 50%.
  ProfileStop("a");
  EXPECT_TRUE(log.contains("WARNING in ProfileStop: tag \"a\" is not running. Call is denied.\n"));
  ProfilePrint();
  EXPECT_TRUE(log.contains("< calls:    1, total:    1.00, share: 50.0% > - \"a\"\n"));
}

TEST_F(ProfileTest, ARunShorterThanATickWarnsAndShowsNoShare) {
  LogCapture log;
  // No time passes before printing, so the run has zero length and the share shows 0.0%.
  ProfileStart("a");
  ProfileStop("a");
  ProfilePrint();
  EXPECT_EQ(log.text(),
            "Warning: nothing to show because timer ran for less than 1 clock-tick.\n"
            "Profiler results (descending by percentage):\n"
            "< calls:    1, total:    0.00, share:  0.0% > - \"a\"\n");
}

TEST_F(ProfileTest, LongTagsAreCutTo99Characters) {
  LogCapture log;
  std::string tag(120, 'x');
  ProfileStart(tag);
  // The 120-character tag is stored cut to 99, so its first 99 characters find it without a
  // warning.
  ProfileStop(tag.substr(0, 99));
  ProfilePrint();
  EXPECT_TRUE(log.contains("> - \"" + std::string(99, 'x') + "\"\n"));
  EXPECT_FALSE(log.contains("WARNING"));
}

}  // namespace
}  // namespace quib
