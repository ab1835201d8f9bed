// The update facility's own parts: minisign signatures made by the real
// minisign tool with throw-away keys, the manifest, and the per-user install's
// switch and its refusal of a version that fails its start-up check.
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "commands.hpp"
#include "failure.hpp"
#include "kavrol/boundary/json.hpp"
#include "test_support.hpp"
#include "update/http_fetch.hpp"
#include "update/minisign.hpp"
#include "update/release_manifest.hpp"
#include "update/update_facility.hpp"
#include "update/user_install.hpp"

// Lets ReleaseServer hand this process's own environment to node, unlike the exact environments
// used by the test helpers.
extern char** environ;

namespace kavrol::host {
namespace {

using test::readFile;
using test::TempDir;
using test::writeFile;

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

// Runs through the shell; callers wrap paths in single quotes, which holds only for paths that
// contain no quote of their own.
void run(const std::string& command) { ASSERT_EQ(std::system(command.c_str()), 0) << command; }

// -w0 keeps the base64 on one line, so the result is a single token that can be stored as a
// setting.
std::string base64(const fs::path& file) {
  const std::string out = file.string() + ".b64";
  run("base64 -w0 '" + file.string() + "' > '" + out + "'");
  return readFile(out);
}

// A throw-away minisign key pair in `dir`, made without a password.
struct SigningKey {
  fs::path secret;
  std::string publicSetting;  // the .pub text in base64, as the build takes it
  SigningKey(const fs::path& dir, const std::string& name) : secret(dir / (name + ".key")) {
    const fs::path pub = dir / (name + ".pub");
    // -G makes a new pair, -W leaves the secret key without a password so signing never prompts,
    // and -f overwrites files left by an earlier key of the same name.
    run("minisign -G -W -f -p '" + pub.string() + "' -s '" + secret.string() + "' > /dev/null");
    publicSetting = base64(pub);
  }
  // The .minisig text of `file` in base64, with `comment` as its trusted comment.
  std::string sign(const fs::path& file, const std::string& comment, const std::string& flags = "") const {
    const fs::path sig = fs::path(file).concat(".minisig");
    run("minisign -S " + flags + " -s '" + secret.string() + "' -m '" + file.string() + "' -x '" + sig.string() +
        "' -t '" + comment + "' > /dev/null");
    return base64(sig);
  }
};

// Only Failure is caught: a call that returns gives an empty string, and any other exception
// leaves the test.
std::string failureOf(const std::function<void()>& fn) {
  try {
    fn();
  } catch (const Failure& e) {
    return e.what();
  }
  return "";
}

class Signatures : public ::testing::Test {
 protected:
  // Members are built in declaration order, so dir exists before both keys write into it and
  // before bundleFile is derived from it.
  TempDir dir;
  SigningKey key{dir.path, "release"};
  SigningKey otherKey{dir.path, "other"};
  std::string bundle = "the bundle's bytes";
  fs::path bundleFile = dir.path / "bundle.tar.gz";
  void SetUp() override { writeFile(bundleFile, bundle); }
  // Builds an offer carrying only a version and a signature, with notes, date and url left empty.
  UpdateOffer offer(const std::string& version, const std::string& signature) const {
    return UpdateOffer{.version = version, .notes = "", .pubDate = "", .url = "", .signature = signature};
  }
};

TEST_F(Signatures, TheReleaseKeyAcceptsOnlyItsOwnBundleForItsOwnVersion) {
  // bundleComment binds version and platform into the trusted comment, so a valid signature still
  // fails when the offer names a different version.
  const std::string comment = bundleComment("0.3.16", UPDATE_PLATFORM);
  const std::string good = key.sign(bundleFile, comment);
  struct Case {
    const char* why;
    std::string publicKey;
    UpdateOffer offer;
    std::string bundle;
    std::string failure;  // empty: accepted
  };
  // Each case changes one thing from the first, accepted case: the key that signed, the offer's
  // version or signature, a bundle byte, or the build's key.
  const Case cases[] = {
      {"signed by the release key", key.publicSetting, offer("0.3.16", good), bundle, ""},
      {"signed without prehashing", key.publicSetting, offer("0.3.16", key.sign(bundleFile, comment, "-l")), bundle,
       ""},
      {"a byte of the bundle changed", key.publicSetting, offer("0.3.16", good), "the bundle's bytez",
       "imzo mos kelmadi"},
      {"signed by another key", key.publicSetting, offer("0.3.16", otherKey.sign(bundleFile, comment)), bundle,
       "imzo boshqa kalit bilan qo'yilgan"},
      {"the manifest offers another version for the same bundle", key.publicSetting, offer("0.3.17", good), bundle,
       "imzo boshqa versiya yoki platformaga tegishli"},
      {"the manifest carries no signature", key.publicSetting, offer("0.3.16", ""), bundle, "imzo o'qilmadi"},
      {"a build without a key", "", offer("0.3.16", good), bundle, "yangilash kaliti berilmagan"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    // An empty expected failure means verifyBundle must return without throwing.
    EXPECT_EQ(failureOf([&] { verifyBundle(c.publicKey, c.offer, bytesOf(c.bundle)); }), c.failure);
  }
}

TEST_F(Signatures, AnEditedTrustedCommentIsRefused) {
  key.sign(bundleFile, bundleComment("0.3.16", UPDATE_PLATFORM));
  std::string sig = readFile(fs::path(bundleFile).concat(".minisig"));
  // The raw .minisig text is edited with a version of the same length, so only the trusted comment
  // changes, and the signature over it no longer matches.
  const std::size_t at = sig.find("0.3.16");
  ASSERT_NE(at, std::string::npos);
  sig.replace(at, 6, "0.3.17");
  EXPECT_EQ(failureOf([&] { verifyMinisign(readMinisignKey(key.publicSetting), sig, bytesOf(bundle)); }),
            "imzo izohi mos kelmadi");
}

TEST_F(Signatures, ThePublicKeyIsReadAsTextOrBase64) {
  const std::string text = readFile(dir.path / "release.pub");
  // Pins the setting's length: 152 base64 characters encode 112 to 114 bytes of .pub text.
  EXPECT_EQ(key.publicSetting.size(), 152u);
  EXPECT_EQ(readMinisignKey(text).publicKey, readMinisignKey(key.publicSetting).publicKey);
  EXPECT_EQ(failureOf([] { readMinisignKey("not a key"); }), "yangilash kaliti o'qilmadi");
}

TEST(ReleaseManifest, ReadsThisPlatformsEntry) {
  const std::string manifest = R"({"version": "0.3.16", "notes": "Yangi", "pub_date": "2026-12-14T20:00:00Z",
    "platforms": {"windows-x86_64": {"url": "https://x/w.exe", "signature": "w"},
                  "linux-x86_64": {"url": "https://x/l.tar.gz", "signature": "l"}}})";
  // The expectations assume UPDATE_PLATFORM names the linux-x86_64 entry, as the missing-entry
  // message below also shows.
  const UpdateOffer offer = readReleaseManifest(manifest, UPDATE_PLATFORM);
  EXPECT_EQ(offer.version, "0.3.16");
  EXPECT_EQ(offer.pubDate, "2026-12-14T20:00:00Z");
  EXPECT_EQ(offer.url, "https://x/l.tar.gz");
  EXPECT_EQ(offer.signature, "l");

  const std::pair<const char*, const char*> refused[] = {
      {"not json", "yangilanish manifesti JSON emas"},
      {R"({"version": "0.3.16", "platforms": {}})",
       "yangilanish manifesti yaroqsiz: manifest.platforms.linux-x86_64: missing"},
      {R"({"version": "../0.3.16", "platforms": {"linux-x86_64": {"url": "u", "signature": "s"}}})",
       "yangilanish manifestidagi versiya yaroqsiz"},
  };
  for (const auto& [text, failure] : refused) {
    SCOPED_TRACE(text);
    // Only the expected text's length of the message is compared, so any details appended after it
    // are ignored.
    EXPECT_EQ(failureOf([&] { readReleaseManifest(text, UPDATE_PLATFORM); }).substr(0, std::string(failure).size()),
              failure);
  }
}

// A bundle whose program passes its start-up check or fails it.
std::vector<std::uint8_t> bundleWith(const fs::path& dir, const std::string& script) {
  // Each call clears the staging folder and overwrites the same archive path, so the returned
  // bytes hold only the new script.
  const fs::path files = dir / "bundle-files";
  fs::remove_all(files);
  fs::create_directories(files);
  writeFile(files / "kavrol-pos", "#!/bin/sh\n" + script);
  // The executable bit is stored in the archive, so the unpacked program can be run by the
  // start-up check.
  chmod((files / "kavrol-pos").c_str(), 0755);
  const fs::path archive = dir / "bundle.tar.gz";
  run("tar -czf '" + archive.string() + "' -C '" + files.string() + "' kavrol-pos");
  return bytesOf(readFile(archive));
}

const std::string PASSES = "echo passed\n";
// Writes a start-up error to stderr and exits with 1; the refusal test expects both that code and
// that line.
const std::string FAILS = "echo 'kavrol-pos: start-up failed: schema' >&2\nexit 1\n";

TEST(UserInstall, SwitchesToACheckedVersionAndKeepsThePreviousOne) {
  TempDir dir;
  const fs::path root = dir.path / "app";
  installVersion(root, "0.3.15", bundleWith(dir.path, PASSES), runStartupCheck);
  installVersion(root, "0.3.16", bundleWith(dir.path, PASSES), runStartupCheck);
  // current is a relative link into versions, and the top-level kavrol-pos resolves through it to
  // the newest version.
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.16"));
  EXPECT_EQ(fs::canonical(root / "kavrol-pos"), fs::canonical(root / "versions/0.3.16/kavrol-pos"));
  EXPECT_TRUE(fs::exists(root / "versions/0.3.15/kavrol-pos")) << "the previous version stays for undoing";

  installVersion(root, "0.3.17", bundleWith(dir.path, PASSES), runStartupCheck);
  // A third install drops the oldest, leaving two versions, and no staging folder remains
  // afterwards.
  EXPECT_FALSE(fs::exists(root / "versions/0.3.15")) << "only the current and the previous version are kept";
  EXPECT_TRUE(fs::exists(root / "versions/0.3.16"));
  EXPECT_FALSE(fs::exists(root / "staging"));

  // A restart from any installed version starts the current one.
  EXPECT_EQ(programToStart(root, root / "versions/0.3.16/kavrol-pos"), root / "current/kavrol-pos");
  // A program outside the install root is returned unchanged.
  EXPECT_EQ(programToStart(root, "/usr/bin/kavrol-pos"), fs::path("/usr/bin/kavrol-pos"));
}

TEST(UserInstall, AVersionThatFailsItsStartupCheckNeverBecomesCurrent) {
  TempDir dir;
  const fs::path root = dir.path / "app";
  installVersion(root, "0.3.15", bundleWith(dir.path, PASSES), runStartupCheck);
  // The refusal carries the check's exit code in parentheses, followed by the program's stderr
  // line.
  EXPECT_EQ(failureOf([&] { installVersion(root, "0.3.16", bundleWith(dir.path, FAILS), runStartupCheck); }),
            "yangi versiya tekshiruvdan o'tmadi (1): kavrol-pos: start-up failed: schema");
  // The failed version leaves no folder behind, and current still points at 0.3.15.
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.15"));
  EXPECT_FALSE(fs::exists(root / "versions/0.3.16"));
  EXPECT_FALSE(fs::exists(root / "staging"));
}

TEST(UserInstall, TheRealProgramPassesItsStartupCheckAndBecomesTheFirstVersion) {
  TempDir dir;
  const fs::path root = dir.path / "data/uz.kavrol.pos/app";
  // The check runs with this process's environment: point it at the temp folder.
  setenv("XDG_DATA_HOME", (dir.path / "data").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.path / "config").c_str(), 1);
  setenv("KAVROL_DB_KEY", "update-test-key", 1);
  installProgram(root, "0.3.15", KAVROL_POS_PROGRAM, runStartupCheck);
  // The key is set only around the install, so later tests in this process do not see it.
  unsetenv("KAVROL_DB_KEY");
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.15"));
  EXPECT_TRUE(fs::exists(dir.path / "data/uz.kavrol.pos/kavrol_pos.db")) << "the check opened the store";
  // fs::canonical follows the links to versions/0.3.15/kavrol-pos, which programToStart maps back
  // to the current link.
  EXPECT_EQ(programToStart(root, fs::canonical(root / "kavrol-pos")), root / "current/kavrol-pos");
}

TEST(UserInstall, ABundleWithoutTheProgramIsRefused) {
  TempDir dir;
  const fs::path root = dir.path / "app";
  writeFile(dir.path / "other", "x");
  // The archive holds only a file named other, so there is no kavrol-pos entry to install.
  run("tar -czf '" + (dir.path / "b.tar.gz").string() + "' -C '" + dir.path.string() + "' other");
  EXPECT_EQ(
      failureOf([&] { installVersion(root, "0.3.16", bytesOf(readFile(dir.path / "b.tar.gz")), runStartupCheck); }),
      "yangilanishda dastur yo'q");
  // The refusal comes before any switch, so no current link is created at all.
  EXPECT_FALSE(fs::exists(root / "current"));
}

// The development release server (tools/release-server) serving `dir`.
class ReleaseServer {
 public:
  // The server's stdout goes into a pipe so that its first line, which names the chosen port, can
  // be read here.
  explicit ReleaseServer(const fs::path& dir) {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    // The child closes the read end and the parent closes the write end after spawning, so the
    // read loop sees end of file if the server exits before printing a line.
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string node = "node", script = std::string(KAVROL_SOURCE_DIR) + "/tools/release-server/serve.mjs",
                dirArg = "--dir", dirValue = dir.string(), portArg = "--port", port = "0";
    char* argv[] = {node.data(), script.data(), dirArg.data(), dirValue.data(), portArg.data(), port.data(), nullptr};
    EXPECT_EQ(posix_spawnp(&pid_, "node", &actions, nullptr, argv, environ), 0);
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    // The server's first line: "release server: <base>latest.json".
    std::string line;
    char c = 0;
    while (read(fds[0], &c, 1) == 1 && c != '\n') line.push_back(c);
    close(fds[0]);
    const std::size_t at = line.find("http://");
    EXPECT_NE(at, std::string::npos) << line;
    manifestUrl = at == std::string::npos ? "" : line.substr(at);
    base = manifestUrl.substr(0, manifestUrl.rfind('/') + 1);
  }
  // Stops and reaps the server so that no node process outlives the fixture.
  ~ReleaseServer() {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  std::string manifestUrl;
  std::string base;

 private:
  pid_t pid_ = 0;
};

// A release folder with one signed bundle of `version`, served; and a user
// install where version 0.3.15 runs.
class Releases : public ::testing::Test {
 protected:
  TempDir dir;
  SigningKey key{dir.path, "release"};
  fs::path dist = dir.path / "dist";
  fs::path root = dir.path / "app";
  std::vector<std::uint8_t> bundle;
  std::unique_ptr<ReleaseServer> server;

  // Order matters: 0.3.15 is installed before anything is offered, and the manifest is written
  // once before the server starts and again after, when server->base is known.
  void SetUp() override {
    fs::create_directories(dist);
    installVersion(root, "0.3.15", bundleWith(dir.path, PASSES), runStartupCheck);
    bundle = bundleWith(dir.path, PASSES);
    publish("0.3.16", bundle);
    server = std::make_unique<ReleaseServer>(dist);
    // The manifest names the server's address, known once it runs.
    publish("0.3.16", bundle);
  }

  // The file name always says linux-x86_64, while the manifest's key is UPDATE_PLATFORM; the url
  // is server->base plus the name, or the bare name while server is still null.
  void publish(const std::string& version, const std::vector<std::uint8_t>& bytes) {
    const std::string name = "kavrol-pos-" + version + "-linux-x86_64.tar.gz";
    writeFile(dist / name, std::string(bytes.begin(), bytes.end()));
    // Each publish signs afresh with a trusted comment for version, so the signature matches the
    // bytes just written.
    const std::string signature = key.sign(dist / name, bundleComment(version, UPDATE_PLATFORM));
    const kavrol::Json manifest = {
        {"version", version},
        {"notes", "Tuzatishlar"},
        {"pub_date", "2026-12-14T20:00:00Z"},
        {"platforms",
         {{std::string(UPDATE_PLATFORM),
           {{"url", (server ? server->base : std::string()) + name}, {"signature", signature}}}}}};
    writeFile(dist / "latest.json", manifest.dump());
  }

  // running decides whether install may act: a path inside root can be replaced, while
  // /usr/bin/kavrol-pos is refused as a package install in the test below.
  UserUpdater updater(const fs::path& running, const std::string& current = "0.3.15") {
    return UserUpdater({.manifestUrl = server->manifestUrl,
                        .publicKey = key.publicSetting,
                        .currentVersion = current,
                        .installRoot = root,
                        .runningProgram = running,
                        .startupCheck = runStartupCheck});
  }
};

TEST_F(Releases, ANewerVersionIsOfferedDownloadedCheckedAndMadeCurrent) {
  UserUpdater u = updater(root / "versions/0.3.15/kavrol-pos");
  // check reads the served manifest and offers a version only when it differs from the current
  // one, as the last expectation of this test shows.
  const auto offer = u.check();
  ASSERT_TRUE(offer);
  EXPECT_EQ(offer->version, "0.3.16");
  EXPECT_EQ(offer->notes, "Tuzatishlar");
  // install accepts only the version the preceding check offered; the 0.3.17 refusal below shows
  // the other case.
  u.install("0.3.16");
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.16"));
  EXPECT_TRUE(fs::exists(root / "versions/0.3.15/kavrol-pos"));

  EXPECT_FALSE(updater(root / "versions/0.3.16/kavrol-pos", "0.3.16").check()) << "the same version is no offer";
}

TEST_F(Releases, ATamperedBundleIsNeverWrittenWhereTheProgramRuns) {
  std::vector<std::uint8_t> tampered = bundle;
  // Flipping one bit in the middle byte after signing keeps the size but breaks the signature, and
  // install must then leave no version folder or staging behind.
  tampered[tampered.size() / 2] ^= 1;
  writeFile(dist / "kavrol-pos-0.3.16-linux-x86_64.tar.gz", std::string(tampered.begin(), tampered.end()));
  UserUpdater u = updater(root / "versions/0.3.15/kavrol-pos");
  ASSERT_TRUE(u.check());
  EXPECT_EQ(failureOf([&] { u.install("0.3.16"); }), "imzo mos kelmadi");
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.15"));
  EXPECT_FALSE(fs::exists(root / "versions/0.3.16"));
  EXPECT_FALSE(fs::exists(root / "staging"));
}

TEST_F(Releases, AProgramInstalledByTheSystemPackageSaysItCannotReplaceItself) {
  UserUpdater u = updater("/usr/bin/kavrol-pos");
  ASSERT_TRUE(u.check());
  // An offered version is refused with the package message, while an unoffered one gets its own
  // refusal.
  EXPECT_EQ(failureOf([&] { u.install("0.3.16"); }), INSTALLED_BY_PACKAGE);
  EXPECT_EQ(failureOf([&] { u.install("0.3.17"); }), "bu versiya taklif qilinmagan: avval tekshiring");
}

TEST_F(Releases, TheCommandsAnswerTheOfferAndRefuseAVersionThatIsNoName) {
  UserUpdater u = updater(root / "versions/0.3.15/kavrol-pos");
  // Only updates is set; the two update commands are called with nothing else in the context.
  HostContext host{.store = nullptr, .app = nullptr, .runtime = nullptr, .updates = &u};
  const CallOutcome offer = callCommand(host, "update_check", nullptr);
  ASSERT_TRUE(offer.ok) << offer.error;
  EXPECT_EQ(offer.value,
            kavrol::Json({{"version", "0.3.16"}, {"notes", "Tuzatishlar"}, {"pubDate", "2026-12-14T20:00:00Z"}}));
  // "../../bin" fails argument validation with an invalid-args error, so no path outside versions
  // is formed from it.
  EXPECT_EQ(callCommand(host, "update_install", {{"version", "../../bin"}}).error,
            "invalid args for command `update_install`: version: expected a version name");
  EXPECT_TRUE(callCommand(host, "update_install", {{"version", "0.3.16"}}).ok);
  EXPECT_EQ(fs::read_symlink(root / "current"), fs::path("versions/0.3.16"));

  // With no updater, the commands answer with an error message.
  HostContext without{};
  EXPECT_EQ(callCommand(without, "update_check", nullptr).error, "yangilash bu yerda yo'q");
}

TEST_F(Releases, DownloadsAreBounded) {
  EXPECT_EQ(failureOf([&] { httpGet(server->base + "latest.json", {.maxBytes = 16, .timeoutSeconds = 10}); }),
            "yuklab bo'lmadi: javob juda katta");
  EXPECT_EQ(failureOf([&] { httpGet(server->base + "missing.json", {.maxBytes = 1024, .timeoutSeconds = 10}); }),
            "yuklab bo'lmadi: server javobi 404");
  EXPECT_EQ(failureOf([&] { httpGet("file:///etc/passwd", {.maxBytes = 1024, .timeoutSeconds = 10}); }).substr(0, 16),
            "yuklab bo'lmadi:");
}

}  // namespace
}  // namespace kavrol::host
