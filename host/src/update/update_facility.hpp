// The update facility the page reaches through `update_check` and
// `update_install`. One implementation per platform: on Linux the program
// updates its per-user install (user_install.hpp); on Windows the platform's
// own updater with its passive installer fills the same seam.
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "release_manifest.hpp"
#include "user_install.hpp"

namespace kavrol::host {

class UpdateFacility {
 public:
  virtual ~UpdateFacility() = default;
  // Reads the release manifest: the offer when its version is newer than the
  // running one, else none. Throws Failure.
  virtual std::optional<UpdateOffer> check() = 0;
  // Downloads, verifies and installs the version the last check offered.
  // Throws Failure; nothing is installed unless the signature holds.
  virtual void install(std::string_view version) = 0;
};

// The failure text when the program was installed by the system's package
// manager: it cannot replace itself, the package must be updated instead.
inline constexpr std::string_view INSTALLED_BY_PACKAGE =
    "ilova tizim paketi sifatida o'rnatilgan: yangi versiyani paket orqali o'rnating";

struct UserUpdaterConfig {
  std::string manifestUrl;
  std::string publicKey;  // the build setting; empty when the build has none
  std::string currentVersion;
  fs::path installRoot;     // userInstallRoot(local data folder)
  fs::path runningProgram;  // this executable
  StartupCheck startupCheck = runStartupCheck;
};

class UserUpdater final : public UpdateFacility {
 public:
  explicit UserUpdater(UserUpdaterConfig config) : config_(std::move(config)) {}
  std::optional<UpdateOffer> check() override;
  void install(std::string_view version) override;

 private:
  UserUpdaterConfig config_;
  std::mutex mutex_;
  std::optional<UpdateOffer> offer_;
};

// Verifies `bundle` against `offer` with `publicKey`: the signature must hold
// and name the offered version and this platform. Throws Failure.
void verifyBundle(std::string_view publicKey, const UpdateOffer& offer, std::span<const std::uint8_t> bundle);

// The facility of this build: the release server and public key it was built
// with (KAVROL_UPDATE_URL replaces the server's address, for development).
std::unique_ptr<UpdateFacility> systemUpdateFacility(const fs::path& localDataFolder, const std::string& envUrl);

}  // namespace kavrol::host
