/*
 * Runs child processes for the host's tests and builds a throw-away login session around them.
 * startProcess spawns a program with exactly the given environment plus one sanitizer setting,
 * with its three standard streams redirected to files. runToEnd pairs it with waitExit and reads
 * the captured output back from a TempDir that is removed afterwards. runProgram and
 * runProgramBoundByPermissions split their argument string into words after KAVROL_POS_PROGRAM and
 * go through runToEnd. LoginSession starts a private bus daemon and, optionally, a keyring daemon
 * on it, polling with waitFor until each answers, and reaches the keyring only through gdbus calls
 * made with env_; its destructor stops the keyring before the bus.
 */
#include "test_support.hpp"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <vector>

namespace kavrol::host::test {

// mkdtemp replaces the trailing XXXXXX in place and creates the folder with owner-only access, so
// the pattern's own buffer becomes the final path; on failure the constructor throws and no
// destructor runs.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "kavrol-host-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path = pattern;
}

// Errors go into an error_code and are dropped, so the destructor never throws, even when the
// folder is already gone.
TempDir::~TempDir() {
  std::error_code ignored;
  fs::remove_all(path, ignored);
}

// An existing empty file yields an empty string, while a file that cannot be opened throws.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + file.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void writeFile(const fs::path& file, const std::string& content) {
  fs::create_directories(file.parent_path());
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << content;
}

namespace {

// Starts `argv` (a program path or a name found on /usr/bin and /bin) with
// exactly `env`, standard streams to the given files.
pid_t startProcess(std::vector<std::string> argv, const std::map<std::string, std::string>& env, const fs::path& in,
                   const fs::path& out, const fs::path& err) {
  // The pointers point into argv's own strings, which is why argv is taken by value and kept alive
  // through the spawn; the trailing nullptr ends the list.
  std::vector<char*> args;
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);

  std::vector<std::string> envStrings;
  for (const auto& [k, v] : env) envStrings.push_back(k + "=" + v);
  // Under the sanitizer tree: GTK's libraries are loaded but never started here.
  envStrings.push_back("ASAN_OPTIONS=detect_leaks=0");
  std::vector<char*> envp;
  for (auto& e : envStrings) envp.push_back(e.data());
  envp.push_back(nullptr);

  // A name without a slash is looked up in /usr/bin and then /bin only; if neither holds an
  // executable, the bare name reaches posix_spawn, which does no PATH search.
  std::string program = argv[0];
  if (program.find('/') == std::string::npos) {
    for (const char* folder : {"/usr/bin/", "/bin/"}) {
      if (access((folder + argv[0]).c_str(), X_OK) == 0) {
        program = folder + argv[0];
        break;
      }
    }
  }

  // In the child, descriptor 0 is opened read-only on in, and 1 and 2 are created or truncated on
  // out and err with mode 0600.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 0, in.c_str(), O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  pid_t pid = 0;
  const int error = posix_spawn(&pid, program.c_str(), &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  if (error != 0) throw std::runtime_error("cannot start " + program);
  return pid;
}

// Retries waitpid while it fails, then maps the status as shells do: a normal exit gives its code,
// and death by a signal gives 128 plus the signal number, so SIGTERM (15) yields 143.
int waitExit(pid_t pid) {
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// The child's stdin is /dev/null, so it reads end of file; the output files are read only after
// the child is reaped.
ProgramRun runToEnd(std::vector<std::string> argv, const std::map<std::string, std::string>& env) {
  TempDir capture;
  const fs::path outFile = capture.path / "out";
  const fs::path errFile = capture.path / "err";
  ProgramRun run;
  run.exitCode = waitExit(startProcess(std::move(argv), env, "/dev/null", outFile, errFile));
  run.out = readFile(outFile);
  run.err = readFile(errFile);
  return run;
}

// Non-positive pids are skipped, which covers a keyring that was never started (-1) and keeps kill
// from signalling a process group.
void stop(pid_t pid) {
  if (pid <= 0) return;
  kill(pid, SIGTERM);
  waitExit(pid);
}

// Waits for `ready`, checking it every 20 ms; a hang guard of 30 s, not a speed check.
template <typename Ready>
void waitFor(const std::string& what, Ready ready) {
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!ready()) {
    if (std::chrono::steady_clock::now() > giveUp) throw std::runtime_error(what + " did not come");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

constexpr const char* SECRET_SERVICE = "org.freedesktop.secrets";
constexpr const char* SECRET_SERVICE_PATH = "/org/freedesktop/secrets";

// Splits on whitespace with no quoting, so "a b c" gives three words and no single argument can
// contain a space.
std::vector<std::string> programArgv(const std::string& arguments) {
  std::vector<std::string> argv = {KAVROL_POS_PROGRAM};
  std::istringstream words(arguments);
  for (std::string w; words >> w;) argv.push_back(w);
  return argv;
}

}  // namespace

ProgramRun runProgram(const std::string& arguments, const std::map<std::string, std::string>& env) {
  return runToEnd(programArgv(arguments), env);
}

ProgramRun runProgramBoundByPermissions(const std::string& arguments, const std::map<std::string, std::string>& env) {
  std::vector<std::string> argv = programArgv(arguments);
  if (geteuid() == 0) argv.insert(argv.begin(), {"setpriv", "--bounding-set=-dac_override,-dac_read_search"});
  return runToEnd(std::move(argv), env);
}

LoginSession::LoginSession(const fs::path& dataHome, bool withKeyring) {
  // A session bus of its own: nothing is started on demand, so the keyring
  // below is the only Secret Service there is.
  const fs::path config = runtime_.path / "session.conf";
  writeFile(config, "<busconfig><type>session</type><listen>unix:path=" + (runtime_.path / "bus").string() +
                        "</listen><auth>EXTERNAL</auth><policy context=\"default\"><allow send_destination=\"*\" "
                        "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy></busconfig>");
  const fs::path address = runtime_.path / "address";
  // --print-address=1 writes the address to descriptor 1, which startProcess has pointed at the
  // address file.
  bus_ =
      startProcess({"dbus-daemon", "--nofork", "--nopidfile", "--print-address=1", "--config-file=" + config.string()},
                   {}, "/dev/null", address, runtime_.path / "bus.err");
  // The address is printed once the bus takes connections.
  waitFor("the session bus", [&] {
    // The file may be absent or partly written while the daemon starts, so only text ending in a
    // newline counts as ready; pop_back below drops that newline.
    std::error_code ec;
    if (!fs::exists(address, ec)) return false;
    const std::string text = readFile(address);
    return !text.empty() && text.back() == '\n';
  });
  busAddress_ = readFile(address);
  busAddress_.pop_back();

  // HOME is dataHome's parent, so for /t/home/data it is /t/home; XDG_RUNTIME_DIR is the private
  // folder that also holds the bus socket.
  env_ = {{"HOME", dataHome.parent_path().string()},
          {"XDG_DATA_HOME", dataHome.string()},
          {"XDG_RUNTIME_DIR", runtime_.path.string()},
          {"DBUS_SESSION_BUS_ADDRESS", busAddress_}};
  if (!withKeyring) return;
  const fs::path password = runtime_.path / "password";
  writeFile(password, "kavrol-test-login");
  // The password file becomes the daemon's stdin, which is where --unlock takes the login password
  // from.
  keyring_ = startProcess({"gnome-keyring-daemon", "--foreground", "--unlock", "--components=secrets"}, env_, password,
                          runtime_.path / "keyring.out", runtime_.path / "keyring.err");
  // secretService returns an empty string while the keyring is not yet on the bus, so this keeps
  // polling until the default alias resolves to a collection path.
  waitFor("the keyring's default collection",
          [&] { return secretService("ReadAlias", "default").find("/collection/") != std::string::npos; });
}

LoginSession::~LoginSession() {
  stop(keyring_);
  stop(bus_);
}

// The object path is the text between the first two single quotes of the reply; for quotes at
// positions 12 and 40 that is the 27 characters starting at 13.
void LoginSession::lockDefaultCollection() {
  const std::string collection = secretService("ReadAlias", "default");
  const auto from = collection.find('\'');
  const auto to = collection.find('\'', from + 1);
  if (from == std::string::npos || to == std::string::npos)
    throw std::runtime_error("no default collection: " + collection);
  const std::string path = collection.substr(from + 1, to - from - 1);
  const std::string locked = secretService("Lock", "['" + path + "']");
  if (locked.find(path) == std::string::npos) throw std::runtime_error("the keyring did not lock: " + locked);
}

// Calls the named Secret Service method with one argument in gdbus's text syntax, under env_ so it
// reaches this session's bus; any failure yields an empty string rather than an exception.
std::string LoginSession::secretService(const std::string& method, const std::string& argument) {
  const ProgramRun run =
      runToEnd({"gdbus", "call", "--session", "--dest", SECRET_SERVICE, "--object-path", SECRET_SERVICE_PATH,
                "--method", std::string("org.freedesktop.Secret.Service.") + method, argument},
               env_);
  return run.exitCode == 0 ? run.out : "";
}

}  // namespace kavrol::host::test
