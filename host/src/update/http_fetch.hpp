// Downloads over HTTP(S) with libcurl, into memory and bounded in size and time.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace kavrol::host {

struct FetchLimits {
  std::size_t maxBytes;
  long timeoutSeconds;
};

// The body of a 2xx answer to GET `url` (http or https only, at most three
// redirects). Throws Failure on a network error, another status, or a body
// over the limit.
std::vector<std::uint8_t> httpGet(const std::string& url, const FetchLimits& limits);

}  // namespace kavrol::host
