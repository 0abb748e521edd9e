#pragma once
// The evangelical supply store and the item table. Items are bought strictly
// in order, so a player's `wardrobe` is both the number of items he owns and
// the index of the best one.

#include <array>
#include <string>

constexpr int kItems = 10;

// Item names by index; row 0 stays empty.
extern std::array<std::string, kItems + 1> inventory;

// Fills the item table; called once at the start of a visit.
void init_inv();
// Name of the best item a player with this wardrobe owns; empty for none.
const std::string& best_item(int wardrobe);
// Price of item n in dollars.
float item_price(int n);
// The store: offers the next item in order.
void faker(int pn);
