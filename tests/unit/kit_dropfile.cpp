// Drop files: finding them, reading them, refusing broken ones.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "kit/dropfile.h"
#include "kit/od.h"
#include "tests/unit/kit_testing.h"

namespace {

using kit_test::temp_dir;

// Every line, the last included, ends with eol: {"a", "b"} joined with "\r\n" gives "a\r\nb\r\n".
std::string join(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

std::vector<std::string> door32(const std::string& name, const std::string& minutes, const std::string& emulation,
                                const std::string& alias = "handle", const std::string& type = "0",
                                const std::string& handle = "0") {
  return {type, handle, "38400", "Test BBS", "17", name, alias, "100", minutes, emulation, "1"};
}

// `count` filler lines with the given ones (1-based) set.
std::vector<std::string> filled(size_t count, const std::vector<std::pair<int, std::string>>& set) {
  // n counts from 1, as the readers' error messages do, and must lie within count.
  std::vector<std::string> lines(count, "0");
  for (const auto& [n, text] : set) lines[static_cast<size_t>(n - 1)] = text;
  return lines;
}

// The 52-line form; only the lines the kit reads differ from filler.
std::vector<std::string> door_sys(const std::string& name, const std::string& minutes, const std::string& graphics,
                                  const std::string& port = "COM0:") {
  return filled(52, {{1, port}, {10, name}, {18, "9999"}, {19, minutes}, {20, graphics}});
}

std::vector<std::string> dorinfo(const std::string& first, const std::string& last, const std::string& graphics,
                                 const std::string& minutes) {
  return {"Test BBS", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", first, last, "Town", graphics, "100", minutes};
}

std::vector<std::string> chain(const std::string& alias, const std::string& real, const std::string& ansi,
                               const std::string& seconds) {
  return filled(31, {{2, alias}, {3, real}, {14, ansi}, {16, seconds}});
}

std::vector<std::string> callinfo(const std::string& name, const std::string& minutes, const std::string& colour) {
  return filled(40, {{1, name}, {5, minutes}, {6, colour}, {28, "REMOTE"}});
}

std::vector<std::string> sfdoors(const std::string& name, const std::string& minutes, const std::string& graphics) {
  return filled(30, {{2, name}, {5, "0"}, {7, minutes}, {10, graphics}});
}

// Each row writes one file with its own name case and line ending, lets find_drop_file locate it
// and checks what read_drop_file takes from it. Names are trimmed and an empty or blank one falls
// back to the alias; a DOOR32.SYS graphics value above 4 counts as 4, and a negative time left
// becomes -1.
TEST(KitDropFile, ReadsEachFormat) {
  std::vector<std::string> old_door_sys = door_sys("Bo", "9", "GR");
  old_door_sys.resize(31);
  std::vector<std::string> short_door_sys = door_sys("Bo", "9", "GR");
  short_door_sys.resize(20);
  struct row {
    const char* file;
    std::vector<std::string> lines;
    const char* eol;
    int node;
    const char* name;
    int emulation, minutes, socket;
  } rows[] = {
      {"door32.sys", door32("John Smith", "45", "1"), "\r\n", 1, "John Smith", 1, 45, -1},
      {"DOOR32.SYS", door32("john smith", "45", "0"), "\n", 1, "john smith", 0, 45, -1},
      {"Door32.Sys", door32("  Ann  ", "546", "4"), "\n", 1, "Ann", 4, 546, -1},
      {"door32.sys", door32("Ann", "5", "9"), "\n", 1, "Ann", 4, 5, -1},
      {"door32.sys", door32("Ann", "-3", "2"), "\n", 1, "Ann", 2, -1, -1},
      {"door32.sys", door32("", "45", "1", "Shadow"), "\r\n", 1, "Shadow", 1, 45, -1},
      {"door32.sys", door32(" ", "45", "1", " Shadow "), "\n", 1, "Shadow", 1, 45, -1},
      {"door32.sys", door32("Ann", "45", "3", "a", "2", "5"), "\r\n", 1, "Ann", 3, 45, 5},
      {"door32.sys", door32("Ann", "45", "1", "a", "2", "-1"), "\r\n", 1, "Ann", 1, 45, -1},
      {"door32.sys", door32("Ann", "45", "1", "a", "1", "3"), "\r\n", 1, "Ann", 1, 45, -1},
      {"DOOR.SYS", door_sys("JOHN SMITH", "30", "GR"), "\r\n", 1, "JOHN SMITH", 1, 30, -1},
      {"door.sys", door_sys("Ann Lee", "30", "NG", "COM0:STDIO"), "\n", 1, "Ann Lee", 0, 30, -1},
      {"DOOR.SYS", door_sys("Ann Lee", "-5", "7E", "COM1:"), "\r\n", 1, "Ann Lee", 0, -1, -1},
      {"chain.txt", chain("Shadow", "Ann", "1", "-30"), "\r\n", 1, "Ann", 1, -1, -1},
      {"door32.sys", door32("Ann", "0", "1"), "\n", 1, "Ann", 1, 0, -1},
      {"door32.sys", door32("Ann", "45", "1", "a", "2", "65536"), "\r\n", 1, "Ann", 1, 45, 65536},
      {"door32.sys", door32("Ann", "45", "1", "a", "2", "-7"), "\r\n", 1, "Ann", 1, 45, -7},
      {"DOOR.SYS", door_sys("Ann Lee", "30", "GR", "COM0:SOCKET12"), "\r\n", 1, "Ann Lee", 1, 30, 12},
      {"DOOR.SYS", door_sys("Ann Lee", "30", "GR", "com0:socket7"), "\n", 1, "Ann Lee", 1, 30, 7},
      {"DOOR.SYS", old_door_sys, "\r\n", 1, "Bo", 1, 9, -1},
      {"DOOR.SYS", short_door_sys, "\n", 1, "Bo", 1, 9, -1},
      {"DORINFO1.DEF", dorinfo("JOHN", "SMITH", "1", "60"), "\r\n", 1, "JOHN SMITH", 1, 60, -1},
      {"DORINFO1.DEF", dorinfo("JOHN", "SMITH", "2", "60"), "\n", 1, "JOHN SMITH", 1, 60, -1},
      {"DORINFO1.DEF", dorinfo("SYSOP", "", "0", "60"), "\r\n", 1, "SYSOP", 0, 60, -1},
      {"dorinfo3.def", dorinfo("Ann", "Lee", "1", "5"), "\n", 3, "Ann Lee", 1, 5, -1},
      {"DORINFOC.DEF", dorinfo("Ann", "Lee", "1", "5"), "\n", 12, "Ann Lee", 1, 5, -1},
      {"CHAIN.TXT", chain("Shadow", "Ann Lee", "1", "3600.000"), "\n", 1, "Ann Lee", 1, 60, -1},
      {"chain.txt", chain("Shadow", "", "0", "90"), "\r\n", 1, "Shadow", 0, 2, -1},
      {"chain.txt", chain("Shadow", "Ann", "1", "30"), "\r\n", 1, "Ann", 1, 1, -1},
      {"CALLINFO.BBS", callinfo("Ann Lee", "25", "COLOR"), "\r\n", 1, "Ann Lee", 1, 25, -1},
      {"callinfo.bbs", callinfo("Ann Lee", "25", "MONO"), "\n", 1, "Ann Lee", 0, 25, -1},
      {"SFDOORS.DAT", sfdoors("Ann Lee", "40", "TRUE"), "\r\n", 1, "Ann Lee", 1, 40, -1},
      {"sfdoors.dat", sfdoors("Ann Lee", "40", "FALSE"), "\n", 1, "Ann Lee", 0, 40, -1},
  };
  // The socket is the comm handle as written only when comm type is 2, so handles -7 and 65536
  // come through while type 1 gives -1; DOOR.SYS takes it from a port ending SOCKETn in either
  // case. Among GR, NG and 7E only GR turns on DOOR.SYS graphics.
  for (const row& r : rows) {
    temp_dir dir;
    dir.write(r.file, join(r.lines, r.eol));
    std::string error;
    // The search must land on the one file written, in its own letter case; DORINFOC.DEF answers
    // node 12 and dorinfo3.def node 3, so nodes from 10 up are letters counting from A.
    std::string path = kit::find_drop_file({dir.path, r.node, false, true}, &error);
    ASSERT_EQ(path, dir.path + "/" + r.file) << error;
    kit::drop_info info;
    ASSERT_TRUE(kit::read_drop_file(path, &info, &error)) << r.file << ": " << error;
    EXPECT_EQ(info.name, r.name) << r.file;
    EXPECT_EQ(info.emulation, r.emulation) << r.file << " " << r.name;
    EXPECT_EQ(info.minutes_left, r.minutes) << r.file << " " << r.name;
    EXPECT_EQ(info.socket, r.socket) << r.file << " " << r.name;
  }
}

// One fixed time an hour back, computed once for the whole program; FindsTheRightFile gives it to
// every file so none is newer than another and only the order of formats decides.
const auto kOneMoment = std::filesystem::file_time_type::clock::now() - std::chrono::hours(1);

// Without a newer file the formats are tried in the order DOOR32.SYS, DOOR.SYS, DORINFOn.DEF,
// CHAIN.TXT, CALLINFO.BBS, SFDOORS.DAT, in any letter case, and DORINFO counts only for this node.
// A path naming a file takes that file, matching another case if needed, and a missing one is an
// error naming the path.
TEST(KitDropFile, FindsTheRightFile) {
  struct row {
    const char* name;
    std::vector<const char*> files;
    int node;
    const char* info_path;  // relative to the directory; "" names the directory
    const char* found;      // "" when an error is expected
  } rows[] = {
      {"DOOR32.SYS first", {"DORINFO1.DEF", "DOOR.SYS", "door32.sys", "CHAIN.TXT"}, 1, "", "door32.sys"},
      {"DOOR.SYS before DORINFO", {"DORINFO1.DEF", "door.sys"}, 1, "", "door.sys"},
      {"DORINFO before CHAIN.TXT", {"chain.txt", "DORINFO1.DEF"}, 1, "", "DORINFO1.DEF"},
      {"CHAIN.TXT before CALLINFO.BBS", {"CALLINFO.BBS", "chain.txt", "SFDOORS.DAT"}, 1, "", "chain.txt"},
      {"CALLINFO.BBS before SFDOORS.DAT", {"SFDOORS.DAT", "callinfo.bbs"}, 1, "", "callinfo.bbs"},
      {"SFDOORS.DAT alone", {"sfdoors.dat"}, 1, "", "sfdoors.dat"},
      {"this node's DORINFO", {"DORINFO1.DEF", "DORINFO3.DEF"}, 3, "", "DORINFO3.DEF"},
      {"never another node's DORINFO", {"DORINFO1.DEF"}, 3, "", ""},
      {"node 10 is A", {"DORINFOA.DEF", "DORINFO1.DEF"}, 10, "", "DORINFOA.DEF"},
      {"file named in another case", {"door32.sys"}, 1, "DOOR32.SYS", "door32.sys"},
      {"file named exactly", {"DOOR.SYS", "door32.sys"}, 1, "DOOR.SYS", "DOOR.SYS"},
      {"no drop file in the directory", {"readme.txt"}, 1, "", ""},
      {"named file missing", {"DOOR.SYS"}, 1, "door32.sys", ""},
      {"other node's DORINFO only", {"DORINFO2.DEF"}, 3, "", ""},
  };
  for (const row& r : rows) {
    temp_dir dir;
    // Written at one moment: the order of the formats decides.
    for (const char* f : r.files) std::filesystem::last_write_time(dir.write(f, "x\n"), kOneMoment);
    std::string info_path = *r.info_path != '\0' ? dir.path + "/" + r.info_path : dir.path;
    std::string error;
    std::string path = kit::find_drop_file({info_path, r.node, false, true}, &error);
    // An expected failure must both return an empty path and name the searched path, directory or
    // file, in the error.
    if (*r.found != '\0') {
      EXPECT_EQ(path, dir.path + "/" + r.found) << r.name;
      EXPECT_EQ(error, "") << r.name;
    } else {
      EXPECT_EQ(path, "") << r.name;
      EXPECT_NE(error.find(info_path), std::string::npos) << r.name << ": " << error;
    }
  }
}

// Local play only when no switch named a drop file: a caller must never get
// to type whose account he plays.
TEST(KitDropFile, NoneInTheWorkingDirectory) {
  // With no path the working directory is searched and a hit comes back as ./NAME. The fourth
  // field decides what an empty search means: false gives no path and no error, for local play;
  // true gives an error naming the working directory and this node's DORINFOn.DEF.
  temp_dir dir;
  kit_test::working_dir here(dir.path);
  std::string error;
  EXPECT_EQ(kit::find_drop_file({"", 1, false, false}, &error), "");
  EXPECT_EQ(error, "") << "local play";
  EXPECT_EQ(kit::find_drop_file({"", 7, false, true}, &error), "");
  EXPECT_NE(error.find("working directory " + std::filesystem::current_path().string() + ":"), std::string::npos)
      << error;
  EXPECT_NE(error.find("DORINFO7.DEF"), std::string::npos) << error;
  // Cleared so the last check sees only what the two calls below write.
  error.clear();
  dir.write("DOOR32.SYS", "x\n");
  EXPECT_EQ(kit::find_drop_file({"", 1, false, false}, &error), "./DOOR32.SYS");
  EXPECT_EQ(kit::find_drop_file({"", 1, false, true}, &error), "./DOOR32.SYS");
  EXPECT_EQ(error, "");
}

// A needed line missing or a number that is not one: the error names the
// file and the line.
TEST(KitDropFile, RefusesBrokenFilesNamingThem) {
  std::vector<std::string> short_door_sys = door_sys("Ann", "5", "GR");
  short_door_sys.resize(19);
  std::vector<std::string> short_callinfo = callinfo("Ann", "5", "COLOR");
  short_callinfo.resize(5);
  struct row {
    const char* file;
    std::string content;
    const char* fault;
  } rows[] = {
      {"DOOR32.SYS", join(std::vector<std::string>(8, "1"), "\r\n"), "line 9 (time left) is missing"},
      {"DOOR32.SYS", "", "line 6 (caller's name) is missing"},
      {"DOOR32.SYS", join(door32("Ann", "x", "1"), "\r\n"), "line 9 (time left) is not a number: \"x\""},
      {"DOOR32.SYS", join(door32("Ann", "5", "ANSI"), "\n"), "line 10 (graphics) is not a number"},
      {"DOOR32.SYS", join(door32("Ann", "5", "1", "a", "two"), "\n"), "line 1 (comm type) is not a number"},
      {"DOOR32.SYS", join(door32("Ann", "5", "1", "a", "2", "5x"), "\n"), "line 2 (comm handle) is not a number"},
      {"DOOR32.SYS", join(door32("Ann", "5", "1", "a", "2", "99999999999"), "\n"), "line 2 (comm handle) is not a socket handle"},
      {"DOOR32.SYS", join(door32("Ann", "1.5.2", "1"), "\n"), "line 9 (time left) is not a number"},
      {"DOOR.SYS", join(short_door_sys, "\r\n"), "line 20 (graphics) is missing"},
      {"DOOR.SYS", join(door_sys("Ann", "", "GR"), "\r\n"), "line 19 (time left) is not a number: \"\""},
      {"DOOR.SYS", join(door_sys("Ann", "5", "GR", "COM0:SOCKET"), "\n"), "line 1 (comm port) has no socket number"},
      {"DOOR.SYS", join(door_sys("Ann", "5", "GR", "COM0:SOCKETx"), "\n"), "line 1 (comm port) has no socket"},
      {"DORINFO1.DEF", join({"BBS", "SYSOP"}, "\n"), "line 7 (caller's name) is missing"},
      {"DORINFO1.DEF", join(dorinfo("Ann", "Lee", "yes", "5"), "\n"), "line 10 (graphics) is not a number"},
      {"CHAIN.TXT", join(chain("a", "Ann", "1", "lots"), "\n"), "line 16 (time left) is not a number"},
      {"CALLINFO.BBS", join(short_callinfo, "\n"), "line 6 (graphics) is missing"},
      {"SFDOORS.DAT", join({"1", "Ann"}, "\n"), "line 7 (time left) is missing"},
      {"DOOR32.SYS", join(door32("", "5", "1", ""), "\r\n"), "line 6 (caller's name) is empty"},
      {"DOOR32.SYS", join(door32("   ", "5", "1", " "), "\n"), "line 6 (caller's name) is empty"},
      {"DOOR.SYS", join(door_sys("", "5", "GR"), "\r\n"), "line 10 (caller's name) is empty"},
      {"DORINFO1.DEF", join(dorinfo("", "", "1", "5"), "\n"), "line 7 (caller's name) is empty"},
      {"CALLER.TXT", join(door32("Ann", "5", "1"), "\n"), "not a drop file"},
  };
  // Every error starts with the file's path and holds the row's words. Numbers must be whole, so
  // 5x and 1.5.2 are refused; a comm handle of 99999999999 is refused as no socket handle, though
  // 65536 reads above; a name of spaces counts as empty; and CALLER.TXT is not a drop file even
  // with DOOR32.SYS content.
  for (const row& r : rows) {
    temp_dir dir;
    std::string path = dir.write(r.file, r.content);
    kit::drop_info info;
    std::string error;
    EXPECT_FALSE(kit::read_drop_file(path, &info, &error)) << r.file << " " << r.fault;
    EXPECT_EQ(error.find(path), 0u) << error;
    EXPECT_NE(error.find(r.fault), std::string::npos) << error << " / " << r.fault;
  }
}

// Lengths from 0 to 5000 must each come back whole; the empty path set at the end keeps the last
// length from reaching the tests that follow.
TEST(KitDropFile, InfoPathIsTakenWhole) {
  for (size_t length : {0u, 10u, 59u, 60u, 300u, 5000u}) {
    std::string path(length, 'p');
    od_set_info_path(path.c_str());
    EXPECT_EQ(od_control.info_path, path) << length;
  }
  od_set_info_path("");
}


// A node directory keeps the drop files of every door that ran there: the
// one the BBS wrote last is this door's. /N reads its DORINFOn.DEF alone.
TEST(KitDropFile, TakesTheFileWrittenLast) {
  namespace fs = std::filesystem;
  // Age beats format order: DOOR.SYS written now wins over DOOR32.SYS written 90 minutes ago, and
  // CHAIN.TXT wins over files 5 minutes old. A newer DORINFO of another node is skipped, and
  // node_only finds nothing without this node's DORINFO.
  struct row {
    const char* name;
    std::vector<std::pair<const char*, int>> files;  // name, minutes ago written
    int node;
    bool node_only;
    const char* found;  // "" when none is found
  } rows[] = {
      {"fresh DOOR.SYS beside a stale DOOR32.SYS", {{"DOOR32.SYS", 90}, {"DOOR.SYS", 0}}, 1, false, "DOOR.SYS"},
      {"fresh DOOR32.SYS beside a stale DOOR.SYS", {{"DOOR.SYS", 90}, {"door32.sys", 1}}, 1, false, "door32.sys"},
      {"fresh CHAIN.TXT beats all", {{"DOOR32.SYS", 5}, {"DORINFO1.DEF", 5}, {"CHAIN.TXT", 0}}, 1, false, "CHAIN.TXT"},
      {"another node's fresh DORINFO is no candidate", {{"DORINFO2.DEF", 0}, {"DOOR.SYS", 9}}, 1, false, "DOOR.SYS"},
      {"/N3 takes DORINFO3.DEF beside a fresher DOOR32.SYS", {{"DORINFO3.DEF", 60}, {"DOOR32.SYS", 0}}, 3, true,
       "DORINFO3.DEF"},
      {"/N3 with only a DOOR32.SYS", {{"DOOR32.SYS", 0}}, 3, true, ""},
  };
  for (const row& r : rows) {
    temp_dir dir;
    // Each file is dated now minus its minutes, so 0 marks the newest.
    for (const auto& [file, ago] : r.files)
      fs::last_write_time(dir.write(file, "x\n"), fs::file_time_type::clock::now() - std::chrono::minutes(ago));
    std::string error;
    std::string path = kit::find_drop_file({dir.path, r.node, r.node_only, true}, &error);
    if (*r.found != '\0') {
      EXPECT_EQ(path, dir.path + "/" + r.found) << r.name << ": " << error;
    } else {
      EXPECT_EQ(path, "") << r.name;
      // The /N3 error names the directory and the one file it wanted.
      EXPECT_NE(error.find(dir.path + ": no DORINFO3.DEF there"), std::string::npos) << r.name << ": " << error;
    }
  }
}

// What cannot be opened says why, in the system's words.
TEST(KitDropFile, ANamedFileThatCannotBeTakenGivesTheSystemsReason) {
  // Each path fails its own way: through a plain file, through a 300-character component, into an
  // empty subdirectory, and onto a FIFO; the first three reasons are the system's error texts.
  temp_dir dir;
  const std::string plain = dir.write("plain", "x\n");
  std::filesystem::create_directory(dir.path + "/sub");
  // A FIFO stands where DOOR32.SYS would be; it must be refused as not a regular file rather than
  // read.
  ASSERT_EQ(mkfifo((dir.path + "/DOOR32.SYS").c_str(), 0600), 0);
  struct row {
    std::string info_path;
    const char* reason;
  } rows[] = {
      {plain + "/DOOR32.SYS", "Not a directory"},
      {dir.path + "/" + std::string(300, 'n') + "/DOOR.SYS", "File name too long"},
      {dir.path + "/sub/DOOR.SYS", "drop file not found: No such file or directory"},
      {dir.path + "/DOOR32.SYS", "not a regular file"},
  };
  for (const row& r : rows) {
    std::string error;
    EXPECT_EQ(kit::find_drop_file({r.info_path, 1, false, true}, &error), "") << r.info_path;
    // rfind from 0 checks that the error begins with the path and a colon.
    EXPECT_EQ(error.rfind(r.info_path + ": ", 0), 0u) << error;
    EXPECT_NE(error.find(r.reason), std::string::npos) << error;
  }
}

// The BBS in DOOR32.SYS line 4 decides whether the door does the telnet
// work on a socket: not on one that a BBS passes through after doing it.
TEST(KitDropFile, TelnetOnASocketUnlessTheBbsDoesIt) {
  struct row {
    const char* bbs;
    bool telnet;
  } rows[] = {
      {"Synchronet BBS for Linux  Version 3.22a", false},
      {"SYNCHRONET", false},
      {"Test BBS", true},
      {"Mystic BBS", true},
      {"", true},
      {"A Synchronet clone", true},
  };
  for (const row& r : rows) {
    temp_dir dir;
    std::vector<std::string> lines = door32("Ann", "5", "1", "a", "2", "7");
    lines[3] = r.bbs;
    kit::drop_info info;
    std::string error;
    ASSERT_TRUE(kit::read_drop_file(dir.write("DOOR32.SYS", join(lines, "\r\n")), &info, &error)) << error;
    EXPECT_EQ(info.telnet, r.telnet) << r.bbs;
    EXPECT_EQ(info.socket, 7);
  }
  temp_dir dir;
  kit::drop_info info;
  std::string error;
  // DOOR.SYS names no BBS, so its socket, from COM0:SOCKET7, gets telnet.
  ASSERT_TRUE(kit::read_drop_file(dir.write("DOOR.SYS", join(door_sys("Ann", "5", "GR", "COM0:SOCKET7"), "\n")),
                                  &info, &error));
  EXPECT_TRUE(info.telnet) << "DOOR.SYS names no BBS";
}

// The name table keys 35 bytes: a longer name, or one holding a control
// byte, would fold two callers onto one player.
TEST(KitDropFile, NamesTheGameCannotKeep) {
  // unusable_name gives empty for a usable name, otherwise a message: 35 characters pass and 36
  // fail with the length, a control byte such as 0x00, 0x09, 0x1B or 0x7F fails with its hex code
  // and 1-based position, and the byte 0x81 passes.
  struct row {
    std::string name;
    const char* fault;  // "" when usable
  } rows[] = {
      {std::string(35, 'a'), ""},
      {"Bartholomew Fitzgerald-Montgomery I", ""},
      {"Bartholomew Fitzgerald-Montgomery IV", "is 36 characters long; the game keeps at most 35"},
      {std::string("Ann\0Lee", 7), "holds the control byte 0x00 at character 4"},
      {"Ann\x1b[2J", "control byte 0x1B at character 4"},
      {"Ann\x7f", "control byte 0x7F at character 4"},
      {"\tAnn", "control byte 0x09 at character 1"},
      {"M\x81ller", ""},
  };
  for (const row& r : rows) {
    const std::string fault = kit::unusable_name(r.name);
    if (*r.fault == '\0') {
      EXPECT_EQ(fault, "") << r.name;
    } else {
      EXPECT_NE(fault.find(r.fault), std::string::npos) << r.name << ": " << fault;
    }
  }
}

}  // namespace
