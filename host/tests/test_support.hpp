// Helpers for the host's tests: temporary folders, files, running the real
// kavrol-pos program with a prepared environment, and a login session with a
// real Secret Service for it.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace kavrol::host::test {

namespace fs = std::filesystem;

// A fresh folder, removed with everything in it at the end of the test.
struct TempDir {
  fs::path path;
  TempDir();
  TempDir(const TempDir&) = delete;
  ~TempDir();
};

std::string readFile(const fs::path& file);
void writeFile(const fs::path& file, const std::string& content);

struct ProgramRun {
  int exitCode = -1;
  std::string out;
  std::string err;
};

// Runs kavrol-pos with `arguments` and exactly the environment `env`.
ProgramRun runProgram(const std::string& arguments, const std::map<std::string, std::string>& env);
// The same, bound by the files' permission bits even when the tests run as
// root (which passes over them): without the capabilities that override them.
ProgramRun runProgramBoundByPermissions(const std::string& arguments, const std::map<std::string, std::string>& env);

// A user's login session in miniature, for the key tests: a private D-Bus
// session bus and, unless `withKeyring` is false, a GNOME keyring on it,
// unlocked with a password and keeping its files under `dataHome`/keyrings
// (created by the first session, found again by the next one). Started and
// ready when constructed; stopped when destroyed.
class LoginSession {
 public:
  explicit LoginSession(const fs::path& dataHome, bool withKeyring = true);
  LoginSession(const LoginSession&) = delete;
  ~LoginSession();

  // The session's address, for DBUS_SESSION_BUS_ADDRESS.
  const std::string& busAddress() const { return busAddress_; }
  // Locks the keyring's default collection, as a screen lock may.
  void lockDefaultCollection();

 private:
  std::string secretService(const std::string& method, const std::string& argument);

  TempDir runtime_;
  std::map<std::string, std::string> env_;
  std::string busAddress_;
  pid_t bus_ = -1;
  pid_t keyring_ = -1;
};

}  // namespace kavrol::host::test
