#pragma once
// The redo journal: makes a change that writes several ranges of several
// files whole or not at all, against the death of the process at any
// instruction and, unless the sysop turned flushing off, against a power cut.
//
// A change is a list of after-images (file, offset, bytes). Commit writes
// them into one fixed-size entry of the journal file beside the data files,
// with a sequence number and a checksum, flushes the journal, marks the entry
// pending, applies the images and marks it applied. Every transfer of a data
// file first reads the journal's header (one pread on a descriptor kept
// open): a pending entry that names the file and whose writer is gone (the
// writer's lock on the journal is free) is applied again before the
// transfer, under that lock. After-images make a second application the same
// as the first. After a reboot the first opener applies again every entry
// whose data may not have reached the disk. A torn entry fails its checksum
// and is dropped: its change had not been applied yet.
//
// The caller of commit() must already hold every range of the change against
// every other reader and writer (sharing modes or region locks); commit only
// takes the journal's lock, last, and never waits for anything while holding
// it, so holds cannot close a circle through it.
//
// File layout (all integers little-endian):
//   header, bytes 0..79 of the first 4096:
//     0 "PEWBRJNL"  8 version (u32, 1)  12 entry bytes (u32, 65536)
//    16 entries (u32, 16)  20 zero (u32)
//    24 seq (u64): the last entry written; it is pending while seq != applied
//    32 applied (u64): the last entry applied
//    40 flushed (u64): every entry up to it is on the disk in its files
//    48 mask (u64): the files named by entry seq, one bit per name hash
//    56 boot id (16 bytes) of the system that wrote the header
//    72 CRC-32 of bytes 0..71 (u32)  76 zero (u32)
//   entry n at 4096 + (n mod 16) * 65536:
//     0 seq (u64)  8 mask (u64)  16 image count (u32)  20 payload bytes (u32)
//    24 CRC-32 of bytes 0..23 and the payload (u32)  28 zero (u32)
//    32 payload: for each image a 32-byte head, then its bytes:
//       0 file name (16 bytes, NUL-padded)  16 offset (u64)  24 length (u32)
//       28 flags (u32; 1: the file ends after these bytes)

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace platform {

class SharedFile;

inline constexpr const char* kJournalFile = "pewbr.jnl";

// What a change costs in flushes: PEWBR_SYNC, in every program alike.
//   off     nothing is flushed; changes are still whole against a killed process
//   normal  the journal is flushed before a change is applied, so every change
//           is whole after a power cut (a recent one may be lost)
//   full    also every data write is flushed before the program goes on
enum class SyncLevel { off, normal, full };

// The level PEWBR_SYNC asks for (normal when unset). False, with `error`,
// for any value but off, normal and full.
bool read_sync_level(SyncLevel& level, std::string& error);

// The after-images of one change, in the order they are applied.
class Change {
 public:
  // The largest change one entry holds: a whole game's data files fit.
  static constexpr std::size_t kMaxBytes = 65536 - 32;
  static constexpr std::size_t kMaxName = 15;

  // `bytes` at `offset` of `file`, a name in the game directory of at most
  // kMaxName characters. The bytes are written through `through` when
  // given (a handle of that file the caller holds), else through the
  // journal's own open of the file, which must exist.
  void write(const char* file, uint64_t offset, std::span<const uint8_t> bytes,
             SharedFile* through = nullptr);
  // The whole content of `file`, which afterwards ends with these bytes; the
  // file is made (0664 less the umask) when missing.
  void replace(const char* file, std::span<const uint8_t> bytes);

  bool empty() const { return images_.empty(); }
  // Bytes of the entry's payload; a change over kMaxBytes is refused.
  std::size_t payload_bytes() const;

  struct Image {
    std::string file;
    uint64_t offset;
    std::vector<uint8_t> bytes;
    bool ends_file;
    SharedFile* through;
  };
  const std::vector<Image>& images() const { return images_; }

 private:
  std::vector<Image> images_;
};

namespace journal {

// Opens the journal of the game in the working directory for the life of
// the process and brings the game up to date: finishes the change a dead
// process left pending, and after a reboot applies again the entries whose
// data may not have reached the disk. A missing journal is made when
// `create` is true (a game set up by an older pbreset has none) and is no
// error otherwise (nothing can be pending in it); without `create`, a
// journal this process may not write is left closed too (a scoreboard run
// by a reading account). False with `error`, for the sysop, when the
// journal cannot be made, opened or read, or is not one.
bool open(bool create, std::string& error);
// Closes the journal; a later open() opens it again.
void close();
// The level read by open().
SyncLevel level();

// Makes `change` whole or not at all. A change of one image that stays
// within one 4096-byte page is written straight to its file (a single
// write, which neither a signal's handler nor a kill can split); every
// other change goes through the journal, with signals held back until it
// is done, so that a signal's exit never comes in the middle. False, with
// the cause in `error`, when it failed (a full disk, a failed write or
// flush): then none of it is applied, or it is whole in the journal and the
// next transfer of one of its files applies it; nothing committed before is
// lost.
bool commit(const Change& change, std::string& error);

// Called before every transfer of the data file `file` (SharedFile does
// it): when a pending change names the file and its writer is gone, applies
// it first; while a live writer applies one, waits for it. False, with
// `error`, when the pending change could not be applied.
bool settle(const std::string& file, std::string& error);

// Writes a fresh, empty journal at `path` (a new file: O_EXCL), flushed at
// normal and full. For pbreset, which sets up a new game with it.
bool create_fresh(const std::string& path, std::string& error);

// Flushes the directory `dir` (its entries: created and renamed files) at
// normal and full; does nothing at off.
bool sync_directory(const std::string& dir, std::string& error);

}  // namespace journal
}  // namespace platform
