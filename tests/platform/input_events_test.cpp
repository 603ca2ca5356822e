// Keys in the virtual-key numbering, and replayed input travelling through the real event
// queue of a headless window into the raw input table.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/events.h"
#include "platform/input_replay.h"
#include "platform/key_mapping.h"
#include "platform/raw_input.h"
#include "platform/window.h"

namespace quib {
namespace {

// SDL scancodes (USB usage ids) used below.
constexpr int kScancodeA = 4;
constexpr int kScancodeQ = 20;
constexpr int kScancode1 = 30;
constexpr int kScancodeGrave = 53;
constexpr int kScancodeKeypadEnter = 88;

TEST(KeyMappingTest, LettersAndDigitsFollowTheLayoutOtherKeysTheirPosition) {
  struct Case {
    int scancode;
    int keycode;
    int virtual_key;
  };
  // Each case gives the scancode, the layout's keycode and the expected virtual key.
  const Case cases[] = {
      {kScancodeA, 'a', 'A'},
      {kScancodeQ, 'a', 'A'},        // the A of a layout with A where Q is
      {kScancode1, '&', '1'},        // a number key whose layout character is no digit
      {kScancodeA, 0x40000000 | 1, 'A'},  // no character at all: the key's own letter
      {kScancodeGrave, '`', 192},    // the key left of 1
      {kScancodeKeypadEnter, 0x40000058, 13},
      {0, 0, 0},                     // unknown keys have no code
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VirtualKeyFromSdlKey(c.scancode, c.keycode), c.virtual_key) << c.scancode;
  }
}

// Each virtual key that maps to an SDL key must map back to itself. The exceptions are the generic
// Shift, Ctrl and Alt, which come back as their left-hand keys.
TEST(KeyMappingTest, EveryCodeWithAKeyComesBackFromItsKey) {
  int mapped = 0;
  for (int code = 0; code < kVirtualKeyCount; ++code) {
    int scancode = 0, keycode = 0;
    if (!SdlKeyFromVirtualKey(code, scancode, keycode)) continue;
    ++mapped;
    int expected = code == kKeyShift  ? kKeyLeftShift
                   : code == kKeyCtrl ? kKeyLeftCtrl
                   : code == kKeyAlt  ? kKeyLeftAlt
                                      : code;
    EXPECT_EQ(VirtualKeyFromSdlKey(scancode, keycode), expected) << code;
  }
  // Letters, digits, keypad, function keys and the named keys at least.
  EXPECT_GT(mapped, 26 + 10 + 16 + 12 + 30);
  // Each of these codes must have an SDL key.
  for (int code : {8, 9, 12, 13, 16, 17, 18, 19, 20, 27, 32, 33, 42, 45, 46, 96, 105, 106, 107,
                   108, 109, 110, 111, 112, 123, 160, 165, 186, 192, 220}) {
    int scancode = 0, keycode = 0;
    EXPECT_TRUE(SdlKeyFromVirtualKey(code, scancode, keycode)) << code;
  }
}

// Each test resets the global raw input table and opens a headless 320 x 200 window. It then drops
// the events the window reports on opening, so events_ holds only what the test pushed.
class ReplayQueueTest : public ::testing::Test {
 protected:
  void SetUp() override {
    TheRawInput() = RawInput();
    SetHeadless(true);
    WindowSettings settings;
    settings.title = "replay";
    settings.client_width = 320;
    settings.client_height = 200;
    std::string error;
    ASSERT_TRUE(OpenWindow(settings, error)) << error;
    Pump();  // whatever the new window reports itself
    events_.clear();
  }
  // Stops video before clearing the headless flag and the table, so no state carries over to the
  // next test.
  void TearDown() override {
    StopVideo();
    SetHeadless(false);
    TheRawInput() = RawInput();
  }

  // Fails the test if the replay queue refuses the event.
  void Push(ReplayEvent event) { ASSERT_TRUE(PushReplayEvent(event)); }
  void Pump() {
    PumpEvents([this](const PlatformEvent& event) { events_.push_back(event); });
  }
  std::vector<PlatformEventType> Types() const {
    std::vector<PlatformEventType> types;
    for (const PlatformEvent& event : events_) types.push_back(event.type);
    return types;
  }

  std::vector<PlatformEvent> events_;
};

// All other fields keep the ReplayEvent defaults.
ReplayEvent Event(ReplayEventKind kind) {
  ReplayEvent event;
  event.kind = kind;
  return event;
}

ReplayEvent KeyEvent(ReplayEventKind kind, int key) {
  ReplayEvent event = Event(kind);
  event.key = key;
  return event;
}

TEST_F(ReplayQueueTest, KeysAndButtonsReachTheRawTable) {
  Push(KeyEvent(ReplayEventKind::kKeyDown, kKeyShift));
  Push(KeyEvent(ReplayEventKind::kKeyDown, 'Z'));
  Push(KeyEvent(ReplayEventKind::kKeyDown, 108));
  ReplayEvent button = Event(ReplayEventKind::kButtonDown);
  button.button = MouseButton::kMiddle;
  Push(button);
  Pump();
  const RawInput& raw = TheRawInput();
  // Pressing the generic Shift also marks the left Shift.
  EXPECT_TRUE(raw.key_down[kKeyShift]);
  EXPECT_TRUE(raw.key_down[kKeyLeftShift]);
  EXPECT_TRUE(raw.key_down['Z']);
  EXPECT_TRUE(raw.key_down[108]);
  EXPECT_TRUE(raw.key_down[kKeyMiddleButton]);
  EXPECT_FALSE(raw.key_down[kKeyLeftButton]);
  EXPECT_TRUE(events_.empty());  // polled, not handed on

  // Releasing clears both Shift entries and the button. Z was never released, so it stays down.
  Push(KeyEvent(ReplayEventKind::kKeyUp, kKeyShift));
  button.kind = ReplayEventKind::kButtonUp;
  Push(button);
  Pump();
  EXPECT_FALSE(raw.key_down[kKeyShift]);
  EXPECT_FALSE(raw.key_down[kKeyLeftShift]);
  EXPECT_FALSE(raw.key_down[kKeyMiddleButton]);
  EXPECT_TRUE(raw.key_down['Z']);
}

TEST_F(ReplayQueueTest, CursorWheelTextAndWindowEventsInQueueOrder) {
  ReplayEvent move = Event(ReplayEventKind::kMove);
  move.x = 320;  // the edge still counts as inside
  move.y = 200;
  Push(move);
  Push(Event(ReplayEventKind::kWheelUp));
  Push(Event(ReplayEventKind::kWheelDown));
  Push(Event(ReplayEventKind::kFocusLost));
  Push(Event(ReplayEventKind::kFocusGained));
  ReplayEvent text = Event(ReplayEventKind::kText);
  text.text = "Hi ";
  Push(text);
  text.text = "there";
  Push(text);
  Push(Event(ReplayEventKind::kClose));
  Pump();
  // Text events are not among the handed-on events; their strings are joined into replayed_text
  // instead.
  EXPECT_EQ(Types(), (std::vector<PlatformEventType>{
                         PlatformEventType::kMouseMoved, PlatformEventType::kWheelUp,
                         PlatformEventType::kWheelDown, PlatformEventType::kFocusLost,
                         PlatformEventType::kFocusGained, PlatformEventType::kCloseButton}));
  EXPECT_EQ(events_[0].x, 320);
  EXPECT_EQ(events_[0].y, 200);
  EXPECT_TRUE(TheRawInput().cursor_inside);
  EXPECT_EQ(TheRawInput().replayed_text, "Hi there");

  move.x = 321;
  Push(move);
  Pump();
  // One pixel past the width counts as outside.
  EXPECT_FALSE(TheRawInput().cursor_inside);
  move.x = -1;
  move.y = 5;
  Push(move);
  Pump();
  EXPECT_FALSE(TheRawInput().cursor_inside);
  // The position is stored even when it lies outside the window.
  EXPECT_EQ(TheRawInput().cursor_x, -1);

  // From one end of the coordinate range to the other.
  for (int x : {2147483647, -2147483647 - 1}) {
    // Both ends of the int range are stored unchanged.
    move.x = x;
    Push(move);
    Pump();
    EXPECT_EQ(TheRawInput().cursor_x, x);
  }
}

TEST_F(ReplayQueueTest, LosingTheFocusReleasesEveryKeyAndTextGoesElsewhere) {
  ReplayEvent text = Event(ReplayEventKind::kText);
  text.text = "before ";
  Push(KeyEvent(ReplayEventKind::kKeyDown, 'A'));
  Push(text);
  Push(Event(ReplayEventKind::kFocusLost));
  text.text = "away ";
  Push(text);
  Pump();
  // Losing the focus released A. It also dropped the text typed before the loss and the text typed
  // while away.
  EXPECT_FALSE(TheRawInput().key_down['A']);
  EXPECT_EQ(TheRawInput().replayed_text, "");
  Push(KeyEvent(ReplayEventKind::kKeyDown, 'B'));  // the keyboard state is global
  Push(Event(ReplayEventKind::kFocusGained));
  text.text = "back";
  Push(text);
  Pump();
  // B, pressed while unfocused, is still recorded, and only the text typed after the focus
  // returned is kept.
  EXPECT_TRUE(TheRawInput().key_down['B']);
  EXPECT_EQ(TheRawInput().replayed_text, "back");
}

}  // namespace
}  // namespace quib
