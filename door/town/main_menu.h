#pragma once

// The caller's whole visit: login, God's judgement, the waiting messages,
// the town's commands while time is left, and the day's end.
void mainmenu();
