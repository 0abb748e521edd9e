#pragma once
// DOS-style sharing modes and region locks for files that several processes
// (door nodes and the maintenance run) use at once.
//
// Built on Linux open file description locks, which belong to one open() and
// die with it, never on classic per-process record locks (those vanish when
// any descriptor of the file is closed). The sharing claims live on lock bytes
// at 1 TiB (2^40), far beyond any data offset, so data bytes are never touched
// by the scheme. Nothing here creates, extends or truncates a file.
//
// A forked child shares the open file descriptions of its parent's handles,
// and with them their claims and locks, until it closes its copies or exits.

#include <cstdint>
#include <span>
#include <string>

namespace platform {

enum class Access { read, write, read_write };
enum class Sharing { deny_none, deny_write, deny_read_write };

enum class OpenResult {
  ok,
  conflict,  // another open (in any process) forbids this one; retry later
  missing,   // the file does not exist
  failed,    // any other error (permissions, not a regular file, ...)
};

class SharedFile {
 public:
  SharedFile() = default;
  SharedFile(const SharedFile&) = delete;
  SharedFile& operator=(const SharedFile&) = delete;
  SharedFile(SharedFile&& other) noexcept;
  SharedFile& operator=(SharedFile&& other) noexcept;
  ~SharedFile();

  // Opens an existing file with the given access and sharing mode, closing
  // whatever this handle had open. Fails at once with `conflict` when an open
  // held by any other handle, in this process or another, conflicts with it;
  // `conflict` may also mean another open stayed busy claiming for about 1 ms.
  // A file we may not write still opens for Access::read, read-only; such a
  // handle cannot take region locks. With `wait_ms`, a conflict is waited
  // out for up to that long (platform::block_until): the wait sleeps in the
  // system until the opens in the way let go, then claims at once.
  OpenResult open(const std::string& path, Access access, Sharing sharing, int wait_ms = 0);
  bool is_open() const { return fd_ >= 0; }
  // Closing drops the sharing claim and every region lock of this handle.
  void close();

  // Size in bytes when the file was opened, or -1 when closed.
  int64_t size() const;

  // Exclusive lock on [offset, offset + length); fails at once on conflict.
  // A zero length, or a range reaching past 2^40, is refused. Locks of one
  // handle merge rather than conflict; unlock releases exactly the given
  // bytes. A lock beyond the end of the file does not extend it. A handle
  // opened deny read and write on a file this process may write holds the
  // file alone: it is granted every lock without asking the system, since no
  // other open can exist to contend for one. With `wait_ms`, a lock held by
  // another handle is waited for, as open() waits.
  bool lock(uint64_t offset, uint64_t length, int wait_ms = 0);
  bool unlock(uint64_t offset, uint64_t length);

  // Transfer exactly buf.size() bytes at offset. Reading needs read access,
  // writing needs write access and never goes past the end of the file.
  // Either first finishes a change a dead process left half-made in the file
  // (journal::settle); a change that cannot be finished fails the transfer.
  bool read_at(uint64_t offset, std::span<uint8_t> buf) const;
  bool write_at(uint64_t offset, std::span<const uint8_t> buf);
  // Flushes the file's data to the disk (fdatasync).
  bool sync();

 private:
  int fd_ = -1;
  Access access_ = Access::read;
  bool alone_ = false;  // no other open can coexist with this one
  int64_t size_ = -1;
  std::string path_;
};

// The start-up probe: whether the filesystem of the existing file at `path`
// honours the locks above, tried by two opens of it that lock a probe byte of
// their own at the lock bytes. Creates nothing and touches no data byte.
enum class LockSupport {
  honoured,
  broken,    // the locks do not work; `cause` says why
  untested,  // the file could not be opened; its own check will report it
};
struct LockProbe {
  LockSupport support;
  std::string cause;
};
LockProbe probe_locks(const std::string& path);

// Presence marks. A door marks itself present in a game for its whole visit:
// a write lock on a presence byte of its own in the player file, above the
// sharing bytes, through a descriptor opened only for that. The mark shares
// nothing with the sharing claims or region locks, so it blocks nobody; a
// reset holds every presence byte while it replaces the game, so that no door
// arrives meanwhile. A mark lasts until its holder is destroyed or the process
// ends.
class LockHolder {
 public:
  LockHolder() = default;
  explicit LockHolder(int fd) : fd_(fd) {}
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;
  LockHolder(LockHolder&& other) noexcept;
  LockHolder& operator=(LockHolder&& other) noexcept;
  ~LockHolder();
  bool held() const { return fd_ >= 0; }
  int fd() const { return fd_; }
  void release();

 private:
  int fd_ = -1;
};

enum class MarkResult {
  marked,
  busy,      // a reset holds the game, or put a new one in place; try again shortly
  unusable,  // the file cannot be opened for writing, or holds no locks
};

// Claims a free presence byte of the player file at `path`.
MarkResult mark_presence(const std::string& path, LockHolder& mark);
// The mark of a program that is not a door (pbmaint, pbscore): one byte
// they share and a reset's hold covers, so that a reset waits for them, and
// they for a reset; they are not counted among the doors present.
MarkResult mark_maintenance(const std::string& path, LockHolder& mark);

// Slot marks. A door marks the player slot it plays for its whole visit: a
// read lock on that slot's byte of its own, above the presence bytes, so
// that two doors of one player share it. The maintenance run deletes a
// player only while it holds his slot's byte itself, which it cannot while a
// door has the slot marked, and a door cannot mark it meanwhile (`busy`).
MarkResult mark_slot(const std::string& path, int slot, LockHolder& mark);
// Holds slot `slot` against every door's mark until `hold` is released;
// false while a door has it marked, or when the byte cannot be held.
bool hold_slot(const std::string& path, int slot, LockHolder& hold);

// How many doors are present in the game of the player file at `path`:
// 0 when there is no such file.
int doors_present(const std::string& path);

enum class HoldResult {
  held,      // every presence byte, or nothing when there is no player file
  conflict,  // a door is present, or another reset holds the game
  failed,    // the file cannot be opened for writing, or holds no locks
};

// Holds every presence byte of the player file at `path`, the maintenance
// run's too, so that no door or run can mark itself present until `hold` is
// released.
HoldResult hold_out_doors(const std::string& path, LockHolder& hold);

}  // namespace platform
