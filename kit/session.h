#pragma once
// Runs the kit on a given line and clock: od_init passes standard input and
// output with the steady clock; the kit's unit tests pass fakes.

#include "kit/terminal.h"

namespace kit {

// Ends the program with a status. It must not return; tests pass one that
// throws.
using end_fn = void (*)(int status);

// Brings the kit up on `term` and `clk` as if od_init had run, with od_control
// as it stands: no drop file is read and no name is asked for. Each call
// starts afresh.
void start_session(terminal& term, clock& clk, end_fn end);

// Takes the kit down again, letting go of `term` and `clk`: the next
// operation brings it up through od_init.
void stop_session();

}  // namespace kit
