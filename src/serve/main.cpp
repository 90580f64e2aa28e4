// Entry point of tavelin-serve: the workbench served to browsers, one program process per page.
#include <sys/random.h>     // for getrandom
#include <sys/resource.h>   // for getrlimit, setrlimit, RLIMIT_NOFILE
#include <unistd.h>         // for readlink
#include <cstdio>           // for std::fprintf, std::printf
#include <cstdlib>          // for std::mkdtemp, std::getenv
#include <filesystem>       // for std::filesystem::is_directory, absolute
#include <string>           // for std::string
#include "serve/options.h"  // for parse_serve_options, serve_usage
#include "serve/server.h"   // for run_server

namespace {

std::string fresh_token() {
  unsigned char bytes[16];
  size_t got = 0;
  while (got < sizeof bytes) {
    const ssize_t n = getrandom(bytes + got, sizeof bytes - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  std::string token;
  for (unsigned char b : bytes) {
    const char *hex = "0123456789abcdef";
    token += hex[b >> 4];
    token += hex[b & 15];
  }
  return token;
}

// The folder this program lies in; tavelin is built beside it.
std::string own_folder() {
  char path[4096];
  const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
  if (n <= 0) return ".";
  return std::filesystem::path(std::string(path, static_cast<size_t>(n))).parent_path().string();
}

}  // namespace

int main(int argc, char **argv) {
  ServerSetup setup;
  std::string error;
  if (!parse_serve_options(argc, argv, &setup.options, &error)) {
    std::fprintf(stderr, "%s\n%s", error.c_str(), serve_usage(argc > 0 ? argv[0] : "tavelin-serve").c_str());
    return 2;
  }
  if (setup.options.token.empty()) setup.options.token = fresh_token();
  setup.data = setup.options.data.empty() ? TAVELIN_EXAMPLES : setup.options.data;
  std::error_code ec;
  if (!std::filesystem::is_directory(setup.data, ec)) {
    std::fprintf(stderr, "The data folder %s is not a folder.\n", setup.data.c_str());
    return 1;
  }
  setup.data = std::filesystem::absolute(setup.data, ec).string();
  setup.program = own_folder() + "/tavelin";
  if (access(setup.program.c_str(), X_OK) != 0) {
    std::fprintf(stderr, "The program %s is missing: build it beside tavelin-serve.\n", setup.program.c_str());
    return 1;
  }
  const char *tmp = std::getenv("TMPDIR");
  std::string root = std::string(tmp && *tmp ? tmp : "/tmp") + "/tavelin-serve.XXXXXX";
  if (!mkdtemp(root.data())) {
    std::fprintf(stderr, "Cannot make a working folder in %s.\n", tmp && *tmp ? tmp : "/tmp");
    return 1;
  }
  setup.root = root;
  // Every session holds a few descriptors: as many as the system lets this process have.
  rlimit files{};
  if (getrlimit(RLIMIT_NOFILE, &files) == 0 && files.rlim_cur < files.rlim_max) {
    files.rlim_cur = files.rlim_max;
    setrlimit(RLIMIT_NOFILE, &files);
  }
  return run_server(setup);
}
