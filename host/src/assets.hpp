// The page's files compiled into the program, brotli-compressed, keyed by
// their path relative to the page's root ("index.html", "assets/app.js").
#pragma once

#include <cstddef>
#include <span>
#include <string>
#include <string_view>

namespace kavrol::host {

struct EmbeddedFile {
  std::string_view path;
  const unsigned char* data;  // brotli stream
  std::size_t size;
  std::size_t rawSize;
};

// The files of the page this program was built with (generated at build time).
std::span<const EmbeddedFile> embeddedFiles();

// Finds the file for a request path: as given, then with ".html" appended,
// then with "/index.html" appended (a folder's index page). The path may
// begin with "/" and be percent-encoded.
const EmbeddedFile* findAsset(std::span<const EmbeddedFile> files, std::string_view requestPath);

// The file's content; throws std::runtime_error for a damaged stream.
std::string decompressAsset(const EmbeddedFile& file);

// The Content-Type for a file name.
std::string_view mimeTypeFor(std::string_view path);

}  // namespace kavrol::host
