// How fast one node reaches a player record: the codec alone, and a whole
// locked access as the door and pbmaint make it (open with a sharing mode,
// lock the slot, read, write, unlock, close). Every menu command costs a few
// of these, so this bounds how many callers one game directory can serve.
//
//   build/bin/record_bench

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "common/files.h"
#include "common/records.h"
#include "platform/shared_file.h"

namespace {

namespace fs = std::filesystem;

// A fresh player file in a temporary directory, removed at the end.
class PlayerFile {
 public:
  PlayerFile() {
    std::string tmpl = (fs::temp_directory_path() / "pewbr-bench-XXXXXX").string();
    if (mkdtemp(tmpl.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
    dir_ = tmpl;
    path_ = (dir_ / common::kPlayerFile.name).string();
    const auto bytes = common::fresh_content(common::kPlayerFile, 14);
    std::ofstream(path_, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  ~PlayerFile() { fs::remove_all(dir_); }
  const std::string& path() const { return path_; }

 private:
  fs::path dir_;
  std::string path_;
};

void BM_PlayerCodec(benchmark::State& state) {
  common::player p = common::blank_player();
  p.handle.set("Brother Bob");
  for (auto _ : state) {
    const auto bytes = common::encode_player(p);
    p = common::decode_player(bytes);
    benchmark::DoNotOptimize(p);
  }
}
BENCHMARK(BM_PlayerCodec);

void locked_update(benchmark::State& state, platform::Sharing sharing) {
  PlayerFile file;
  const uint64_t offset = 5 * common::kPlayerSize;
  for (auto _ : state) {
    platform::SharedFile f;
    if (f.open(file.path(), platform::Access::read_write, sharing) != platform::OpenResult::ok ||
        !f.lock(offset, common::kPlayerSize)) {
      state.SkipWithError("open or lock refused");
      return;
    }
    common::player_bytes bytes{};
    f.read_at(offset, bytes);
    common::player p = common::decode_player(bytes);
    p.money += 1.0f;
    f.write_at(offset, common::encode_player(p));
    f.unlock(offset, common::kPlayerSize);
  }
}

// The door holds the file alone for each access.
void BM_DoorUpdate(benchmark::State& state) { locked_update(state, platform::Sharing::deny_read_write); }
BENCHMARK(BM_DoorUpdate);

// pbmaint shares the file and relies on the slot's lock.
void BM_MaintUpdate(benchmark::State& state) { locked_update(state, platform::Sharing::deny_none); }
BENCHMARK(BM_MaintUpdate);

}  // namespace
