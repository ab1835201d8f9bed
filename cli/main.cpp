// kavrol-cli: the core's rules on the command line, JSON in and JSON out.
#include <cstdio>
#include <string_view>

namespace {

constexpr const char* USAGE =
    "usage: kavrol-cli <command>\n"
    "commands:\n"
    "  version    print the product version\n";

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs(USAGE, stderr);
    return 2;
  }
  const std::string_view command = argv[1];
  if (command == "version") {
    std::puts(KAVROL_VERSION);
    return 0;
  }
  std::fprintf(stderr, "kavrol-cli: unknown command \"%s\"\n%s", argv[1], USAGE);
  return 2;
}
