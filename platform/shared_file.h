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
  // handle cannot take region locks.
  OpenResult open(const std::string& path, Access access, Sharing sharing);
  bool is_open() const { return fd_ >= 0; }
  // Closing drops the sharing claim and every region lock of this handle.
  void close();

  // Size in bytes, or -1.
  int64_t size() const;

  // Exclusive lock on [offset, offset + length); fails at once on conflict.
  // A zero length, or a range reaching past 2^40, is refused. Locks of one
  // handle merge rather than conflict; unlock releases exactly the given
  // bytes. A lock beyond the end of the file does not extend it.
  bool lock(uint64_t offset, uint64_t length);
  bool unlock(uint64_t offset, uint64_t length);

  // Transfer exactly buf.size() bytes at offset. Reading needs read access,
  // writing needs write access and never goes past the end of the file.
  bool read_at(uint64_t offset, std::span<uint8_t> buf) const;
  bool write_at(uint64_t offset, std::span<const uint8_t> buf);

 private:
  int fd_ = -1;
  Access access_ = Access::read;
};

// True when files in `dir` honour the locks above (the lock test of a
// start-up probe). Uses a short-lived unlinked file; touches nothing else.
bool locks_honoured(const std::string& dir);

}  // namespace platform
