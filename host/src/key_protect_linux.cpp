/*
 * Implements the declared key protectors and random source. The file form encrypts with
 * AES-256-GCM under a key derived from the machine id and user id, packing magic, nonce,
 * ciphertext and tag into one blob. The system protector prefers the Secret Service protector,
 * falls back to the file form when that throws KeyProtectError, and routes each blob it opens by
 * whether it starts with the magic. Random bytes come from getrandom through one shared instance.
 */
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/kdf.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <string_view>

#include "key_protect.hpp"

namespace kavrol::host {

namespace {

// Blob layout: magic, nonce, ciphertext, tag. The magic is also the
// authenticated data, so a blob of another format never decrypts.
constexpr std::string_view BLOB_MAGIC = "KVK1";
// With a 32-byte key the file-form blob is 4 + 12 + 32 + 16 = 64 bytes.
constexpr std::size_t NONCE_BYTES = 12;
constexpr std::size_t TAG_BYTES = 16;
constexpr std::size_t KEY_BYTES = 32;
constexpr std::string_view HKDF_SALT = "uz.kavrol.pos/db.key";

// Blobs shorter than the magic can never be taken for the file form.
bool isFileForm(std::span<const std::uint8_t> blob) {
  return blob.size() >= BLOB_MAGIC.size() && std::equal(BLOB_MAGIC.begin(), BLOB_MAGIC.end(), blob.begin());
}

class SystemRandom final : public RandomSource {
 public:
  void fill(std::span<std::uint8_t> out) override {
    std::size_t done = 0;
    while (done < out.size()) {
      // getrandom may return fewer bytes than asked, so the loop resumes where it stopped; EINTR
      // retries, any other error throws.
      const ssize_t got = getrandom(out.data() + done, out.size() - done, 0);
      if (got < 0) {
        if (errno == EINTR) continue;
        throw RandomError("errno " + std::to_string(errno));
      }
      done += static_cast<std::size_t>(got);
    }
  }
};

// Frees the OpenSSL context on every exit path; a failed allocation leaves ctx null, which callers
// check first.
struct CipherContext {
  EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
  ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

class UserBoundKeyProtector final : public KeyProtector {
 public:
  UserBoundKeyProtector(UserIdentity identity, RandomSource& random)
      : identity_(std::move(identity)), random_(random) {}

  Bytes protect(std::span<const std::uint8_t> plain) override {
    const Key key = deriveKey();
    // A fresh random nonce follows the magic on each call, so protecting the same key twice gives
    // different blobs.
    Bytes blob(BLOB_MAGIC.begin(), BLOB_MAGIC.end());
    blob.resize(BLOB_MAGIC.size() + NONCE_BYTES);
    random_.fill(std::span(blob).subspan(BLOB_MAGIC.size(), NONCE_BYTES));
    const std::size_t cipherAt = blob.size();
    blob.resize(cipherAt + plain.size() + TAG_BYTES);

    CipherContext c;
    int len = 0;
    // Each step runs only if the previous one succeeded; the null-output update feeds the magic as
    // authenticated data.
    const bool ok =
        c.ctx != nullptr &&
        EVP_EncryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, blob.data() + BLOB_MAGIC.size()) == 1 &&
        EVP_EncryptUpdate(c.ctx, nullptr, &len, magic(), static_cast<int>(BLOB_MAGIC.size())) == 1 &&
        EVP_EncryptUpdate(c.ctx, blob.data() + cipherAt, &len, plain.data(), static_cast<int>(plain.size())) == 1 &&
        EVP_EncryptFinal_ex(c.ctx, blob.data() + cipherAt + len, &len) == 1 &&
        EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_GET_TAG, TAG_BYTES, blob.data() + cipherAt + plain.size()) == 1;
    if (!ok) throw KeyProtectError("shifrlash amalga oshmadi (OpenSSL)");
    return blob;
  }

  Bytes unprotect(std::span<const std::uint8_t> blob) override {
    const std::size_t overhead = BLOB_MAGIC.size() + NONCE_BYTES + TAG_BYTES;
    // A blob shorter than magic, nonce and tag together, or without the magic, is refused before
    // any key is derived.
    if (blob.size() < overhead || !isFileForm(blob)) {
      throw KeyProtectError("ma'lumot formati noto'g'ri");
    }
    const Key key = deriveKey();
    // For a 64-byte blob the ciphertext, and so the plaintext, is 64 - 32 = 32 bytes.
    const std::size_t plainSize = blob.size() - overhead;
    const std::uint8_t* nonce = blob.data() + BLOB_MAGIC.size();
    const std::uint8_t* cipher = nonce + NONCE_BYTES;
    Bytes tag(cipher + plainSize, cipher + plainSize + TAG_BYTES);
    Bytes plain(plainSize + 16);

    CipherContext c;
    int len = 0;
    int finalLen = 0;
    const bool ok = c.ctx != nullptr && EVP_DecryptInit_ex(c.ctx, EVP_aes_256_gcm(), nullptr, key.bytes, nonce) == 1 &&
                    EVP_DecryptUpdate(c.ctx, nullptr, &len, magic(), static_cast<int>(BLOB_MAGIC.size())) == 1 &&
                    EVP_DecryptUpdate(c.ctx, plain.data(), &len, cipher, static_cast<int>(plainSize)) == 1 &&
                    EVP_CIPHER_CTX_ctrl(c.ctx, EVP_CTRL_GCM_SET_TAG, TAG_BYTES, tag.data()) == 1 &&
                    EVP_DecryptFinal_ex(c.ctx, plain.data() + len, &finalLen) == 1;
    // The final step fails on a tag mismatch, which a key from another machine id or user id, or
    // any changed byte, causes; partial plaintext is wiped first.
    if (!ok) {
      OPENSSL_cleanse(plain.data(), plain.size());
      throw KeyProtectError("kalit bu foydalanuvchi yoki bu kompyuter uchun himoyalanmagan");
    }
    plain.resize(static_cast<std::size_t>(len + finalLen));
    return plain;
  }

 private:
  // The derived key is wiped whenever a Key goes out of scope.
  struct Key {
    std::uint8_t bytes[KEY_BYTES];
    ~Key() { OPENSSL_cleanse(bytes, sizeof bytes); }
  };

  static const std::uint8_t* magic() { return reinterpret_cast<const std::uint8_t*>(BLOB_MAGIC.data()); }

  Key deriveKey() const {
    // An empty machine id is refused, so a missing id never yields a usable key.
    if (identity_.machineId.empty()) throw KeyProtectError("kompyuter identifikatori (machine-id) topilmadi");
    // The user id becomes the HKDF info, for example uid:1000, so each user on a machine gets a
    // different key.
    const std::string info = "uid:" + std::to_string(identity_.userId);
    Key key{};
    EVP_KDF* kdf = EVP_KDF_fetch(nullptr, "HKDF", nullptr);
    EVP_KDF_CTX* ctx = kdf != nullptr ? EVP_KDF_CTX_new(kdf) : nullptr;
    OSSL_PARAM params[] = {
        OSSL_PARAM_construct_utf8_string(OSSL_KDF_PARAM_DIGEST, const_cast<char*>("SHA256"), 0),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_KEY, const_cast<char*>(identity_.machineId.data()),
                                          identity_.machineId.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_SALT, const_cast<char*>(HKDF_SALT.data()), HKDF_SALT.size()),
        OSSL_PARAM_construct_octet_string(OSSL_KDF_PARAM_INFO, const_cast<char*>(info.data()), info.size()),
        OSSL_PARAM_construct_end(),
    };
    const bool ok = ctx != nullptr && EVP_KDF_derive(ctx, key.bytes, sizeof key.bytes, params) == 1;
    EVP_KDF_CTX_free(ctx);
    EVP_KDF_free(kdf);
    if (!ok) throw KeyProtectError("kalit hosil qilinmadi (OpenSSL HKDF)");
    return key;
  }

  UserIdentity identity_;
  RandomSource& random_;
};

// The Secret Service where it takes the key, the file form where it does not
// (no D-Bus session, no keyring, no open default collection).
class SystemKeyProtector final : public KeyProtector {
 public:
  SystemKeyProtector(UserIdentity identity, RandomSource& random)
      : secretService_(secretServiceKeyProtector(random)), file_(userBoundKeyProtector(std::move(identity), random)) {}

  Bytes protect(std::span<const std::uint8_t> plain) override {
    // Only a KeyProtectError from the Secret Service leads to the file form; other exceptions
    // propagate.
    try {
      return secretService_->protect(plain);
    } catch (const KeyProtectError&) {
      return file_->protect(plain);
    }
  }

  Bytes unprotect(std::span<const std::uint8_t> blob) override {
    // Routed by the magic prefix alone: anything not in the file form goes to the Secret Service
    // protector.
    return isFileForm(blob) ? file_->unprotect(blob) : secretService_->unprotect(blob);
  }

  bool weakerForm(std::span<const std::uint8_t> blob) const override { return isFileForm(blob); }

 private:
  std::unique_ptr<KeyProtector> secretService_;
  std::unique_ptr<KeyProtector> file_;
};

std::string readMachineId() {
  // Takes the first token read from the first file that yields one; an empty result makes
  // deriveKey refuse.
  for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
    std::ifstream in(path);
    std::string id;
    if (in >> id && !id.empty()) return id;
  }
  return {};
}

}  // namespace

RandomSource& systemRandom() {
  static SystemRandom random;
  return random;
}

UserIdentity currentUserIdentity() { return UserIdentity{readMachineId(), static_cast<std::uint32_t>(getuid())}; }

std::unique_ptr<KeyProtector> userBoundKeyProtector(UserIdentity identity, RandomSource& random) {
  return std::make_unique<UserBoundKeyProtector>(std::move(identity), random);
}

std::unique_ptr<KeyProtector> systemKeyProtector(UserIdentity identity, RandomSource& random) {
  return std::make_unique<SystemKeyProtector>(std::move(identity), random);
}

}  // namespace kavrol::host
