#pragma once
// Shaz Blvd: streets 1..99, each with a church for sale; the higher the
// street, the dearer and larger the church.

// Price of the church on street s: s * s * 100 dollars less five cents.
float church_price(int street);
// Walks to another street.
void move(int pn);
// Offers the church of the current street.
void setup_church(int pn);
