#include "door/whorehouse/exits.h"

// The restroom and the dark alley are not open yet: the player stays in the
// whorehouse.
void to_restroom(int /*pn*/) {}

void to_alley(int /*pn*/) {}
