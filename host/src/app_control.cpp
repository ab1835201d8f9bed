#include "app_control.hpp"

#include <spawn.h>

#include <filesystem>

#include "failure.hpp"
#include "update/user_install.hpp"

extern char** environ;

namespace kavrol::host {

void startFreshInstance(const std::filesystem::path& localDataFolder, const std::vector<std::string>& arguments) {
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) throw Failure("ilova qayta ishga tushmadi: " + ec.message());
  // From the per-user install, the version that is current now: after an
  // update, the new one.
  const std::string program = programToStart(userInstallRoot(localDataFolder), self).string();

  std::vector<char*> argv;
  std::string name = program;
  argv.push_back(name.data());
  std::vector<std::string> copies(arguments);
  for (auto& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  // Its own session: the new instance outlives this one and its terminal.
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSID);
  pid_t child = 0;
  const int error = posix_spawn(&child, program.c_str(), nullptr, &attributes, argv.data(), environ);
  posix_spawnattr_destroy(&attributes);
  if (error != 0) throw Failure("ilova qayta ishga tushmadi: " + systemErrorText(error));
}

}  // namespace kavrol::host
