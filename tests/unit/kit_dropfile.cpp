// Drop files: finding them, reading them, refusing broken ones.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kit/dropfile.h"
#include "kit/od.h"
#include "tests/unit/kit_testing.h"

namespace {

using kit_test::temp_dir;

std::string join(const std::vector<std::string>& lines, const char* eol) {
  std::string text;
  for (const std::string& line : lines) text += line + eol;
  return text;
}

std::vector<std::string> door32(const std::string& name, const std::string& minutes, const std::string& emulation,
                                const std::string& node, const std::string& alias = "handle") {
  return {"0", "0", "38400", "Test BBS", "17", name, alias, "100", minutes, emulation, node};
}

// The 52-line form; only the lines the kit reads differ from filler.
std::vector<std::string> door_sys(const std::string& name, const std::string& minutes, const std::string& graphics,
                                  const std::string& node) {
  std::vector<std::string> lines(52, "0");
  lines[0] = "COM0:";
  lines[3] = node;
  lines[9] = name;
  lines[17] = "9999";  // seconds left, not read
  lines[18] = minutes;
  lines[19] = graphics;
  return lines;
}

std::vector<std::string> dorinfo(const std::string& first, const std::string& last, const std::string& graphics,
                                 const std::string& minutes) {
  return {"Test BBS", "SYSOP", "", "COM0", "0 BAUD,N,8,1", "0", first, last, "Town", graphics, "100", minutes};
}

TEST(KitDropFile, ReadsEachFormat) {
  std::vector<std::string> old_door_sys = door_sys("Bo", "9", "GR", "4");
  old_door_sys.resize(31);
  struct row {
    const char* file;
    std::vector<std::string> lines;
    const char* eol;
    int node;
    const char* name;
    int emulation, minutes, file_node;
  } rows[] = {
      {"door32.sys", door32("John Smith", "45", "1", "3"), "\r\n", 1, "John Smith", 1, 45, 3},
      {"DOOR32.SYS", door32("john smith", "45", "0", "2"), "\n", 1, "john smith", 0, 45, 2},
      {"Door32.Sys", door32("  Ann  ", "546", "4", "1"), "\n", 1, "Ann", 4, 546, 1},
      {"door32.sys", door32("Ann", "x", "9", "y"), "\n", 1, "Ann", 4, 0, 0},
      {"door32.sys", door32("", "45", "1", "1", "Shadow"), "\r\n", 1, "Shadow", 1, 45, 1},
      {"door32.sys", door32(" ", "45", "1", "1", " Shadow "), "\n", 1, "Shadow", 1, 45, 1},
      {"DOOR.SYS", door_sys("JOHN SMITH", "30", "GR", "2"), "\r\n", 1, "JOHN SMITH", 1, 30, 2},
      {"door.sys", door_sys("Ann Lee", "30", "NG", "1"), "\n", 1, "Ann Lee", 0, 30, 1},
      {"DOOR.SYS", door_sys("Ann Lee", "-5", "7E", "1"), "\r\n", 1, "Ann Lee", 0, 0, 1},
      {"DOOR.SYS", old_door_sys, "\r\n", 1, "Bo", 1, 9, 4},
      {"DORINFO1.DEF", dorinfo("JOHN", "SMITH", "1", "60"), "\r\n", 1, "JOHN SMITH", 1, 60, 0},
      {"DORINFO1.DEF", dorinfo("JOHN", "SMITH", "2", "60"), "\n", 1, "JOHN SMITH", 1, 60, 0},
      {"DORINFO1.DEF", dorinfo("SYSOP", "", "0", "60"), "\r\n", 1, "SYSOP", 0, 60, 0},
      {"dorinfo3.def", dorinfo("Ann", "Lee", "1", "5"), "\n", 3, "Ann Lee", 1, 5, 0},
      {"DORINFOC.DEF", dorinfo("Ann", "Lee", "1", "5"), "\n", 12, "Ann Lee", 1, 5, 0},
  };
  for (const row& r : rows) {
    temp_dir dir;
    dir.write(r.file, join(r.lines, r.eol));
    std::string error;
    std::string path = kit::find_drop_file(dir.path, r.node, true, &error);
    ASSERT_EQ(path, dir.path + "/" + r.file) << error;
    kit::drop_info info;
    ASSERT_TRUE(kit::read_drop_file(path, &info, &error)) << r.file << ": " << error;
    EXPECT_EQ(info.name, r.name) << r.file;
    EXPECT_EQ(info.emulation, r.emulation) << r.file << " " << r.name;
    EXPECT_EQ(info.minutes_left, r.minutes) << r.file << " " << r.name;
    EXPECT_EQ(info.node, r.file_node) << r.file << " " << r.name;
  }
}

TEST(KitDropFile, FindsTheRightFile) {
  struct row {
    const char* name;
    std::vector<const char*> files;
    int node;
    const char* info_path;  // relative to the directory; "" names the directory
    const char* found;      // "" when an error is expected
  } rows[] = {
      {"DOOR32.SYS first", {"DORINFO1.DEF", "DOOR.SYS", "door32.sys"}, 1, "", "door32.sys"},
      {"DOOR.SYS before DORINFO", {"DORINFO1.DEF", "door.sys"}, 1, "", "door.sys"},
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
    for (const char* f : r.files) dir.write(f, "x\n");
    std::string info_path = *r.info_path != '\0' ? dir.path + "/" + r.info_path : dir.path;
    std::string error;
    std::string path = kit::find_drop_file(info_path, r.node, true, &error);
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
  temp_dir dir;
  kit_test::working_dir here(dir.path);
  std::string error;
  EXPECT_EQ(kit::find_drop_file("", 1, false, &error), "");
  EXPECT_EQ(error, "") << "local play";
  EXPECT_EQ(kit::find_drop_file("", 7, true, &error), "");
  EXPECT_NE(error.find("working directory"), std::string::npos) << error;
  EXPECT_NE(error.find("DORINFO7.DEF"), std::string::npos) << error;
  error.clear();
  dir.write("DOOR32.SYS", "x\n");
  EXPECT_EQ(kit::find_drop_file("", 1, false, &error), "./DOOR32.SYS");
  EXPECT_EQ(kit::find_drop_file("", 1, true, &error), "./DOOR32.SYS");
  EXPECT_EQ(error, "");
}

TEST(KitDropFile, RefusesBrokenFilesNamingThem) {
  std::vector<std::string> short_door_sys = door_sys("Ann", "5", "GR", "1");
  short_door_sys.resize(19);
  struct row {
    const char* file;
    std::string content;
    const char* fault;
  } rows[] = {
      {"DOOR32.SYS", join(std::vector<std::string>(8, "1"), "\r\n"), "too few lines"},
      {"DOOR32.SYS", "", "too few lines"},
      {"DOOR.SYS", join(short_door_sys, "\r\n"), "too few lines"},
      {"DORINFO1.DEF", join({"BBS", "SYSOP"}, "\n"), "too few lines"},
      {"DOOR32.SYS", join(door32("", "5", "1", "1", ""), "\r\n"), "name"},
      {"DOOR32.SYS", join(door32("   ", "5", "1", "1", " "), "\n"), "name"},
      {"DOOR.SYS", join(door_sys("", "5", "GR", "1"), "\r\n"), "name"},
      {"DORINFO1.DEF", join(dorinfo("", "", "1", "5"), "\n"), "name"},
      {"CALLER.TXT", join(door32("Ann", "5", "1", "1"), "\n"), "not a drop file"},
  };
  for (const row& r : rows) {
    temp_dir dir;
    std::string path = dir.write(r.file, r.content);
    kit::drop_info info;
    std::string error;
    EXPECT_FALSE(kit::read_drop_file(path, &info, &error)) << r.file << " " << r.fault;
    EXPECT_NE(error.find(path), std::string::npos) << error;
    EXPECT_NE(error.find(r.fault), std::string::npos) << error;
  }
}

TEST(KitDropFile, InfoPathIsCutToFit) {
  for (size_t length : {0u, 10u, 59u, 60u, 300u}) {
    std::string path(length, 'p');
    od_set_info_path(path.c_str());
    EXPECT_EQ(od_control.info_path, path.substr(0, 59)) << length;
  }
  od_set_info_path("");
}

}  // namespace
