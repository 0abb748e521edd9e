// Power cuts. The change runs once under strace, which records its writes,
// truncations, creations, renames, removals and flushes in order. From that
// record the test builds crash images, the states a disk may hold after a
// power cut at any point of the change:
//   - a write or truncation of a file survives when a flush of that file
//     completed after it, else it may or may not (each write is cut at the
//     4096-byte pages of its file, and each piece survives on its own: a
//     torn write, such as slot 23 of pewbr.dat, bytes 4071..4248);
//   - the directory operations survive in their order (the filesystem
//     journals them), at least up to the last flush of a directory;
// for every cut point, every subset of the pieces that may or may not
// survive is built when there are at most 2^10, else a sample of random
// subsets (fixed seed) of the size --images asks, the empty and the full
// subset always included; likewise every surviving prefix of directory
// operations. The system that comes back is a new boot: the journal's
// header is given another boot id. The next program then runs on the image,
// which must be in the state before the change or after it.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/journal.h"
#include "tests/crash/crash_support.h"

namespace crash {
namespace {

namespace fs = std::filesystem;

constexpr uint64_t kPage = 4096;
constexpr std::size_t kMaxEnumerated = 10;

enum class Kind { write, truncate, create, mkdir, rename, remove, flush };

struct Op {
  Kind kind;
  std::string path;   // relative to the game directory ("" is the directory)
  std::string to;     // rename's target
  uint64_t offset;    // write: where; truncate: the length
  std::string bytes;  // write: the bytes
};

Op named(Kind kind, const std::string& path, const std::string& to = "") {
  return Op{kind, path, to, 0, ""};
}

// ---- reading strace's record

// strace's -xx text: every byte as \xNN.
std::string unescape(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 3 < text.size() && text[i + 1] == 'x') {
      out += static_cast<char>(std::stoi(text.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The arguments of a call, split at the commas outside quotes and brackets.
std::vector<std::string> arguments(const std::string& text) {
  std::vector<std::string> args;
  std::string cur;
  bool quoted = false;
  int depth = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quoted) {
      cur += c;
      if (c == '\\' && i + 1 < text.size()) cur += text[++i];
      else if (c == '"') quoted = false;
      continue;
    }
    if (c == '"') quoted = true;
    if (c == '<' || c == '[' || c == '{') ++depth;
    if (c == '>' || c == ']' || c == '}') --depth;
    if (c == ',' && depth == 0) {
      args.push_back(cur);
      cur.clear();
      if (i + 1 < text.size() && text[i + 1] == ' ') ++i;
      continue;
    }
    cur += c;
  }
  if (!cur.empty()) args.push_back(cur);
  return args;
}

class Record {
 public:
  // `existing`: the paths in the game directory before the run.
  Record(const std::string& root, std::set<std::string> existing)
      : root_(root), existing_(std::move(existing)) {}

  // One line of strace -f -y -xx: "PID NAME(ARGS) = RESULT[<PATH>]".
  void line(const std::string& l) {
    const std::string name = call_name(l);
    const auto open = l.find('(');
    const auto close = l.rfind(") = ");
    if (name.empty() || close == std::string::npos) return;
    const std::string pid = l.substr(0, l.find(' '));
    const std::vector<std::string> a = arguments(l.substr(open + 1, close - open - 1));
    const std::string result_text = l.substr(close + 4);
    const long result = std::strtol(result_text.c_str(), nullptr, 10);
    if (result < 0) return;
    const std::string result_fd = result_text.substr(0, result_text.find('<'));
    if (name == "openat" && a.size() >= 3) {
      fd_pos_[pid + ":" + result_fd] = 0;
      const std::string opened = fd_path(result_text.substr(0, result_text.find(' ')));
      if (a[2].find("O_CREAT") != std::string::npos && inside(opened) &&
          !existing_.count(relative(opened)))
        add(named(Kind::create, relative(opened)));
    } else if (name == "mkdir" && a.size() >= 1) {
      add(named(Kind::mkdir, join(cwd(), unescape(unquote(a[0])))));
    } else if (name == "pwrite64" && a.size() == 4 && inside(fd_path(a[0]))) {
      add({Kind::write, relative(fd_path(a[0])), "", std::stoull(a[3]),
           unescape(unquote(a[1])).substr(0, static_cast<std::size_t>(result))});
    } else if (name == "write" && a.size() == 3 && inside(fd_path(a[0]))) {
      uint64_t& pos = fd_pos_[pid + ":" + fd_number(a[0])];
      add({Kind::write, relative(fd_path(a[0])), "", pos,
           unescape(unquote(a[1])).substr(0, static_cast<std::size_t>(result))});
      pos += static_cast<uint64_t>(result);
    } else if (name == "ftruncate" && a.size() == 2 && inside(fd_path(a[0]))) {
      add({Kind::truncate, relative(fd_path(a[0])), "", std::stoull(a[1]), ""});
    } else if ((name == "fsync" || name == "fdatasync") && a.size() == 1 &&
               inside(fd_path(a[0]))) {
      add(named(Kind::flush, relative(fd_path(a[0]))));
    } else if (name == "rename" && a.size() == 2) {
      add(named(Kind::rename, join(cwd(), unescape(unquote(a[0]))),
                join(cwd(), unescape(unquote(a[1])))));
    } else if ((name == "renameat" || name == "renameat2") && a.size() >= 4) {
      add(named(Kind::rename, join(dir_of(a[0]), unescape(unquote(a[1]))),
                join(dir_of(a[2]), unescape(unquote(a[3])))));
    } else if (name == "unlinkat" && a.size() == 3) {
      add(named(Kind::remove, join(dir_of(a[0]), unescape(unquote(a[1])))));
    }
  }
  const std::vector<Op>& ops() const { return ops_; }

 private:
  void add(Op op) {
    if (op.kind == Kind::create || op.kind == Kind::mkdir) existing_.insert(op.path);
    if (op.kind == Kind::remove) existing_.erase(op.path);
    if (op.kind == Kind::rename) {
      existing_.erase(op.path);
      existing_.insert(op.to);
    }
    ops_.push_back(std::move(op));
  }
  static std::string unquote(const std::string& s) {
    return s.size() >= 2 && s.front() == '"' ? s.substr(1, s.size() - 2) : s;
  }
  static std::string fd_path(const std::string& arg) {
    const auto lt = arg.find('<');
    return lt == std::string::npos ? "" : unescape(arg.substr(lt + 1, arg.size() - lt - 2));
  }
  static std::string fd_number(const std::string& arg) { return arg.substr(0, arg.find('<')); }
  bool inside(const std::string& path) const {
    return path == root_ || path.rfind(root_ + "/", 0) == 0;
  }
  std::string relative(const std::string& path) const {
    return path == root_ ? "" : path.substr(root_.size() + 1);
  }
  std::string cwd() const { return ""; }
  std::string dir_of(const std::string& arg) const {
    const std::string p = fd_path(arg);
    return p.empty() ? cwd() : relative(p);
  }
  static std::string join(const std::string& dir, const std::string& name) {
    return dir.empty() ? name : dir + "/" + name;
  }

  std::string root_;
  std::vector<Op> ops_;
  std::set<std::string> existing_;
  std::map<std::string, uint64_t> fd_pos_;
};

std::vector<Op> record_change(const References& refs, const Scenario& s,
                              const std::set<std::string>& existing) {
  WorkDir work(refs.prepared);
  const std::string log = work.path() + ".strace";
  const Run traced = under_strace(
      s.change, {"-y", "-xx", "-s", "200000", "-o", log, "-e",
                 "trace=openat,mkdir,pwrite64,write,ftruncate,fsync,fdatasync,rename,renameat,"
                 "renameat2,unlinkat"});
  run(work.path(), traced);
  Record record(fs::canonical(work.path()).string(), existing);
  std::istringstream lines(read_file(log));
  fs::remove(log);
  for (std::string l; std::getline(lines, l);) record.line(l);
  return record.ops();
}

// ---- the disk as the change leaves it

// A file's pieces of one write, each within one page.
struct Piece {
  std::size_t op;
  uint64_t offset;
  std::string bytes;
};


// The files of a game directory by path; directories hold an empty entry.
using Tree = std::map<std::string, std::string>;
const std::string kDirMark = "\x01<dir>";

Tree read_tree(const std::string& dir) {
  Tree t;
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    const std::string rel = fs::relative(e.path(), dir).string();
    t[rel] = e.is_directory() ? kDirMark : read_file(e.path().string());
  }
  return t;
}

void write_tree(const Tree& t, const std::string& dir) {
  for (const auto& [path, content] : t) {
    if (content == kDirMark) {
      fs::create_directories(dir + "/" + path);
      continue;
    }
    fs::create_directories(fs::path(dir + "/" + path).parent_path());
    std::ofstream(dir + "/" + path, std::ios::binary) << content;
  }
}

bool is_metadata(Kind k) {
  return k == Kind::create || k == Kind::mkdir || k == Kind::rename || k == Kind::remove;
}

// Applies the surviving operations among the first `cut` to `t`. Files are
// followed through renames by an identity of their own, so that a write
// lands in the file it was made to wherever the file's name went.
Tree build(const Tree& start, const std::vector<Op>& ops, std::size_t cut,
           const std::vector<int>& survives_piece, const std::vector<Piece>& pieces,
           std::size_t metadata_ops) {
  std::map<std::string, int> name_of;  // path -> file identity
  std::map<int, std::string> content;
  std::set<std::string> dirs;
  int next = 0;
  for (const auto& [path, c] : start) {
    if (c == kDirMark) {
      dirs.insert(path);
    } else {
      name_of[path] = next;
      content[next++] = c;
    }
  }
  // The identity each op's path has when it is made, in the real run.
  std::map<std::string, int> real = name_of;
  int real_next = next;
  std::vector<int> op_file(ops.size(), -1);
  std::size_t metadata_seen = 0;
  std::vector<std::size_t> piece_index_of_op(ops.size(), SIZE_MAX);
  for (std::size_t i = 0; i < pieces.size(); ++i)
    if (piece_index_of_op[pieces[i].op] == SIZE_MAX) piece_index_of_op[pieces[i].op] = i;
  for (std::size_t i = 0; i < cut; ++i) {
    const Op& op = ops[i];
    if (op.kind == Kind::create) real[op.path] = real_next++;
    if (op.kind == Kind::rename && real.count(op.path)) {
      real[op.to] = real[op.path];
      real.erase(op.path);
    }
    if (op.kind == Kind::remove) real.erase(op.path);
    if (op.kind == Kind::write || op.kind == Kind::truncate)
      op_file[i] = real.count(op.path) ? real[op.path] : -1;
    if (is_metadata(op.kind)) {
      if (metadata_seen++ >= metadata_ops) continue;
      if (op.kind == Kind::create) {
        name_of[op.path] = real[op.path];
        content[real[op.path]];
      } else if (op.kind == Kind::mkdir) {
        dirs.insert(op.path);
      } else if (op.kind == Kind::rename) {
        if (dirs.count(op.path)) {
          // A directory and everything in it.
          Tree moved;
          std::map<std::string, int> renamed;
          for (auto it = name_of.begin(); it != name_of.end();) {
            if (it->first.rfind(op.path + "/", 0) == 0) {
              renamed[op.to + it->first.substr(op.path.size())] = it->second;
              it = name_of.erase(it);
            } else {
              ++it;
            }
          }
          name_of.insert(renamed.begin(), renamed.end());
          dirs.erase(op.path);
          dirs.insert(op.to);
        } else if (name_of.count(op.path)) {
          name_of[op.to] = name_of[op.path];
          name_of.erase(op.path);
        }
      } else if (op.kind == Kind::remove) {
        name_of.erase(op.path);
        dirs.erase(op.path);
      }
      continue;
    }
    if (op_file[i] < 0) continue;
    std::string& c = content[op_file[i]];
    if (op.kind == Kind::truncate) {
      if (survives_piece[piece_index_of_op[i]]) c.resize(op.offset, '\0');
      continue;
    }
    if (op.kind != Kind::write) continue;
    for (std::size_t p = piece_index_of_op[i]; p < pieces.size() && pieces[p].op == i; ++p) {
      if (!survives_piece[p]) continue;
      const Piece& piece = pieces[p];
      if (c.size() < piece.offset + piece.bytes.size())
        c.resize(piece.offset + piece.bytes.size(), '\0');
      c.replace(piece.offset, piece.bytes.size(), piece.bytes);
    }
  }
  Tree t;
  for (const std::string& d : dirs) t[d] = kDirMark;
  for (const auto& [path, id] : name_of) t[path] = content[id];
  return t;
}

// The pieces of every write (cut at pages) and truncation (one piece).
std::vector<Piece> pieces_of(const std::vector<Op>& ops) {
  std::vector<Piece> out;
  for (std::size_t i = 0; i < ops.size(); ++i) {
    const Op& op = ops[i];
    if (op.kind == Kind::truncate) out.push_back({i, op.offset, ""});
    if (op.kind != Kind::write) continue;
    uint64_t at = op.offset;
    std::size_t done = 0;
    while (done < op.bytes.size()) {
      const std::size_t n = std::min<std::size_t>(op.bytes.size() - done, kPage - at % kPage);
      out.push_back({i, at, op.bytes.substr(done, n)});
      done += n;
      at += n;
    }
  }
  return out;
}

// Whether piece p (of op p.op) is forced by a completed flush before `cut`:
// a flush of the same file made after it. Names are compared as they were
// when each was made; a rename in between carries the name along.
bool flushed_before(const std::vector<Op>& ops, std::size_t op, std::size_t cut) {
  std::string name = ops[op].path;
  for (std::size_t i = op + 1; i < cut; ++i) {
    if (ops[i].kind == Kind::rename && ops[i].path == name) name = ops[i].to;
    if (ops[i].kind == Kind::rename && name.rfind(ops[i].path + "/", 0) == 0)
      name = ops[i].to + name.substr(ops[i].path.size());
    if (ops[i].kind == Kind::flush && ops[i].path == name) return true;
  }
  return false;
}

// Directory operations among the first `cut` that a flush of a directory
// made after them forces.
std::size_t forced_metadata(const std::vector<Op>& ops, std::size_t cut,
                            const std::set<std::string>& dirs) {
  std::size_t seen = 0;
  std::size_t forced = 0;
  for (std::size_t i = 0; i < cut; ++i) {
    if (is_metadata(ops[i].kind)) ++seen;
    if (ops[i].kind == Kind::flush && dirs.count(ops[i].path)) forced = seen;
  }
  return forced;
}

// The journal's header gets another boot id and its checksum again: the
// next program finds the journal written before a reboot.
uint32_t crc32(const std::string& bytes) {
  uint32_t crc = ~0u;
  for (const char ch : bytes) {
    crc ^= static_cast<uint8_t>(ch);
    for (int k = 0; k < 8; ++k) crc = (crc & 1u) != 0 ? 0xEDB88320u ^ (crc >> 1) : crc >> 1;
  }
  return ~crc;
}

void after_reboot(Tree& t) {
  const auto it = t.find(platform::kJournalFile);
  if (it == t.end() || it->second.size() < 80 || it->second.compare(0, 8, "PEWBRJNL") != 0) return;
  std::string& h = it->second;
  for (int i = 56; i < 72; ++i) h[i] = static_cast<char>(0xEE);
  const uint32_t crc = crc32(h.substr(0, 72));
  for (int i = 0; i < 4; ++i) h[72 + i] = static_cast<char>(crc >> (8 * i));
}

struct Tally {
  long images = 0;
  long violations = 0;
};

Tally power_scenario(const Scenario& s, int sample) {
  const References refs = references(s);
  Tally t;
  if (!refs.changed) ++t.violations;
  const Tree start = read_tree(refs.prepared);
  std::set<std::string> existing;
  for (const auto& entry : start) existing.insert(entry.first);
  const std::vector<Op> ops = record_change(refs, s, existing);
  const std::vector<Piece> pieces = pieces_of(ops);
  if (pieces.empty()) {
    std::fprintf(stderr, "%s: no write of the change was recorded\n", s.name.c_str());
    ++t.violations;
  }
  std::set<std::string> dirs{""};
  for (const auto& [p, c] : start)
    if (c == kDirMark) dirs.insert(p);
  for (const Op& op : ops) {
    if (op.kind == Kind::mkdir) dirs.insert(op.path);
    if (op.kind == Kind::rename && dirs.count(op.path)) dirs.insert(op.to);
  }
  std::mt19937 random(2026);
  for (std::size_t cut = 0; cut <= ops.size(); ++cut) {
    std::vector<std::size_t> open;  // pieces that may or may not survive
    std::vector<int> survives(pieces.size(), 0);
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      if (pieces[p].op >= cut) continue;
      if (flushed_before(ops, pieces[p].op, cut))
        survives[p] = 1;
      else
        open.push_back(p);
    }
    std::size_t metadata = 0;
    for (std::size_t i = 0; i < cut; ++i) metadata += is_metadata(ops[i].kind);
    const std::size_t forced = forced_metadata(ops, cut, dirs);
    std::vector<std::vector<int>> choices;
    if (open.size() <= kMaxEnumerated &&
        (std::size_t{1} << open.size()) <= static_cast<std::size_t>(sample)) {
      for (std::size_t mask = 0; mask < (std::size_t{1} << open.size()); ++mask) {
        std::vector<int> c = survives;
        for (std::size_t k = 0; k < open.size(); ++k) c[open[k]] = (mask >> k & 1u) != 0;
        choices.push_back(c);
      }
    } else {
      for (int n = 0; n < sample; ++n) {
        std::vector<int> c = survives;
        for (const std::size_t p : open) c[p] = n == 1 ? 1 : n == 0 ? 0 : (random() & 1u);
        choices.push_back(c);
      }
    }
    for (const auto& c : choices) {
      for (std::size_t m = forced; m <= metadata; ++m) {
        Tree image = build(start, ops, cut, c, pieces, m);
        after_reboot(image);
        WorkDir dir(refs.prepared);
        fs::remove_all(dir.path());
        fs::create_directory(dir.path());
        write_tree(image, dir.path());
        ++t.images;
        const std::string label = "a cut after " + std::to_string(cut) + " of " +
                                  std::to_string(ops.size()) + " operations";
        if (!check_after(s, refs, dir.path(), label)) ++t.violations;
      }
    }
  }
  std::size_t torn = 0;  // writes cut at a page: they may come back torn
  for (std::size_t p = 1; p < pieces.size(); ++p) torn += pieces[p].op == pieces[p - 1].op;
  std::printf(
      "  %-13s %3zu operations recorded (%zu writes across a page), %5ld images built, %ld "
      "violations\n",
      s.name.c_str(), ops.size(), torn, t.images, t.violations);
  return t;
}

}  // namespace

int power_main(const std::vector<Scenario>& chosen, int images) {
  Tally all;
  for (const Scenario& s : chosen) {
    const Tally t = power_scenario(s, images);
    all.images += t.images;
    all.violations += t.violations;
  }
  std::printf("power-cut images built: %ld, violations: %ld\n", all.images, all.violations);
  return all.violations == 0 && all.images > 0 ? 0 : 1;
}

}  // namespace crash
