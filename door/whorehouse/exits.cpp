/*
 * Forwards the whorehouse exits to the restroom and to the alley's back door.
 */
#include "door/whorehouse/exits.h"

#include "door/alley/alley.h"
#include "door/restroom/restroom.h"

void to_restroom(int pn) { restroom(pn); }

void to_alley(int pn) { back_door(pn); }
