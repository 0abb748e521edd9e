#pragma once
// The Heavenly Hostess House of Ill Repute, the town's second hub: converting
// the whores of the Bashful Bandit, sabotage, the bar, the restroom, the back
// door into the dark alley and the hooker's advice.

// The whorehouse menu; open while more than 15 minutes are left.
void whore(int pn);
// Preaching at the Bashful Bandit: ten members, nothing, or death.
void convert_whore(int pn);
// Caught in a dark corner and thrown out through the back door.
void w_masturbate(int pn);
