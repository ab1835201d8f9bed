/*
 * Implements the Linux update facility. check downloads and parses the manifest and remembers a
 * newer offer. install accepts only that remembered version, downloads its bundle, verifies its
 * signature and comment, then hands it to installVersion. The offer is the only state shared
 * between calls, so check must run before install.
 */
#include "update_facility.hpp"

#include "../app_info.hpp"
#include "../failure.hpp"
#include "http_fetch.hpp"
#include "kavrol/sync/app_version.hpp"
#include "minisign.hpp"

namespace kavrol::host {

namespace {

// The manifest is capped at 64 KiB and 30 seconds, a bundle at 256 MiB and ten minutes.
constexpr FetchLimits MANIFEST_LIMITS{.maxBytes = 64 * 1024, .timeoutSeconds = 30};
constexpr FetchLimits BUNDLE_LIMITS{.maxBytes = 256 * 1024 * 1024, .timeoutSeconds = 600};

std::string asText(const std::vector<std::uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

}  // namespace

void verifyBundle(std::string_view publicKey, const UpdateOffer& offer, std::span<const std::uint8_t> bundle) {
  if (publicKey.empty()) throw Failure("yangilash kaliti berilmagan");
  const std::string comment = verifyMinisign(readMinisignKey(publicKey), offer.signature, bundle);
  // Only an exact comment match passes, so a valid signature for another version or platform is
  // still refused.
  if (comment != bundleComment(offer.version, UPDATE_PLATFORM)) {
    throw Failure("imzo boshqa versiya yoki platformaga tegishli");
  }
}

std::optional<UpdateOffer> UserUpdater::check() {
  if (config_.manifestUrl.empty()) throw Failure("yangilanish manzili berilmagan");
  if (config_.publicKey.empty()) throw Failure("yangilash kaliti berilmagan");
  UpdateOffer offer = readReleaseManifest(asText(httpGet(config_.manifestUrl, MANIFEST_LIMITS)), UPDATE_PLATFORM);
  // The lock covers only the offer, not the download; an offer that is not newer clears the
  // remembered one.
  const std::lock_guard lock(mutex_);
  if (!isNewer(offer.version, config_.currentVersion)) {
    offer_.reset();
    return std::nullopt;
  }
  offer_ = offer;
  return offer;
}

void UserUpdater::install(std::string_view version) {
  std::optional<UpdateOffer> offer;
  {
    const std::lock_guard lock(mutex_);
    // Copied under the lock, so the long download below runs without holding it.
    offer = offer_;
  }
  if (!offer || offer->version != version) throw Failure("bu versiya taklif qilinmagan: avval tekshiring");
  if (!runsFromUserInstall(config_.installRoot, config_.runningProgram)) {
    throw Failure(std::string(INSTALLED_BY_PACKAGE));
  }
  const std::vector<std::uint8_t> bundle = httpGet(offer->url, BUNDLE_LIMITS);
  // Nothing of the bundle is written anywhere before its signature holds.
  verifyBundle(config_.publicKey, *offer, bundle);
  installVersion(config_.installRoot, offer->version, bundle, config_.startupCheck);
}

std::unique_ptr<UpdateFacility> systemUpdateFacility(const fs::path& localDataFolder, const std::string& envUrl) {
  std::error_code ec;
  fs::path self = fs::read_symlink("/proc/self/exe", ec);
  // If /proc/self/exe cannot be read, the running program is left empty; an empty envUrl falls
  // back to the built-in address.
  return std::make_unique<UserUpdater>(UserUpdaterConfig{
      .manifestUrl = envUrl.empty() ? std::string(KAVROL_UPDATE_URL) : envUrl,
      .publicKey = KAVROL_UPDATE_PUBLIC_KEY,
      .currentVersion = std::string(APP_VERSION),
      .installRoot = userInstallRoot(localDataFolder),
      .runningProgram = ec ? fs::path() : self,
      .startupCheck = runStartupCheck,
  });
}

}  // namespace kavrol::host
