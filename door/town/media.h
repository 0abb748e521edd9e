#pragma once
// Growing a church from the street: literature brings members at once;
// radio and TV hours are bought now and pay off at the day's end.

void literature(int pn);
void buy_radio(int pn);
void buy_tv(int pn);
