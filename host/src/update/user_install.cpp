/*
 * Keeps a per-user install under a root folder. Each installed version lives in
 * versions/<version>, current is a relative link to one of them, and root/PROGRAM_NAME links
 * through current. placeVersion builds a version in staging, runs its startup check, moves it into
 * versions, switches current and prunes older versions. installVersion fills staging by unpacking
 * a tar.gz bundle; installProgram fills it by copying one program.
 */
#include "user_install.hpp"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "../failure.hpp"
#include "release_manifest.hpp"

extern char** environ;

namespace kavrol::host {

namespace {

constexpr std::size_t STDERR_KEPT = 4096;

struct Finished {
  int exitCode = -1;
  std::string err;  // the last STDERR_KEPT bytes
};

// Runs `argv` to its end with this environment, keeping the end of its
// standard error. Standard input and output are /dev/null.
Finished runToEnd(std::vector<std::string> argv) {
  // O_CLOEXEC keeps the read end out of the child; the write end reaches the child only as its
  // standard error, through dup2.
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) throw Failure("jarayon ishga tushmadi: " + systemErrorText(errno));
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipeFds[1], 2);
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  pid_t child = 0;
  // posix_spawn does not search PATH, so argv[0] must be a path, as "/bin/tar" and the program
  // path are.
  const int error = posix_spawn(&child, args[0], &actions, nullptr, args.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent closes its write end so that read sees end of file once the child closes its own.
  close(pipeFds[1]);
  if (error != 0) {
    close(pipeFds[0]);
    throw Failure("jarayon ishga tushmadi: " + systemErrorText(error));
  }
  Finished finished;
  char buffer[1024];
  for (;;) {
    const ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    finished.err.append(buffer, static_cast<std::size_t>(n));
    // Only the tail is kept: after 5000 bytes, the first 904 are dropped.
    if (finished.err.size() > STDERR_KEPT) finished.err.erase(0, finished.err.size() - STDERR_KEPT);
  }
  close(pipeFds[0]);
  int status = 0;
  while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  // A child killed by a signal reports 128 plus the signal number, so signal 9 gives 137.
  finished.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return finished;
}

// Trailing line ends are stripped first, so "a\nb\n" gives "b".
std::string lastLine(std::string text) {
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  const std::size_t start = text.find_last_of('\n');
  return start == std::string::npos ? text : text.substr(start + 1);
}

void writeBytes(const fs::path& file, std::span<const std::uint8_t> bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) throw Failure("yangilanish fayli yozilmadi: " + file.string());
}

// Points the link `at` to `target` by renaming a fresh link over it: whoever
// starts the program sees the old version or the new one, never neither.
void switchLink(const fs::path& at, const fs::path& target) {
  const fs::path fresh = fs::path(at).concat(".new");
  std::error_code ec;
  // A leftover link from an interrupted switch is removed first; the rename then replaces the old
  // link in one step.
  fs::remove(fresh, ec);
  fs::create_symlink(target, fresh, ec);
  if (ec) throw Failure("versiya almashmadi: " + ec.message());
  fs::rename(fresh, at, ec);
  if (ec) {
    fs::remove(fresh, ec);
    throw Failure("versiya almashmadi: " + ec.message());
  }
}

}  // namespace

fs::path userInstallRoot(const fs::path& localDataFolder) { return localDataFolder / "app"; }

bool runsFromUserInstall(const fs::path& root, const fs::path& program) {
  std::error_code ec;
  // Both paths are resolved, and the prefix test compares whole components, so versions2/x does
  // not count as inside versions.
  const fs::path versions = fs::weakly_canonical(root / "versions", ec);
  if (ec) return false;
  const fs::path real = fs::weakly_canonical(program, ec);
  if (ec) return false;
  const auto [end, _] = std::mismatch(versions.begin(), versions.end(), real.begin(), real.end());
  return end == versions.end();
}

fs::path programToStart(const fs::path& root, const fs::path& program) {
  return runsFromUserInstall(root, program) ? root / "current" / PROGRAM_NAME : program;
}

void runStartupCheck(const fs::path& program) {
  const Finished run = runToEnd({program.string(), "--startup-check"});
  if (run.exitCode != 0) {
    throw Failure("yangi versiya tekshiruvdan o'tmadi (" + std::to_string(run.exitCode) + "): " + lastLine(run.err));
  }
}

namespace {

// Places the files `fill` puts into a fresh folder as `version` under `root`,
// once its program passes `check`, and makes it current.
void placeVersion(const fs::path& root, std::string_view version, const std::function<void(const fs::path&)>& fill,
                  const StartupCheck& check) {
  // The version becomes a folder name, so it is checked here as well as when the manifest is read.
  if (!isSafeVersionName(version)) throw Failure("versiya nomi yaroqsiz");
  const fs::path versions = root / "versions";
  const fs::path current = root / "current";
  const fs::path staging = root / "staging";
  std::error_code ec;
  fs::remove_all(staging, ec);
  fs::create_directories(staging / "files", ec);
  if (ec) throw Failure("yangilanish papkasi yaratilmadi: " + ec.message());
  fs::create_directories(versions, ec);
  if (ec) throw Failure("yangilanish papkasi yaratilmadi: " + ec.message());

  // Removes staging on every exit, success included, after the files have been moved out.
  struct Cleanup {
    fs::path path;
    ~Cleanup() {
      std::error_code ignored;
      fs::remove_all(path, ignored);
    }
  } cleanup{staging};

  fill(staging);
  const fs::path program = staging / "files" / PROGRAM_NAME;
  // symlink_status refuses a link standing in for the program, and the file must be executable.
  if (!fs::is_regular_file(fs::symlink_status(program)) || access(program.c_str(), X_OK) != 0) {
    throw Failure("yangilanishda dastur yo'q");
  }

  // The staged program must pass the check before anything outside staging changes.
  check(program);

  // The version this one replaces, kept for undoing the update.
  const fs::path previous = fs::read_symlink(current, ec);
  const fs::path target = versions / std::string(version);
  // If current cannot be read, as on a first install, or names another version, any stale folder
  // for this version is cleared; if current already names it, the install is refused.
  if (ec || previous.filename() != target.filename()) {
    fs::remove_all(target, ec);
  } else {
    throw Failure("bu versiya allaqachon o'rnatilgan");
  }
  fs::rename(staging / "files", target, ec);
  if (ec) throw Failure("yangilanish joyiga qo'yilmadi: " + ec.message());
  // The link target is relative, so the install root can move without breaking it.
  switchLink(current, fs::path("versions") / std::string(version));
  // The top-level program link is made only when it is not already a link.
  if (!fs::is_symlink(fs::symlink_status(root / PROGRAM_NAME))) {
    switchLink(root / PROGRAM_NAME, fs::path("current") / PROGRAM_NAME);
  }

  for (const auto& entry : fs::directory_iterator(versions, ec)) {
    const fs::path name = entry.path().filename();
    // Only the new version and the one it replaced survive; removal errors are ignored.
    if (name == target.filename() || name == previous.filename()) continue;
    std::error_code ignored;
    fs::remove_all(entry.path(), ignored);
  }
}

}  // namespace

void installVersion(const fs::path& root, std::string_view version, std::span<const std::uint8_t> bundle,
                    const StartupCheck& check) {
  placeVersion(
      root, version,
      [&](const fs::path& staging) {
        const fs::path archive = staging / "bundle.tar.gz";
        writeBytes(archive, bundle);
        // tar extracts into staging/files without restoring owners or permission bits from the
        // archive.
        const Finished unpacked = runToEnd({"/bin/tar", "-xzf", archive.string(), "-C", (staging / "files").string(),
                                            "--no-same-owner", "--no-same-permissions"});
        if (unpacked.exitCode != 0) throw Failure("yangilanish ochilmadi: " + lastLine(unpacked.err));
      },
      check);
}

void installProgram(const fs::path& root, std::string_view version, const fs::path& program,
                    const StartupCheck& check) {
  placeVersion(
      root, version,
      [&](const fs::path& staging) {
        std::error_code ec;
        // A single program file becomes the whole version.
        fs::copy_file(program, staging / "files" / PROGRAM_NAME, ec);
        if (ec) throw Failure("dastur nusxalanmadi: " + ec.message());
      },
      check);
}

}  // namespace kavrol::host
