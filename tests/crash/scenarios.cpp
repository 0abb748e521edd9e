#include "tests/crash/scenarios.h"

#include <cstdio>
#include <fstream>
#include <iterator>

#include "common/files.h"
#include "common/records.h"

namespace crash {
namespace {

using e2e::GameDir;
using e2e::kToMenu;

std::string file_of(const std::string& dir, const common::data_file& f) {
  return read_file(dir + "/" + f.name);
}

common::player player_in(const std::string& dir, int slot) {
  const std::string bytes = file_of(dir, common::kPlayerFile);
  common::player_bytes b{};
  if (bytes.size() == static_cast<std::size_t>(common::kPlayerFile.size))
    std::copy_n(bytes.begin() + slot * static_cast<long>(common::kPlayerSize), b.size(), b.begin());
  return common::decode_player(b);
}

std::string money_of(const std::string& dir, int slot) {
  char text[48];
  std::snprintf(text, sizeof text, " %d:$%.2f", slot, static_cast<double>(player_in(dir, slot).money));
  return text;
}

// Every message slot in use: its recipient and its text.
std::string messages(const std::string& dir) {
  const std::string waits = file_of(dir, common::kRecipientFile);
  const std::string texts = file_of(dir, common::kMessageFile);
  std::string out;
  for (std::size_t m = 0; m < waits.size(); ++m) {
    if (waits[m] == 0) continue;
    common::message_text t;
    std::copy_n(texts.begin() + static_cast<long>(m * common::kMessageSize), t.bytes.size(),
                t.bytes.begin());
    out += " [" + std::to_string(m) + "->" + std::to_string(waits[m]) + " " + t.str() + "]";
  }
  return out;
}

// The door of the player `name`, whose drop file is in node directory `node`
// of the game, typing `keys` with the random generator seeded with `seed`.
Run door(int node, const std::string& keys, unsigned seed = 1) {
  return Run{{PEWBR_BIN, "/Dnode" + std::to_string(node)},
             {"PEWBR_FAST=1", "PEWBR_SEED=" + std::to_string(seed)},
             keys};
}

// A bystander, Dan in slot 5 on node 9, logs in and quits: the next program
// after every door's change.
constexpr int kBystanderSlot = 5;
constexpr int kBystanderNode = 9;
const Run kBystander = door(kBystanderNode, kToMenu + "Qyx");

void add_bystander(const GameDir& dir) {
  dir.add_player(kBystanderSlot, "Dan", e2e::evangelist("Dan"));
  dir.node(kBystanderNode, "Dan");
}

Scenario wire() {
  return {"wire",
          [](const GameDir& dir) {
            common::player bob = e2e::evangelist("Bob");
            bob.money = 1000.0f;
            dir.add_player(1, "Bob", bob);
            dir.node(1, "Bob");
            // Slot 23 spans bytes 4071..4248 of the player file: its write
            // crosses a page and may come back torn after a power cut.
            dir.add_player(23, "Carl", e2e::evangelist("Carl"));
            add_bystander(dir);
          },
          door(1, kToMenu + "IEDB23\r5\rxBXQyx"),
          kBystander,
          [](const std::string& dir) { return money_of(dir, 1) + money_of(dir, 23); }};
}

Scenario sabotage() {
  return {"sabotage",
          [](const GameDir& dir) {
            dir.add_player(1, "Pete", e2e::evangelist("Sneaky Pete"));
            dir.node(1, "Pete");
            common::player vic = e2e::evangelist("Victor");
            vic.church = 3;
            vic.congsize = 4;
            vic.money = 3000.0f;
            vic.scandal = 20;
            dir.add_player(2, "Vic", vic);
            add_bystander(dir);
          },
          // Diva, drawn to a scandal by this seed.
          door(1, kToMenu + "IB2\r10\rxXQyx", 3002),
          kBystander,
          [](const std::string& dir) {
            const common::player v = player_in(dir, 2);
            return money_of(dir, 1) + money_of(dir, 2) + " members " + std::to_string(v.congsize) +
                   " scandals " + std::to_string(v.scandal) + messages(dir);
          }};
}

Scenario spy() {
  return {"spy",
          [](const GameDir& dir) {
            dir.add_player(2, "Spy", e2e::evangelist("Sneaky Pete"));
            dir.node(2, "Spy");
            dir.add_player(7, "Vic", e2e::evangelist("Victor"));
            add_bystander(dir);
          },
          door(2, kToMenu + "G7\rxQyx"),
          kBystander,
          // The spy's three minutes go with his message.
          [](const std::string& dir) {
            return std::to_string(player_in(dir, 2).plytime) + messages(dir);
          }};
}

Scenario registration() {
  return {"registration",
          [](const GameDir& dir) {
            dir.node(1, "Newbie");
            add_bystander(dir);
          },
          door(1, "xxBrother Bob\rxxQy"),
          kBystander,
          [](const std::string& dir) {
            return file_of(dir, common::kNameFile) + "|" + player_in(dir, 1).handle.str();
          }};
}

// Saint Sam, sober and rich enough on the last street in his best clothes:
// God makes him the winner when his choir is full.
common::player on_the_last_street(int16_t choir) {
  common::player sam = e2e::evangelist("Saint Sam");
  sam.church = 99;
  sam.choir = choir;
  sam.wardrobe = 10;
  sam.money = 5000000.0f;
  return sam;
}

// Sam's choir is too small: God tells every player with a church above the
// fifth street.
Scenario broadcast() {
  return {"god-broadcast",
          [](const GameDir& dir) {
            dir.add_player(3, "Sam", on_the_last_street(10));
            dir.node(3, "Sam");
            for (const int slot : {1, 2, 9, 12}) {
              common::player p = e2e::evangelist(e2e::numbered("P", slot));
              p.church = 40;
              dir.add_player(slot, e2e::numbered("U", slot), p);
            }
            add_bystander(dir);
          },
          door(3, "xxxxQyx"),
          kBystander,
          [](const std::string& dir) { return messages(dir); }};
}

Scenario win() {
  return {"god-win",
          [](const GameDir& dir) {
            dir.add_player(4, "Sam", on_the_last_street(99));
            dir.node(4, "Sam");
            add_bystander(dir);
          },
          door(4, "xxxxx"),
          kBystander,
          [](const std::string& dir) { return file_of(dir, common::kGodFile); }};
}

// Players away 0 to 15 days with a limit of 14: two are deleted, one of them
// with messages waiting. The next program is pbmaint again on the same day,
// so the game must show every player aged exactly once.
Scenario maintenance() {
  const std::vector<std::string> env{"PEWBR_FAST=1", "PEWBR_TODAY=2026-05-02"};
  return {"pbmaint-day",
          [](const GameDir& dir) {
            common::lastonxxx days = dir.days();
            for (int slot = 1; slot <= 8; ++slot) {
              common::player p = e2e::evangelist(e2e::numbered("P", slot));
              p.plytime = 17;
              p.drunk = 2;
              dir.add_player(slot, e2e::numbered("U", slot), p);
              days.days_since[slot] = static_cast<int16_t>(slot * 2 - 1);
            }
            days.days_since[7] = 14;  // deleted
            common::player across = e2e::evangelist("P23");  // a record across a page
            across.plytime = 17;
            dir.add_player(23, "U23", across);
            days.days_since[23] = 3;
            dir.set_days(days);
            dir.post(0, 7, "For the one who goes.");
            dir.post(1, 2, "For the one who stays.");
            std::ofstream(dir.file("pbmaint.day")) << "2026-05-01\n";
          },
          Run{{PBMAINT_BIN}, env, ""},
          Run{{PBMAINT_BIN}, env, ""},
          [](const std::string& dir) {
            std::string all = read_file(dir + "/pbmaint.day");
            for (const auto& f : {common::kPlayerFile, common::kNameFile, common::kRecipientFile,
                                  common::kDayFile})
              all += "|" + file_of(dir, f);
            return all;
          }};
}

// A game with players replaced by a fresh one; the next program is pbmaint.
Scenario reset() {
  return {"pbreset",
          [](const GameDir& dir) {
            for (int slot = 1; slot <= 4; ++slot)
              dir.add_player(slot, e2e::numbered("U", slot), e2e::evangelist("P"));
            dir.post(0, 2, "An old message.");
            common::godxxx g;
            g.won = common::kWon;
            dir.set_god(2, g);
          },
          Run{{PBRESET_BIN, "--force", "--delete-days", "7"}, {"PEWBR_FAST=1"}, ""},
          Run{{PBMAINT_BIN}, {"PEWBR_FAST=1", "PEWBR_TODAY=2026-05-02"}, ""},
          [](const std::string& dir) {
            std::string all;
            for (const auto& f : common::kDataFiles) all += "|" + file_of(dir, f);
            return all;
          }};
}

}  // namespace

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::vector<Scenario> scenarios() {
  return {wire(), sabotage(), spy(), registration(), broadcast(), win(), maintenance(), reset()};
}

}  // namespace crash
