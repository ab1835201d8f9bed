/*
 * Fetches a URL into memory with libcurl. httpGet sets up one easy handle, and the collect
 * callback appends each chunk to a Sink until its byte cap. The result is then checked for
 * overflow first, then transfer error, then HTTP status. Global libcurl setup runs once per
 * process, before any handle is made.
 */
#include "http_fetch.hpp"

#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "../failure.hpp"

namespace kavrol::host {

namespace {

struct Sink {
  std::vector<std::uint8_t> body;
  std::size_t maxBytes;
  bool tooLarge = false;
};

std::size_t collect(char* data, std::size_t size, std::size_t count, void* user) {
  auto* sink = static_cast<Sink*>(user);
  const std::size_t n = size * count;
  // Checked before appending, so the body never exceeds maxBytes: with 65536 allowed and 65000
  // held, a 1000-byte chunk aborts the transfer.
  if (sink->body.size() + n > sink->maxBytes) {
    sink->tooLarge = true;
    return 0;  // ends the transfer
  }
  sink->body.insert(sink->body.end(), data, data + n);
  return n;
}

void initCurlOnce() {
  static std::once_flag once;
  // call_once runs curl_global_init once, even when several threads fetch at the same time.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

}  // namespace

std::vector<std::uint8_t> httpGet(const std::string& url, const FetchLimits& limits) {
  initCurlOnce();
  std::unique_ptr<CURL, decltype(&curl_easy_cleanup)> curl(curl_easy_init(), curl_easy_cleanup);
  if (!curl) throw Failure("yuklab bo'lmadi: curl ishga tushmadi");
  Sink sink{.body = {}, .maxBytes = limits.maxBytes};
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 3L);
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 15L);
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits.timeoutSeconds);
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);  // runs on worker threads
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, collect);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &sink);
  const CURLcode code = curl_easy_perform(c);
  // Tested before the curl code, since the aborted write shows up there only as a generic write
  // error.
  if (sink.tooLarge) throw Failure("yuklab bo'lmadi: javob juda katta");
  if (code != CURLE_OK) throw Failure(std::string("yuklab bo'lmadi: ") + curl_easy_strerror(code));
  long status = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
  // With redirects followed, this is the status of the last response.
  if (status < 200 || status > 299) throw Failure("yuklab bo'lmadi: server javobi " + std::to_string(status));
  return std::move(sink.body);
}

}  // namespace kavrol::host
