// The key-state machine driven by an injected clock and a raw key table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "input/input.h"
#include "base/clock.h"
#include "platform/raw_input.h"

namespace quib {
namespace {

constexpr int kA = 'A';

class KeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    SetClock(&clock_);
    TheRawInput() = RawInput();
    TheInput() = InputState();
  }
  void TearDown() override {
    SetClock(nullptr);
    TheRawInput() = RawInput();
    TheInput() = InputState();
  }

  // One update at the given time with exactly these keys physically down.
  void UpdateAt(double time_ms, const std::vector<int>& down) {
    clock_.Advance(time_ms - clock_.NowMilliseconds());
    TheRawInput().key_down.fill(false);
    for (int code : down) SetRawKey(code, true);
    UpdateKeyboard();
  }

  std::int32_t State(int code) const { return TheInput().keyboard.states[code]; }

  VirtualClock clock_;
};

TEST_F(KeyboardTest, StatesPerUpdateFollowTheRawKeyAndTheRepeatDelays) {
  struct Step {
    double time_ms;
    bool down;
    std::int32_t state;
    const char* typed;
  };
  // Held from 0 to 500 ms, sampled at uneven update times: struck, held until 400 ms, then a
  // repeat whenever 30 ms have passed since the last one, released for exactly one update.
  const Step steps[] = {
      {0, true, kKeyStruck, "a"},   {16, true, kKeyHeld, ""},     {399, true, kKeyHeld, ""},
      {400, true, kKeyRepeat, "a"}, {410, true, kKeyHeld, ""},    {429, true, kKeyHeld, ""},
      {430, true, kKeyRepeat, "a"}, {500, true, kKeyRepeat, "a"}, {501, true, kKeyHeld, ""},
      {520, false, kKeyReleased, ""}, {536, false, kKeyUp, ""},   {540, true, kKeyStruck, "a"},
      {560, true, kKeyHeld, ""},    {939, true, kKeyHeld, ""},    {940, true, kKeyRepeat, "a"},
  };
  for (const Step& step : steps) {
    UpdateAt(step.time_ms, step.down ? std::vector<int>{kA} : std::vector<int>{});
    EXPECT_EQ(State(kA), step.state) << "at " << step.time_ms << " ms";
    EXPECT_EQ(TypedCharacters(), step.typed) << "at " << step.time_ms << " ms";
    EXPECT_EQ(KeyStruck(kA), step.state == kKeyStruck);
    EXPECT_EQ(KeyStruckOrRepeated(kA), step.state == kKeyStruck || step.state == kKeyRepeat);
    EXPECT_EQ(KeyDown(kA), step.state >= kKeyStruck) << "at " << step.time_ms << " ms";
    EXPECT_EQ(TheInput().keyboard.key_bytes[kA], step.down ? 0x80 : 0);
  }
}

TEST_F(KeyboardTest, RepeatCountSaturates) {
  UpdateAt(0, {kA});
  for (int i = 1; i <= 300; ++i) UpdateAt(400.0 + 30.0 * i, {kA});
  EXPECT_EQ(TheInput().keyboard.repeat_count[kA], 255);
  EXPECT_EQ(State(kA), kKeyRepeat);
}

TEST_F(KeyboardTest, TypedCharacterOfAStruckKey) {
  constexpr int kCapsLock = 20, kCtrl = kKeyLeftCtrl, kShift = kKeyLeftShift;
  struct Case {
    std::vector<int> held;  // down from the update before
    int key;
    const char* typed;
  };
  const Case cases[] = {
      {{}, kA, "a"},
      {{kShift}, kA, "A"},
      {{kKeyRightShift}, kA, "A"},
      {{kCapsLock}, kA, "a"},  // Caps Lock does not count
      {{kCapsLock, kShift}, kA, "A"},
      {{kShift}, '1', "!"},
      {{}, '1', "1"},
      {{kCtrl}, kA, ""},  // control characters are not typed
      {{}, 32, " "},
      {{}, 101, "5"},     // keypad 5
      {{}, 13, ""},       // Enter types no printable character
      {{}, 8, ""},
      {{}, 192, ""},      // the console key never types its character
      {{kShift}, 192, ""},
      {{}, 112, ""},      // F1
      {{kShift}, 186, ":"},
  };
  for (const Case& c : cases) {
    TheInput() = InputState();
    UpdateAt(clock_.NowMilliseconds() + 16, c.held);
    std::vector<int> down = c.held;
    down.push_back(c.key);
    UpdateAt(clock_.NowMilliseconds() + 16, down);
    EXPECT_EQ(TypedCharacters(), c.typed) << "key " << c.key;
  }
}

TEST_F(KeyboardTest, AtMostFortyCharactersPerUpdateAndTheyAreGoneInTheNext) {
  std::vector<int> letters_and_digits;
  for (int code = '0'; code <= '9'; ++code) letters_and_digits.push_back(code);
  for (int code = 'A'; code <= 'Z'; ++code) letters_and_digits.push_back(code);
  TheRawInput().replayed_text = "0123456789";
  UpdateAt(16, letters_and_digits);  // 36 keys struck, then 10 replayed characters
  EXPECT_EQ(TypedCharacters(), "0123456789abcdefghijklmnopqrstuvwxyz0123");
  EXPECT_TRUE(TheRawInput().replayed_text.empty());
  UpdateAt(32, letters_and_digits);
  EXPECT_EQ(TypedCharacters(), "");
}

TEST_F(KeyboardTest, ReplayedTextKeepsOnlyPrintableCharacters) {
  TheRawInput().replayed_text = "a\tb\x7f\xc3\xa9~";
  UpdateAt(16, {});
  EXPECT_EQ(TypedCharacters(), "ab\x7f~");
}

TEST_F(KeyboardTest, GenericModifierFollowsEitherKey) {
  UpdateAt(0, {kKeyLeftAlt});
  EXPECT_TRUE(KeyDown(kKeyAlt));
  UpdateAt(16, {kKeyLeftAlt, kKeyRightAlt});
  SetRawKey(kKeyLeftAlt, false);
  EXPECT_TRUE(TheRawInput().key_down[kKeyAlt]);  // the right one is still down
  SetRawKey(kKeyRightAlt, false);
  EXPECT_FALSE(TheRawInput().key_down[kKeyAlt]);
}

TEST_F(KeyboardTest, ScriptTestsRefuseTheMouseButtonCodesAndUnknownKeys) {
  UpdateAt(0, {kKeyLeftButton, kKeyRightButton, kKeyMiddleButton, 3});
  EXPECT_EQ(State(kKeyLeftButton), kKeyStruck);  // the table itself has them
  for (int code : {0, 1, 2, 3, 4, 255, 256, -1}) {
    EXPECT_FALSE(KeyStruck(code)) << code;
    EXPECT_FALSE(KeyDown(code)) << code;
    EXPECT_FALSE(KeyStruckOrRepeated(code)) << code;
  }
}

TEST_F(KeyboardTest, ResetClearsEveryKeyAndDisabledInputStaysStill) {
  std::vector<int> every_key;
  for (int code = 1; code < 255; ++code) every_key.push_back(code);
  UpdateAt(0, every_key);
  EXPECT_TRUE(KeyDown('Z'));
  ResetInput();
  for (int code = 0; code < kVirtualKeyCount; ++code) {
    EXPECT_EQ(State(code), kKeyUp) << code;
    EXPECT_EQ(TheInput().keyboard.key_bytes[code], 0) << code;
  }
  EXPECT_EQ(TypedCharacters(), "");

  // Held through the reset: struck again in the next update.
  UpdateAt(16, every_key);
  EXPECT_TRUE(KeyStruck('Z'));

  SetInputEnabled(false);
  EXPECT_FALSE(KeyDown('Z'));
  UpdateAt(32, every_key);
  EXPECT_FALSE(KeyDown('Z'));
  EXPECT_EQ(TypedCharacters(), "");
}

}  // namespace
}  // namespace quib
