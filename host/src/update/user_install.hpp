// The program installed per user so that it can update itself, and undo it:
//
//   <local data>/app/versions/<version>/kavrol-pos   every installed version
//   <local data>/app/current -> versions/<version>   the one that runs
//   <local data>/app/kavrol-pos -> current/kavrol-pos  the path to start it by
//
// A new version is unpacked beside the others, must pass its own start-up
// check, and only then becomes current by one atomic rename of the link. The
// version it replaced stays, so pointing `current` back undoes the update.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <span>
#include <string_view>

namespace kavrol::host {

namespace fs = std::filesystem;

inline constexpr std::string_view PROGRAM_NAME = "kavrol-pos";

// `<local data>/app`.
fs::path userInstallRoot(const fs::path& localDataFolder);

// Whether `program` is one of the versions installed under `root`.
bool runsFromUserInstall(const fs::path& root, const fs::path& program);

// The program a restart should start: the current version when this one runs
// from the user install (so that a restart after an update starts the new
// one), otherwise `program` itself.
fs::path programToStart(const fs::path& root, const fs::path& program);

// Runs the unpacked program's start-up check; throws Failure when it fails.
using StartupCheck = std::function<void(const fs::path& program)>;

// Runs `program --startup-check` (with this process's environment) and throws
// Failure with the last line it wrote to standard error when it fails.
void runStartupCheck(const fs::path& program);

// Unpacks `bundle` (a .tar.gz holding `kavrol-pos` at its top; its signature
// already checked) as `version` under `root`, checks it and makes it current;
// then removes every version but the current one and the one before it.
// Throws Failure; on failure the current version stays as it was.
void installVersion(const fs::path& root, std::string_view version, std::span<const std::uint8_t> bundle,
                    const StartupCheck& check);

// Installs `program` (this one, for a first per-user install) as `version`
// the same way. Throws Failure.
void installProgram(const fs::path& root, std::string_view version, const fs::path& program, const StartupCheck& check);

}  // namespace kavrol::host
