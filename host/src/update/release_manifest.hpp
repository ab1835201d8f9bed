// The release server's manifest: the latest version, its notes and
// publication date, and per platform the bundle's address and its minisign
// signature.
//
//   {"version": "0.3.16", "notes": "...", "pub_date": "2026-12-14T20:00:00Z",
//    "platforms": {"linux-x86_64": {"url": "https://.../kavrol-pos-0.3.16-linux-x86_64.tar.gz",
//                                   "signature": "<the .minisig file in base64>"}}}
#pragma once

#include <string>
#include <string_view>

namespace kavrol::host {

// The platform name this program's bundles are published under.
inline constexpr std::string_view UPDATE_PLATFORM = "linux-x86_64";

struct UpdateOffer {
  std::string version;
  std::string notes;
  std::string pubDate;
  std::string url;
  std::string signature;
};

// Reads a manifest for `platform`; throws Failure when it is not JSON, lacks
// a field or has no entry for the platform.
UpdateOffer readReleaseManifest(std::string_view text, std::string_view platform);

// The trusted comment a bundle's signature carries: it ties the signed bytes
// to one version and platform, so a manifest that swaps versions or bundles
// is refused.
std::string bundleComment(std::string_view version, std::string_view platform);

// Whether a version text may name a folder: letters, digits, ".", "-", "+",
// 1..64 characters, not starting with a dot.
bool isSafeVersionName(std::string_view version);

}  // namespace kavrol::host
