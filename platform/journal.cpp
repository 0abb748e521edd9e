#include "platform/journal.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <set>

#include "platform/shared_file.h"

namespace platform {
namespace {

constexpr char kMagic[8] = {'P', 'E', 'W', 'B', 'R', 'J', 'N', 'L'};
constexpr uint32_t kVersion = 1;
constexpr uint64_t kEntryBytes = 65536;
constexpr uint64_t kEntries = 16;
constexpr uint64_t kFirstEntry = 4096;
constexpr uint64_t kFileBytes = kFirstEntry + kEntries * kEntryBytes;
constexpr std::size_t kHeaderBytes = 80;
constexpr std::size_t kEntryHead = 32;
constexpr std::size_t kImageHead = 32;
constexpr uint64_t kPage = 4096;
constexpr uint32_t kEndsFile = 1;
// The writer's lock, far above the file's bytes.
constexpr off_t kWriterByte = static_cast<off_t>(uint64_t{1} << 40);

using BootId = std::array<uint8_t, 16>;

// ---- little-endian fields and the checksum

void put32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void put64(uint8_t* p, uint64_t v) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t get32(const uint8_t* p) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | p[i];
  return v;
}
uint64_t get64(const uint8_t* p) {
  uint64_t v = 0;
  for (int i = 7; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

constexpr std::array<uint32_t, 256> crc_table() {
  std::array<uint32_t, 256> t{};
  for (uint32_t n = 0; n < 256; ++n) {
    uint32_t c = n;
    for (int k = 0; k < 8; ++k) c = (c & 1u) != 0 ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    t[n] = c;
  }
  return t;
}
constexpr std::array<uint32_t, 256> kCrcTable = crc_table();

// CRC-32 (the zlib one), continued from `crc`.
uint32_t crc32(std::span<const uint8_t> bytes, uint32_t crc = 0) {
  crc = ~crc;
  for (const uint8_t b : bytes) crc = kCrcTable[(crc ^ b) & 0xFFu] ^ (crc >> 8);
  return ~crc;
}

// One bit per file name, from its FNV-1a hash: a reader tests whether a
// pending change may touch its file with one AND.
uint64_t name_bit(std::string_view name) {
  uint64_t h = 0xcbf29ce484222325u;
  for (const char c : name) h = (h ^ static_cast<uint8_t>(c)) * 0x100000001b3u;
  return uint64_t{1} << (h % 64);
}

std::string cause(const std::string& what, int err) {
  return std::string(kJournalFile) + ": " + what + ": " + std::strerror(err);
}

// ---- the state of the process

struct Header {
  uint64_t seq = 0;
  uint64_t applied = 0;
  uint64_t flushed = 0;
  uint64_t mask = 0;
  BootId boot{};
  bool intact = true;  // the checksum matched
};

struct Entry {
  uint64_t seq = 0;
  std::vector<Change::Image> images;
};

int journal_fd = -1;
// The header's page, mapped shared: a transfer checks the header without a
// system call.
const uint8_t* header_map = nullptr;
SyncLevel sync_level = SyncLevel::normal;
bool holding = false;  // this process holds the writer's lock

// The system's boot id, read once: a header written under another one was
// written before a reboot. Zero when the system does not tell.
const BootId& this_boot() {
  static const BootId id = [] {
    BootId b{};
    std::ifstream in("/proc/sys/kernel/random/boot_id");
    std::string text;
    std::getline(in, text);
    std::size_t n = 0;
    for (std::size_t i = 0; i + 1 < text.size() && n < b.size(); ++i) {
      if (!std::isxdigit(static_cast<unsigned char>(text[i]))) continue;
      b[n++] = static_cast<uint8_t>(std::stoi(text.substr(i, 2), nullptr, 16));
      ++i;
    }
    return b;
  }();
  return id;
}

// ---- plain transfers

bool pread_all(int fd, uint8_t* p, std::size_t n, uint64_t offset) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t r = ::pread(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = EIO;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool pwrite_all(int fd, const uint8_t* p, std::size_t n, uint64_t offset) {
  for (std::size_t done = 0; done < n;) {
    const ssize_t r = ::pwrite(fd, p + done, n - done, static_cast<off_t>(offset + done));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) {
      if (r == 0) errno = ENOSPC;
      return false;
    }
    done += static_cast<std::size_t>(r);
  }
  return true;
}

bool flush(int fd) {
  int rc;
  do rc = ::fdatasync(fd);
  while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// ---- the writer's lock and held signals

bool writer_lock(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = kWriterByte;
  fl.l_len = 1;
  int rc;
  do rc = ::fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &fl);
  while (rc < 0 && errno == EINTR);
  return rc == 0;
}

// Holds the writer's lock for its lifetime; `held` false when refused.
class WriterLock {
 public:
  explicit WriterLock(bool wait) : held_(writer_lock(journal_fd, F_WRLCK, wait)) {
    holding = held_;
  }
  ~WriterLock() {
    if (held_) writer_lock(journal_fd, F_UNLCK, false);
    holding = false;
  }
  WriterLock(const WriterLock&) = delete;
  WriterLock& operator=(const WriterLock&) = delete;
  bool held() const { return held_; }

 private:
  bool held_;
};

// Every signal that can be held is held back until the end of the scope:
// a handler that ends the program then runs after the change is whole.
class SignalHold {
 public:
  SignalHold() {
    sigset_t all;
    sigfillset(&all);
    sigprocmask(SIG_BLOCK, &all, &saved_);
  }
  ~SignalHold() { sigprocmask(SIG_SETMASK, &saved_, nullptr); }
  SignalHold(const SignalHold&) = delete;
  SignalHold& operator=(const SignalHold&) = delete;

 private:
  sigset_t saved_;
};

// ---- the header

std::array<uint8_t, kHeaderBytes> encode_header(const Header& h) {
  std::array<uint8_t, kHeaderBytes> b{};
  std::memcpy(b.data(), kMagic, sizeof kMagic);
  put32(&b[8], kVersion);
  put32(&b[12], kEntryBytes);
  put32(&b[16], kEntries);
  put64(&b[24], h.seq);
  put64(&b[32], h.applied);
  put64(&b[40], h.flushed);
  put64(&b[48], h.mask);
  std::memcpy(&b[56], h.boot.data(), h.boot.size());
  put32(&b[72], crc32(std::span(b.data(), 72)));
  return b;
}

enum class HeaderState { ok, blank, foreign, unreadable };

HeaderState decode_header(const uint8_t* b, std::size_t n, Header& h) {
  if (std::all_of(b, b + n, [](uint8_t c) { return c == 0; })) return HeaderState::blank;
  if (n < kHeaderBytes || std::memcmp(b, kMagic, sizeof kMagic) != 0 || get32(&b[8]) != kVersion ||
      get32(&b[12]) != kEntryBytes || get32(&b[16]) != kEntries)
    return HeaderState::foreign;
  h.seq = get64(&b[24]);
  h.applied = get64(&b[32]);
  h.flushed = get64(&b[40]);
  h.mask = get64(&b[48]);
  std::memcpy(h.boot.data(), &b[56], h.boot.size());
  h.intact = get32(&b[72]) == crc32(std::span(b, 72));
  return HeaderState::ok;
}

HeaderState read_header(int fd, Header& h) {
  std::array<uint8_t, kHeaderBytes> b{};
  const ssize_t n = ::pread(fd, b.data(), b.size(), 0);
  if (n < 0) return HeaderState::unreadable;
  return decode_header(b.data(), static_cast<std::size_t>(n), h);
}

bool write_header(const Header& h, std::string& error) {
  const auto b = encode_header(h);
  if (pwrite_all(journal_fd, b.data(), b.size(), 0)) return true;
  error = cause("cannot write its header", errno);
  return false;
}

bool pending(const Header& h) { return h.seq != h.applied; }

// ---- entries

uint64_t entry_offset(uint64_t seq) { return kFirstEntry + (seq % kEntries) * kEntryBytes; }

std::vector<uint8_t> encode_entry(uint64_t seq, const Change& change, uint64_t mask) {
  std::vector<uint8_t> b(kEntryHead + change.payload_bytes(), 0);
  put64(&b[0], seq);
  put64(&b[8], mask);
  put32(&b[16], static_cast<uint32_t>(change.images().size()));
  put32(&b[20], static_cast<uint32_t>(change.payload_bytes()));
  std::size_t at = kEntryHead;
  for (const Change::Image& im : change.images()) {
    std::memcpy(&b[at], im.file.data(), im.file.size());
    put64(&b[at + 16], im.offset);
    put32(&b[at + 24], static_cast<uint32_t>(im.bytes.size()));
    put32(&b[at + 28], im.ends_file ? kEndsFile : 0);
    std::copy(im.bytes.begin(), im.bytes.end(), b.begin() + static_cast<long>(at + kImageHead));
    at += kImageHead + im.bytes.size();
  }
  const uint32_t head_crc = crc32(std::span(b.data(), 24));
  put32(&b[24], crc32(std::span(b.data() + kEntryHead, b.size() - kEntryHead), head_crc));
  return b;
}

// Parses a payload whose checksum matched; false when it does not hold
// together (then it was never a whole entry).
bool decode_images(std::span<const uint8_t> p, uint32_t count, std::vector<Change::Image>& out) {
  std::size_t at = 0;
  for (uint32_t i = 0; i < count; ++i) {
    if (p.size() - at < kImageHead) return false;
    const uint8_t* head = p.data() + at;
    const auto name_end = std::find(head, head + 16, uint8_t{0});
    const uint32_t length = get32(head + 24);
    if (name_end == head || name_end == head + 16 || p.size() - at - kImageHead < length)
      return false;
    Change::Image im{std::string(head, name_end), get64(head + 16),
                     std::vector<uint8_t>(head + kImageHead, head + kImageHead + length),
                     (get32(head + 28) & kEndsFile) != 0, nullptr};
    out.push_back(std::move(im));
    at += kImageHead + length;
  }
  return at == p.size();
}

// The whole entry in the slot of `seq`, whatever its own sequence number;
// false when the slot holds no whole entry.
bool read_entry(uint64_t seq, Entry& e) {
  std::array<uint8_t, kEntryHead> head{};
  if (!pread_all(journal_fd, head.data(), head.size(), entry_offset(seq))) return false;
  const uint32_t bytes = get32(&head[20]);
  if (bytes > Change::kMaxBytes || get64(&head[0]) == 0) return false;
  std::vector<uint8_t> payload(bytes);
  if (bytes > 0 && !pread_all(journal_fd, payload.data(), bytes, entry_offset(seq) + kEntryHead))
    return false;
  if (crc32(payload, crc32(std::span(head.data(), 24))) != get32(&head[24])) return false;
  e.seq = get64(&head[0]);
  e.images.clear();
  return decode_images(payload, get32(&head[16]), e.images);
}

// ---- applying images

int open_target(const Change::Image& im) {
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | (im.ends_file ? O_CREAT : 0);
  int fd;
  do fd = ::open(im.file.c_str(), flags, 0664);
  while (fd < 0 && errno == EINTR);
  struct stat st {};
  if (fd >= 0 && (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))) {
    ::close(fd);
    errno = EINVAL;
    return -1;
  }
  return fd;
}

// Writes one image through its own open of the file; flushed when `sync`.
bool apply_by_name(const Change::Image& im, bool sync, std::string& error) {
  const int fd = open_target(im);
  bool ok = fd >= 0 && pwrite_all(fd, im.bytes.data(), im.bytes.size(), im.offset) &&
            (!im.ends_file ||
             ::ftruncate(fd, static_cast<off_t>(im.offset + im.bytes.size())) == 0) &&
            (!sync || flush(fd));
  if (!ok) error = im.file + ": cannot write: " + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

bool apply(const Change::Image& im, bool sync, std::string& error) {
  if (im.through == nullptr) return apply_by_name(im, sync, error);
  if (im.through->write_at(im.offset, im.bytes) && (!sync || im.through->sync())) return true;
  error = im.file + ": cannot write: " + std::strerror(errno);
  return false;
}

bool flush_by_name(const std::string& file, std::string& error) {
  const int fd = open_target(Change::Image{file, 0, {}, false, nullptr});
  const bool ok = fd >= 0 && flush(fd);
  if (!ok) error = file + ": cannot flush: " + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

// Each file of the change once, through the caller's handle where it gave one.
bool flush_files(const Change& change, std::string& error) {
  std::set<std::string> done;
  for (const Change::Image& im : change.images()) {
    if (!done.insert(im.file).second) continue;
    if (im.through == nullptr) {
      if (!flush_by_name(im.file, error)) return false;
    } else if (!im.through->sync()) {
      error = im.file + ": cannot flush: " + std::strerror(errno);
      return false;
    }
  }
  return true;
}

bool syncing() { return sync_level != SyncLevel::off; }

// ---- recovery, under the writer's lock

// The change the dead writer of entry h.seq left: applied again when whole,
// dropped when torn (it had not been applied yet).
bool finish_pending(Header& h, std::string& error) {
  Entry e;
  if (read_entry(h.seq, e) && e.seq == h.seq) {
    for (const Change::Image& im : e.images)
      if (!apply_by_name(im, sync_level == SyncLevel::full, error)) return false;
    h.applied = h.seq;
  } else {
    h.seq = h.applied;
  }
  return write_header(h, error);
}

// After a reboot (or with a header torn by one), the entries past the last
// known flush may have reached the journal but not their files: each whole
// one is applied again in order, up to the first gap. The header then moves
// past every entry in the journal, so none is ever applied again.
bool replay_after_reboot(Header& h, std::string& error) {
  std::map<uint64_t, Entry> found;
  for (uint64_t slot = 0; slot < kEntries; ++slot) {
    Entry e;
    if (read_entry(slot, e) && e.seq % kEntries == slot) found[e.seq] = std::move(e);
  }
  const uint64_t start = h.intact ? h.flushed : 0;
  uint64_t top = start;
  uint64_t last = 0;
  std::set<std::string> files;
  for (auto& [seq, e] : found) {
    top = std::max(top, seq);
    if (seq <= start || (last != 0 && seq != last + 1)) continue;
    for (const Change::Image& im : e.images) {
      if (!apply_by_name(im, false, error)) return false;
      files.insert(im.file);
    }
    last = seq;
  }
  if (syncing())
    for (const std::string& f : files)
      if (!flush_by_name(f, error)) return false;
  h = Header{top, top, top, 0, this_boot(), true};
  return write_header(h, error) && (!syncing() || flush(journal_fd) ||
                                    (error = cause("cannot flush", errno), false));
}

bool bring_up_to_date(Header& h, std::string& error) {
  if (!h.intact || h.boot != this_boot()) return replay_after_reboot(h, error);
  return !pending(h) || finish_pending(h, error);
}

// Flushes the files of the entries after the last flush point up to
// `upto`, which becomes the flush point.
bool flush_through(Header& h, uint64_t upto, std::string& error) {
  if (syncing()) {
    std::set<std::string> files;
    for (uint64_t s = h.flushed + 1; s <= upto; ++s) {
      Entry e;
      if (read_entry(s, e) && e.seq == s)
        for (const Change::Image& im : e.images) files.insert(im.file);
    }
    for (const std::string& f : files)
      if (!flush_by_name(f, error)) return false;
  }
  h.flushed = std::max(h.flushed, upto);
  return true;
}

// Before entry `seq` overwrites the slot of entry seq - kEntries, every
// entry up to seq - 1 must be on the disk in its files. At full they all
// are, always: a reboot then applies nothing again over a flushed write.
bool checkpoint(Header& h, uint64_t seq, std::string& error) {
  if (sync_level != SyncLevel::full && (seq <= kEntries || seq - kEntries <= h.flushed))
    return true;
  return flush_through(h, seq - 1, error);
}

// A journal just made is empty: it takes its full size on the disk at once,
// so that a full disk later never stops a change in the journal, and is
// flushed with the directory that holds it.
bool initialise(int fd, bool made, std::string& error) {
  const auto b = encode_header(Header{0, 0, 0, 0, this_boot(), true});
  const int err = ::posix_fallocate(fd, 0, static_cast<off_t>(kFileBytes));
  if (err != 0) {
    error = cause("cannot set it up", err);
    return false;
  }
  if (!pwrite_all(fd, b.data(), b.size(), 0) || (syncing() && !flush(fd))) {
    error = cause("cannot set it up", errno);
    return false;
  }
  return !made || journal::sync_directory(".", error);
}

// A change of one image within one page cannot be split: one write of a
// few bytes reaches the page cache whole, and a disk writes a page whole.
bool needs_journal(const Change& change) {
  if (change.images().size() != 1) return true;
  const Change::Image& im = change.images().front();
  return im.ends_file ||
         (im.bytes.size() > 0 && im.offset / kPage != (im.offset + im.bytes.size() - 1) / kPage);
}

// A change that could not be made whole in the journal is withdrawn: its
// entry can then never be applied, not even after a reboot.
void withdraw(Header& h, uint64_t seq) {
  const std::array<uint8_t, kEntryHead> zero{};
  pwrite_all(journal_fd, zero.data(), zero.size(), entry_offset(seq));
  h.seq = h.applied;
  std::string ignored;
  write_header(h, ignored);
}

// The header marks the entry pending before it is written, so that a
// writer's death at any point leaves either a whole entry to apply or a
// torn one to drop, never a whole one nobody applies.
bool commit_journalled(const Change& change, std::string& error) {
  if (journal_fd < 0 && !journal::open(true, error)) return false;
  WriterLock lock(true);
  if (!lock.held()) {
    error = cause("cannot lock it", errno);
    return false;
  }
  Header h;
  if (read_header(journal_fd, h) != HeaderState::ok) {
    error = cause("cannot read its header", errno == 0 ? EIO : errno);
    return false;
  }
  if (!bring_up_to_date(h, error)) return false;
  const uint64_t seq = h.seq + 1;
  if (!checkpoint(h, seq, error)) return false;
  uint64_t mask = 0;
  for (const Change::Image& im : change.images()) mask |= name_bit(im.file);
  h.seq = seq;
  h.mask = mask;
  h.boot = this_boot();
  if (!write_header(h, error)) return false;
  const std::vector<uint8_t> entry = encode_entry(seq, change, mask);
  if (!pwrite_all(journal_fd, entry.data(), entry.size(), entry_offset(seq)) ||
      (syncing() && !flush(journal_fd))) {
    error = cause("cannot write", errno);
    withdraw(h, seq);
    return false;
  }
  for (const Change::Image& im : change.images())
    if (!apply(im, false, error)) return false;
  const bool full = sync_level == SyncLevel::full;
  if (full && !flush_files(change, error)) return false;
  h.applied = seq;
  if (full && h.flushed == seq - 1) h.flushed = seq;
  return write_header(h, error);
}

// Under the writer's lock: a journal just made is set up, an old one
// brought up to date.
bool open_locked(bool made, std::string& error) {
  WriterLock lock(true);
  if (!lock.held()) {
    error = cause("cannot lock it", errno);
    return false;
  }
  Header h;
  switch (read_header(journal_fd, h)) {
    case HeaderState::ok:
      // At full, what earlier runs at a lower level left unflushed is
      // flushed now, before any write of ours that a reboot could undo.
      return bring_up_to_date(h, error) &&
             (sync_level != SyncLevel::full || h.flushed >= h.applied ||
              (flush_through(h, h.applied, error) && write_header(h, error)));
    case HeaderState::blank:
      return initialise(journal_fd, made, error);
    case HeaderState::foreign:
      error = std::string(kJournalFile) + " is not a journal of this game";
      return false;
    case HeaderState::unreadable:
      break;
  }
  error = cause("cannot read it", errno);
  return false;
}

}  // namespace

bool read_sync_level(SyncLevel& level, std::string& error) {
  const char* text = std::getenv("PEWBR_SYNC");
  const std::string v = text == nullptr ? "normal" : text;
  if (v == "off") {
    level = SyncLevel::off;
  } else if (v == "normal" || v.empty()) {
    level = SyncLevel::normal;
  } else if (v == "full") {
    level = SyncLevel::full;
  } else {
    error = "PEWBR_SYNC must be off, normal or full";
    return false;
  }
  return true;
}

void Change::write(const char* file, uint64_t offset, std::span<const uint8_t> bytes,
                   SharedFile* through) {
  images_.push_back(Image{file, offset, std::vector<uint8_t>(bytes.begin(), bytes.end()), false,
                          through});
}

void Change::replace(const char* file, std::span<const uint8_t> bytes) {
  images_.push_back(
      Image{file, 0, std::vector<uint8_t>(bytes.begin(), bytes.end()), true, nullptr});
}

std::size_t Change::payload_bytes() const {
  std::size_t n = 0;
  for (const Image& im : images_) n += kImageHead + im.bytes.size();
  return n;
}

namespace journal {

bool open(bool create, std::string& error) {
  close();
  if (!read_sync_level(sync_level, error)) return false;
  constexpr int kFlags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK;
  bool made = false;
  int fd;
  for (;;) {
    do fd = ::open(kJournalFile, kFlags);
    while (fd < 0 && errno == EINTR);
    if (fd >= 0 || errno != ENOENT) break;
    if (!create) return true;
    fd = ::open(kJournalFile, kFlags | O_CREAT | O_EXCL, 0664);
    if (fd >= 0) {
      made = true;
      break;
    }
    if (errno != EEXIST) break;
  }
  // A reader without the right to write the journal reads as before it.
  if (fd < 0 && !create && (errno == EACCES || errno == EROFS)) return true;
  // Kept open for the whole run, it must never be a standard descriptor that
  // was closed at the start: output meant for the caller would land in it.
  if (fd >= 0 && fd <= STDERR_FILENO) {
    const int high = ::fcntl(fd, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
    ::close(fd);
    fd = high;
  }
  struct stat st {};
  if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    error = cause(create ? "cannot make or open it" : "cannot open it", fd < 0 ? errno : EINVAL) +
            "; every program's account must be able to read and write it beside the data "
            "files (pbreset makes it, or the first program in a game set up without one)";
    if (fd >= 0) ::close(fd);
    return false;
  }
  journal_fd = fd;
  SignalHold signals;
  if (open_locked(made, error)) {
    void* map = ::mmap(nullptr, kFirstEntry, PROT_READ, MAP_SHARED, fd, 0);
    if (map != MAP_FAILED) {
      header_map = static_cast<const uint8_t*>(map);
      return true;
    }
    error = cause("cannot map it", errno);
  }
  close();
  return false;
}

void close() {
  if (header_map != nullptr) ::munmap(const_cast<uint8_t*>(header_map), kFirstEntry);
  header_map = nullptr;
  if (journal_fd >= 0) ::close(journal_fd);
  journal_fd = -1;
}

SyncLevel level() { return sync_level; }

bool commit(const Change& change, std::string& error) {
  if (change.empty()) return true;
  if (change.payload_bytes() > Change::kMaxBytes) {
    error = "a change of " + std::to_string(change.payload_bytes()) + " bytes is over the " +
            std::to_string(Change::kMaxBytes) + " an entry holds";
    return false;
  }
  for (const Change::Image& im : change.images())
    if (im.file.empty() || im.file.size() > Change::kMaxName ||
        im.file.find_first_of(std::string("/\0", 2)) != std::string::npos) {
      error = "'" + im.file + "' is not a file name the journal can hold";
      return false;
    }
  if (!needs_journal(change))
    return apply(change.images().front(), sync_level == SyncLevel::full, error);
  SignalHold signals;
  return commit_journalled(change, error);
}

bool settle(const std::string& file, std::string& error) {
  if (header_map == nullptr || holding) return true;
  Header h;
  std::array<uint8_t, kHeaderBytes> b;
  std::memcpy(b.data(), header_map, b.size());
  if (decode_header(b.data(), b.size(), h) == HeaderState::ok && h.intact &&
      h.boot == this_boot() && (!pending(h) || (h.mask & name_bit(file)) == 0))
    return true;
  // A pending change of our file, a torn read of a header being written, or
  // a reboot: look again under the writer's lock, which a live writer holds
  // until its change is whole.
  SignalHold signals;
  return open_locked(false, error);
}

bool create_fresh(const std::string& path, std::string& error) {
  if (!read_sync_level(sync_level, error)) return false;
  const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0664);
  if (fd < 0) {
    error = path + ": cannot make it: " + std::strerror(errno);
    return false;
  }
  const bool ok = initialise(fd, false, error);
  ::close(fd);
  return ok;
}

bool sync_directory(const std::string& dir, std::string& error) {
  if (!syncing()) return true;
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const bool ok = fd >= 0 && flush(fd);
  if (!ok) error = dir + ": cannot flush the directory: " + std::strerror(errno);
  if (fd >= 0) ::close(fd);
  return ok;
}

}  // namespace journal
}  // namespace platform
