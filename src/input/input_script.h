// Input files of the automation mode: one event per line, keyed by the pass of the frame
// loop, replayed through the platform's event queue.
//
//   N move X Y                   the cursor moves to client pixel (X, Y)
//   N down|up left|right|middle  a mouse button goes down / up
//   N wheel up|down              one wheel notch
//   N key_down|key_up NAME       a key by name (key-name table, one letter or one digit)
//   N text STRING                characters typed: the rest of the line after the one blank
//                                that follows "text", kept exactly
//   N focus lost|gained          the window loses / regains the focus
//   N close                      the window's close button
//
// Fields are separated by blanks; "#" starts a comment (except inside the text of a text
// event); blank lines are skipped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/input_replay.h"

namespace quib {

// Parses a whole file; the events come out ordered by pass, in file order within a pass. On
// a bad line returns false with error naming the file and the line ("keys.txt:3: ...").
bool ParseInputScript(std::string_view text, const std::string& file_name,
                      std::vector<ReplayEvent>& events, std::string& error);

// Reads and parses the file at path; a file that cannot be read is an error naming it.
bool LoadInputScript(const std::string& path, std::vector<ReplayEvent>& events,
                     std::string& error);

}  // namespace quib
