/*
 * Manages this board's Ed25519 key file and its sequence file, and signs and verifies packets with
 * libsodium. start_crypto must run before the other calls. make_key writes a new secret key and
 * returns the public one, and read_key loads that secret key and checks it against the
 * configuration. next_sequence records a rising number before handing it out. signed_bytes appends
 * a detached signature, which signed_by checks by splitting it off the end.
 */
#include "tools/league/keys.h"

#include <fcntl.h>
#include <sodium.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <ctime>
#include <fstream>

#include "common/league_packet.h"
#include "tools/league/files.h"

namespace league {
namespace {

// The packet format's signature size must equal libsodium's, because signed_by splits exactly
// crypto_sign_BYTES off the end.
static_assert(common::league::kSignatureSize == crypto_sign_BYTES);

std::string base64(std::span<const uint8_t> bytes) {
  // The encoded length counts a terminating nul, which the resize below cuts off.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), bytes.data(), bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.find('\0'));
  return text;
}

// A new league.key; the file must not exist.
void create_key_file(const secret_key& sk) {
  // O_EXCL refuses an existing file, so without --force a key is never overwritten.
  const int fd = ::open(kKeyFile, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0 && errno == EEXIST)
    fail(std::string(kKeyFile) +
         " exists already; pbleague keygen --force replaces it (every board must then "
         "be given the new public key)");
  if (fd < 0) fail_errno(std::string("cannot create ") + kKeyFile);
  const bool ok = ::write(fd, sk.data(), sk.size()) == static_cast<ssize_t>(sk.size()) && ::fsync(fd) == 0;
  if (::close(fd) != 0 || !ok) fail_errno(std::string("cannot write ") + kKeyFile);
}

}  // namespace

void start_crypto() {
  if (sodium_init() < 0) fail("libsodium cannot be started");
}

std::string make_key(bool force) {
  public_key pk{};
  secret_key sk{};
  crypto_sign_keypair(pk.data(), sk.data());
  if (force) {
    if (!write_whole(".", kKeyFile, sk, 0600)) fail_errno(std::string("cannot write ") + kKeyFile);
  } else {
    create_key_file(sk);
  }
  // The secret key is wiped from memory once written; only the public key is returned.
  sodium_memzero(sk.data(), sk.size());
  return base64(pk);
}

secret_key read_key(const config& cfg) {
  const int fd = ::open(kKeyFile, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) fail_errno(std::string("cannot read ") + kKeyFile + " (pbleague keygen makes it)");
  struct stat st {};
  secret_key sk{};
  // Only a regular file of exactly 64 bytes is accepted; a shorter or longer one is refused.
  const bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) &&
                  st.st_size == static_cast<off_t>(sk.size()) &&
                  ::read(fd, sk.data(), sk.size()) == static_cast<ssize_t>(sk.size());
  ::close(fd);
  if (!ok) fail(std::string(kKeyFile) + " is not a key made by pbleague keygen");
  // Any group or other permission bit is refused.
  if ((st.st_mode & 077) != 0) fail(std::string(kKeyFile) + " may be read by others; chmod 600 " + kKeyFile);
  public_key pk{};
  // The public key derived from the secret key must equal the key listed for this board, so a key
  // made for another board is caught.
  crypto_sign_ed25519_sk_to_pk(pk.data(), sk.data());
  if (pk != cfg.find(cfg.board)->key)
    fail(std::string(kKeyFile) + " is not the key listed for this board " + cfg.board.str() + " in " +
         common::league::kConfigFile);
  return sk;
}

uint64_t next_sequence() {
  uint64_t last = 0;
  std::ifstream in(kSequenceFile);
  // A missing file starts from 0, while a file that exists but holds no number ends the program.
  if (in && !(in >> last))
    fail(std::string(kSequenceFile) + " is damaged; it holds the last sequence signed");
  // The clock keeps sequences growing even if the file is lost with a backup.
  const uint64_t next = std::max<uint64_t>(last + 1, static_cast<uint64_t>(std::time(nullptr)));
  const std::string text = std::to_string(next) + "\n";
  // The number is written before it is returned, so a crash after signing cannot hand out the same
  // number again.
  if (!write_whole(".", kSequenceFile, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()),
                   0644))
    fail_errno(std::string("cannot write ") + kSequenceFile);
  return next;
}

std::vector<uint8_t> signed_bytes(std::vector<uint8_t> body, const secret_key& key) {
  std::array<uint8_t, crypto_sign_BYTES> signature{};
  crypto_sign_detached(signature.data(), nullptr, body.data(), body.size(), key.data());
  body.insert(body.end(), signature.begin(), signature.end());
  return body;
}

bool signed_by(std::span<const uint8_t> bytes, const public_key& key) {
  // Input shorter than a signature cannot be signed, so it is refused.
  if (bytes.size() < crypto_sign_BYTES) return false;
  const std::size_t body = bytes.size() - crypto_sign_BYTES;
  return crypto_sign_verify_detached(bytes.data() + body, bytes.data(), body, key.data()) == 0;
}

}  // namespace league
