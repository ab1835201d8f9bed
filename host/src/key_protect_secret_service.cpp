// The Secret Service form of the key protection: the key is an item of the
// user's default collection (the login keyring), opened only in the user's
// session; db.key holds only the item's random id.
#include <libsecret/secret.h>

#include <algorithm>
#include <string_view>

#include "key_protect.hpp"
#include "text.hpp"

namespace kavrol::host {

namespace {

// Blob layout: magic, then the id of the item holding the key.
constexpr std::string_view BLOB_MAGIC = "KVS1";
constexpr std::size_t ID_BYTES = 16;
constexpr const char* ID_ATTRIBUTE = "key-id";
constexpr const char* ITEM_LABEL = "Kavrol POS: baza kaliti (uz.kavrol.pos)";
constexpr const char* CONTENT_TYPE = "application/octet-stream";

SecretSchema keySchema() {
  SecretSchema schema{};
  schema.name = "uz.kavrol.pos.DatabaseKey";
  schema.flags = SECRET_SCHEMA_NONE;
  schema.attributes[0] = {ID_ATTRIBUTE, SECRET_SCHEMA_ATTRIBUTE_STRING};
  return schema;
}

const SecretSchema KEY_SCHEMA = keySchema();

struct GErrorHolder {
  GError* error = nullptr;
  GErrorHolder() = default;
  GErrorHolder(const GErrorHolder&) = delete;
  ~GErrorHolder() {
    if (error != nullptr) g_error_free(error);
  }
  // The failure with the system's own description, or `otherwise` when it gave none.
  KeyProtectError failure(std::string_view otherwise) const {
    return KeyProtectError(error != nullptr ? std::string("Secret Service: ") + error->message
                                            : std::string(otherwise));
  }
};

// The session's Secret Service. The shared session bus connection it runs on
// is told first never to end the program when the bus goes away.
SecretService* sessionService() {
  GErrorHolder e;
  GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, &e.error);
  if (bus == nullptr) throw e.failure("D-Bus sessiyasi yo'q");
  g_dbus_connection_set_exit_on_close(bus, FALSE);
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &e.error);
  g_object_unref(bus);
  if (service == nullptr) throw e.failure("Secret Service javob bermadi");
  return service;
}

// Storing never prompts: the default collection must exist and be open.
void requireOpenDefaultCollection(SecretService* service) {
  GErrorHolder e;
  SecretCollection* collection =
      secret_collection_for_alias_sync(service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &e.error);
  if (collection == nullptr) throw e.failure("Secret Service: asosiy kalitlar to'plami yo'q");
  const bool locked = secret_collection_get_locked(collection) != FALSE;
  g_object_unref(collection);
  if (locked) throw KeyProtectError("Secret Service: asosiy kalitlar to'plami qulflangan");
}

bool isOwnBlob(std::span<const std::uint8_t> blob) {
  return blob.size() == BLOB_MAGIC.size() + ID_BYTES && std::equal(BLOB_MAGIC.begin(), BLOB_MAGIC.end(), blob.begin());
}

class SecretServiceKeyProtector final : public KeyProtector {
 public:
  explicit SecretServiceKeyProtector(RandomSource& random) : random_(random) {}

  Bytes protect(std::span<const std::uint8_t> plain) override {
    SecretService* service = sessionService();
    try {
      requireOpenDefaultCollection(service);
    } catch (...) {
      g_object_unref(service);
      throw;
    }
    g_object_unref(service);

    // A fresh id every time: storing never replaces the item of another key.
    Bytes blob(BLOB_MAGIC.begin(), BLOB_MAGIC.end());
    blob.resize(BLOB_MAGIC.size() + ID_BYTES);
    const std::span<std::uint8_t> id = std::span(blob).subspan(BLOB_MAGIC.size());
    try {
      random_.fill(id);
    } catch (const RandomError& e) {
      throw KeyProtectError(std::string("tasodifiy identifikator olinmadi: ") + e.what());
    }
    SecretValue* value =
        secret_value_new(reinterpret_cast<const gchar*>(plain.data()), static_cast<gssize>(plain.size()), CONTENT_TYPE);
    GErrorHolder e;
    const gboolean stored =
        secret_password_store_binary_sync(&KEY_SCHEMA, SECRET_COLLECTION_DEFAULT, ITEM_LABEL, value, nullptr, &e.error,
                                          ID_ATTRIBUTE, toHex(id).c_str(), nullptr);
    secret_value_unref(value);
    if (stored == FALSE) throw e.failure("Secret Service: kalit saqlanmadi");
    return blob;
  }

  Bytes unprotect(std::span<const std::uint8_t> blob) override {
    if (!isOwnBlob(blob)) throw KeyProtectError("ma'lumot formati noto'g'ri");
    g_object_unref(sessionService());
    GErrorHolder e;
    SecretValue* value = secret_password_lookup_binary_sync(&KEY_SCHEMA, nullptr, &e.error, ID_ATTRIBUTE,
                                                            toHex(blob.subspan(BLOB_MAGIC.size())).c_str(), nullptr);
    if (value == nullptr) throw e.failure("Secret Service: bu kalit topilmadi");
    gsize length = 0;
    const auto* data = reinterpret_cast<const std::uint8_t*>(secret_value_get(value, &length));
    Bytes plain(data, data + length);
    secret_value_unref(value);
    return plain;
  }

 private:
  RandomSource& random_;
};

}  // namespace

std::unique_ptr<KeyProtector> secretServiceKeyProtector(RandomSource& random) {
  return std::make_unique<SecretServiceKeyProtector>(random);
}

}  // namespace kavrol::host
