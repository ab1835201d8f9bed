// Protection of the database key at rest and the system's random source.
// The protected blob opens only for the same user on the same machine; each
// platform fills this seam with its own facility. On Linux that is the user's
// Secret Service (the login keyring) where the session has one, else a file
// form bound to the machine and the user id.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <vector>

namespace kavrol::host {

using Bytes = std::vector<std::uint8_t>;

// what() is the system's description of why protection failed.
class KeyProtectError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class KeyProtector {
 public:
  virtual ~KeyProtector() = default;
  virtual Bytes protect(std::span<const std::uint8_t> plain) = 0;
  // Throws KeyProtectError for a blob made by another user or machine, or damaged.
  virtual Bytes unprotect(std::span<const std::uint8_t> blob) = 0;
  // Whether `blob` is in a weaker form than the one this protector prefers, so
  // that protecting its key again may give a stronger one.
  virtual bool weakerForm(std::span<const std::uint8_t> /*blob*/) const { return false; }
};

// what() is the status code of the failed request, as text.
class RandomError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void fill(std::span<std::uint8_t> out) = 0;
};

// The system's cryptographic random source.
RandomSource& systemRandom();

// Who the key is bound to.
struct UserIdentity {
  std::string machineId;
  std::uint32_t userId = 0;
};

// This machine (its machine id) and the user running the program.
UserIdentity currentUserIdentity();

// The file form: AES-256-GCM under a key derived with HKDF-SHA256 from the
// machine id and the user id. Anyone who can read the machine id and the key
// file can open it; it stands in only where no Secret Service answers.
std::unique_ptr<KeyProtector> userBoundKeyProtector(UserIdentity identity, RandomSource& random);

// The Secret Service form: the key is an item of the user's default
// collection, under a fresh random id; the blob holds only that id. Never
// prompts to create or unlock a collection when storing: a missing or locked
// default collection is a KeyProtectError.
std::unique_ptr<KeyProtector> secretServiceKeyProtector(RandomSource& random);

// This system's protector: protects in the Secret Service form when the
// session's Secret Service takes the key, else in the file form; opens blobs
// of both forms. The file form is its weaker form.
std::unique_ptr<KeyProtector> systemKeyProtector(UserIdentity identity, RandomSource& random);

}  // namespace kavrol::host
