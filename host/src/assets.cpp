/*
 * Serves the page's embedded files. A request path is percent-decoded, stripped of leading and
 * trailing slashes and matched against the embedded table. The matched file's brotli stream is
 * then inflated into a buffer of its recorded size, and its name picks a Content-Type. findAsset
 * returns a pointer into the caller's span, so that pointer lives only as long as the table does.
 */
#include "assets.hpp"

#include <brotli/decode.h>

#include <array>
#include <optional>
#include <stdexcept>
#include <utility>

namespace kavrol::host {

namespace {

// Searched in order, and the first suffix that ends the path wins. Extensions not listed here fall
// back to application/octet-stream.
constexpr std::array<std::pair<std::string_view, std::string_view>, 20> MIME_TYPES = {{
    {".html", "text/html; charset=utf-8"},
    {".js", "text/javascript; charset=utf-8"},
    {".mjs", "text/javascript; charset=utf-8"},
    {".css", "text/css; charset=utf-8"},
    {".json", "application/json"},
    {".map", "application/json"},
    {".webmanifest", "application/manifest+json"},
    {".wasm", "application/wasm"},
    {".svg", "image/svg+xml"},
    {".png", "image/png"},
    {".jpg", "image/jpeg"},
    {".jpeg", "image/jpeg"},
    {".webp", "image/webp"},
    {".ico", "image/x-icon"},
    {".woff2", "font/woff2"},
    {".woff", "font/woff"},
    {".ttf", "font/ttf"},
    {".txt", "text/plain; charset=utf-8"},
    {".wav", "audio/wav"},
    {".mp3", "audio/mpeg"},
}};

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Percent-decoding; nothing when an escape is malformed.
std::optional<std::string> percentDecoded(std::string_view path) {
  std::string out;
  out.reserve(path.size());
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (path[i] != '%') {
      out += path[i];
      continue;
    }
    // A '%' needs two more characters. "%4" at the end, or "%G1", gives nullopt, so findAsset
    // finds nothing; "%2F" decodes to "/" before the slashes are trimmed.
    if (i + 2 >= path.size()) return std::nullopt;
    const int hi = hexValue(path[i + 1]);
    const int lo = hexValue(path[i + 2]);
    if (hi < 0 || lo < 0) return std::nullopt;
    // Example: "%41" gives hi 4 and lo 1, so 4*16+1 = 65, which is 'A'.
    out += static_cast<char>(hi * 16 + lo);
    i += 2;
  }
  return out;
}

const EmbeddedFile* exactly(std::span<const EmbeddedFile> files, std::string_view path) {
  for (const EmbeddedFile& f : files) {
    if (f.path == path) return &f;
  }
  return nullptr;
}

}  // namespace

// Example: "/reports/" trims to "reports" and tries "reports", "reports.html", then
// "reports/index.html". "/" trims to the empty path and ends at "index.html".
const EmbeddedFile* findAsset(std::span<const EmbeddedFile> files, std::string_view requestPath) {
  const auto decoded = percentDecoded(requestPath);
  if (!decoded) return nullptr;
  std::string_view path = *decoded;
  while (path.starts_with('/')) path.remove_prefix(1);
  while (path.ends_with('/')) path.remove_suffix(1);
  const std::string base(path);
  if (const EmbeddedFile* f = exactly(files, base)) return f;
  if (const EmbeddedFile* f = exactly(files, base + ".html")) return f;
  return exactly(files, base.empty() ? "index.html" : base + "/index.html");
}

std::string decompressAsset(const EmbeddedFile& file) {
  // The buffer is exactly rawSize long. A failed decode, or a stream of any other length, is
  // refused as damaged rather than returned short.
  std::string out(file.rawSize, '\0');
  std::size_t size = out.size();
  const BrotliDecoderResult result =
      BrotliDecoderDecompress(file.size, file.data, &size, reinterpret_cast<std::uint8_t*>(out.data()));
  if (result != BROTLI_DECODER_RESULT_SUCCESS || size != file.rawSize) {
    throw std::runtime_error("embedded file is damaged: " + std::string(file.path));
  }
  return out;
}

std::string_view mimeTypeFor(std::string_view path) {
  for (const auto& [extension, type] : MIME_TYPES) {
    if (path.ends_with(extension)) return type;
  }
  return "application/octet-stream";
}

}  // namespace kavrol::host
