/*
 * Parses the release manifest JSON into an UpdateOffer through JsonFields readers, turning their
 * BadArguments into Failure. It refuses versions that cannot safely name a folder.
 */
#include "release_manifest.hpp"

#include "../failure.hpp"
#include "../json_args.hpp"

namespace kavrol::host {

namespace {

constexpr std::size_t VERSION_MAX = 64;

}  // namespace

UpdateOffer readReleaseManifest(std::string_view text, std::string_view platform) {
  // With exceptions turned off, bad JSON yields a discarded value instead of a throw.
  const Json manifest = Json::parse(text, nullptr, false);
  if (manifest.is_discarded()) throw Failure("yangilanish manifesti JSON emas");
  try {
    const JsonFields f(manifest, "manifest");
    // Missing notes and pub_date become empty strings; version, url and signature are required.
    UpdateOffer offer{.version = f.string("version"),
                      .notes = f.optionalString("notes").value_or(""),
                      .pubDate = f.optionalString("pub_date").value_or(""),
                      .url = {},
                      .signature = {}};
    const JsonFields platforms(f.value("platforms"), f.where("platforms"));
    // A manifest without an entry for the platform fails here.
    const JsonFields entry(platforms.value(platform), platforms.where(platform));
    offer.url = entry.string("url");
    offer.signature = entry.string("signature");
    if (!isSafeVersionName(offer.version)) throw Failure("yangilanish manifestidagi versiya yaroqsiz");
    return offer;
  } catch (const BadArguments& e) {
    throw Failure(std::string("yangilanish manifesti yaroqsiz: ") + e.what());
  }
}

std::string bundleComment(std::string_view version, std::string_view platform) {
  // For version 0.3.16 on linux-x86_64 this gives "kavrol-pos 0.3.16 linux-x86_64".
  return "kavrol-pos " + std::string(version) + " " + std::string(platform);
}

bool isSafeVersionName(std::string_view version) {
  // The leading-dot rule refuses "." and "..", and slashes are never allowed: "1.0" passes, "../x"
  // fails, and 65 characters fail.
  if (version.empty() || version.size() > VERSION_MAX || version.front() == '.') return false;
  for (const char c : version) {
    const bool ok =
        (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '-' || c == '+';
    if (!ok) return false;
  }
  return true;
}

}  // namespace kavrol::host
