#pragma once
// Small helpers every menu and prompt uses.

// Reads a number of at most two digits; an empty answer gives 0.
int read_num();
// Writes "s" unless n is exactly 1.
void plural(int n);
// Folds 'a'..'z' and the five codes above 'z' to upper case.
char upcase(char cp);
// Waits for Y or N (either case) and returns it in upper case.
char read_yes_no();
// Writes the ordinal ending of a street number: "st", "nd", "rd" or "th".
void suffix(int street);
// The ending suffix() writes.
const char* ordinal_ending(int street);
