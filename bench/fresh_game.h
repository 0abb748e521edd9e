#pragma once
// A fresh game's data files in a temporary directory, removed with
// everything in it at the end, and a working directory for the time a
// benchmark runs the door's own code.

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "common/files.h"

namespace bench {

class fresh_game {
 public:
  fresh_game() {
    std::string tmpl =
        (std::filesystem::temp_directory_path() / "pewbr-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    for (const auto& f : common::kDataFiles) {
      const auto bytes = common::fresh_content(f, 14);
      std::ofstream(dir_ / f.name, std::ios::binary)
          .write(reinterpret_cast<const char*>(bytes.data()),
                 static_cast<std::streamsize>(bytes.size()));
    }
  }
  ~fresh_game() {
    std::error_code ec;
    std::filesystem::remove_all(dir_, ec);
  }
  fresh_game(const fresh_game&) = delete;
  fresh_game& operator=(const fresh_game&) = delete;
  const std::filesystem::path& dir() const { return dir_; }

 private:
  std::filesystem::path dir_;
};

// Runs in `dir` while it lives, as a door runs in its game directory.
class working_dir {
 public:
  explicit working_dir(const std::filesystem::path& dir) : old_(std::filesystem::current_path()) {
    std::filesystem::current_path(dir);
  }
  ~working_dir() { std::filesystem::current_path(old_); }
  working_dir(const working_dir&) = delete;
  working_dir& operator=(const working_dir&) = delete;

 private:
  std::filesystem::path old_;
};

}  // namespace bench
