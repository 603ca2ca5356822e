// Input files of the automation mode (--input).
#include "fuzz_support.h"
#include "input/input_script.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  quib::fuzz::Refusable([&] {
    std::vector<quib::ReplayEvent> events;
    std::string error;
    if (!quib::ParseInputScript(quib::fuzz::AsText(data, size), "input.txt", events, error))
      return;
    for (size_t i = 1; i < events.size(); ++i) {
      if (events[i].pass < events[i - 1].pass) __builtin_trap();  // must come out ordered
    }
  });
  return 0;
}
