#pragma once
// The Money Shoppe behind the white door: traveller's checks and wires to
// other players, one transaction per visit.

void money_store(int pn);
