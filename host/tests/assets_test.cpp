// Serving the embedded page: the lookup order, content types, and the origin
// and event script helpers of the web view.
#include "assets.hpp"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include "app_origin.hpp"

namespace kavrol::host {
namespace {

// Brotli-compresses a text and keeps the original beside it, so a test can build EmbeddedFile
// entries with both the compressed size and the decompressed size. BrotliEncoderCompress reads
// `size` as the room in `data` and writes back the encoded length, so the second resize trims the
// buffer to the real output.
struct Packed {
  std::string raw;
  std::vector<unsigned char> data;
  explicit Packed(std::string content) : raw(std::move(content)) {
    std::size_t size = BrotliEncoderMaxCompressedSize(raw.size()) + 16;
    data.resize(size);
    BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, raw.size(),
                          reinterpret_cast<const std::uint8_t*>(raw.data()), &size, data.data());
    data.resize(size);
  }
};

// A request maps to a file by trying, in turn: the empty path or "/" as index.html, the exact
// name, the name plus ".html", and the name plus "/index.html". Percent escapes are decoded first;
// a bad escape or a ".." segment finds nothing rather than a nearby file.
TEST(Assets, LookupOrder) {
  const Packed page("<html>"), js("console.log(1)"), about("about"), menuIndex("menu");
  const EmbeddedFile files[] = {
      {"index.html", page.data.data(), page.data.size(), page.raw.size()},
      {"assets/app.js", js.data.data(), js.data.size(), js.raw.size()},
      {"about.html", about.data.data(), about.data.size(), about.raw.size()},
      {"menu/index.html", menuIndex.data.data(), menuIndex.data.size(), menuIndex.raw.size()},
      {"menu file.txt", js.data.data(), js.data.size(), js.raw.size()},
  };
  struct Case {
    const char* request;
    const char* found;  // nullptr: not found
  };
  const Case cases[] = {
      {"/", "index.html"},
      {"", "index.html"},
      {"/index.html", "index.html"},
      {"/assets/app.js", "assets/app.js"},
      {"/about", "about.html"},
      {"/menu", "menu/index.html"},
      {"/menu/", "menu/index.html"},
      {"/menu%20file.txt", "menu file.txt"},
      {"/missing.js", nullptr},
      {"/%zz", nullptr},
      {"/assets/../index.html", nullptr},
  };
  for (const Case& c : cases) {
    const EmbeddedFile* f = findAsset(files, c.request);
    if (c.found == nullptr) {
      EXPECT_EQ(f, nullptr) << c.request;
    } else {
      ASSERT_NE(f, nullptr) << c.request;
      EXPECT_EQ(f->path, c.found) << c.request;
    }
  }
  // Decompresses the file that "/about" resolved to and gets back exactly the text that was
  // packed.
  EXPECT_EQ(decompressAsset(*findAsset(files, "/about")), "about");
  // Drops the last compressed byte while keeping the declared size, so decompression must throw
  // instead of returning a short page.
  const EmbeddedFile damaged = {"x", page.data.data(), page.data.size() - 1, page.raw.size()};
  EXPECT_THROW(decompressAsset(damaged), std::runtime_error);
}

// The type is chosen by the file extension alone, so a hashed bundle name still gets the
// JavaScript type; an unknown extension falls back to octet-stream.
TEST(Assets, ContentTypes) {
  EXPECT_EQ(mimeTypeFor("index.html"), "text/html; charset=utf-8");
  EXPECT_EQ(mimeTypeFor("assets/index-4f2a.js"), "text/javascript; charset=utf-8");
  EXPECT_EQ(mimeTypeFor("core.wasm"), "application/wasm");
  EXPECT_EQ(mimeTypeFor("fonts/inter.woff2"), "font/woff2");
  EXPECT_EQ(mimeTypeFor("manifest.webmanifest"), "application/manifest+json");
  EXPECT_EQ(mimeTypeFor("blob.bin"), "application/octet-stream");
}

// Only scheme "kavrol" with host exactly "pos" passes, with or without a path, query or fragment.
// A longer host, a subdomain, the origin embedded in another URL, or a single-slash form are all
// refused.
TEST(AppOrigin, OnlyOurOwnOrigin) {
  for (const char* uri : {"kavrol://pos", "kavrol://pos/", "kavrol://pos/index.html?x=1", "kavrol://pos#top"}) {
    EXPECT_TRUE(isAppOrigin(uri)) << uri;
  }
  for (const char* uri : {"kavrol://posx/", "kavrol://pos.evil.example/", "https://kavrol://pos/", "about:blank",
                          "http://localhost/", "kavrol:/pos/"}) {
    EXPECT_FALSE(isAppOrigin(uri)) << uri;
  }
}

TEST(AppOrigin, EventScriptCannotBreakOut) {
  EXPECT_EQ(hostEventScript("nfc:card", {{"digest", "ab"}}),
            "if (typeof window.__kavrolHostEvent === 'function') window.__kavrolHostEvent(\"nfc:card\", "
            "{\"digest\":\"ab\"});");
  const std::string script = hostEventScript("x\");alert(1);//", "\u2028</script>");
  EXPECT_NE(script.find(R"("x\");alert(1);//")"), std::string::npos) << script;
  EXPECT_NE(script.find(R"("\u2028</script>")"), std::string::npos) << script;
}

}  // namespace
}  // namespace kavrol::host
