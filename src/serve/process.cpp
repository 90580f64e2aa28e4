// Starting a session's program: pipes, limits and the page face's environment, set between fork and exec.
#include "serve/process.h"
#include <fcntl.h>         // for O_CLOEXEC, open, O_RDONLY, fcntl, F_DUPFD
#include <signal.h>        // for kill, SIGKILL, signal, SIG_DFL
#include <sys/resource.h>  // for setrlimit, RLIMIT_*
#include <unistd.h>        // for fork, pipe2, dup2, chdir, execve, close_range, setpgid
#include <cerrno>          // for errno
#include <cstring>         // for std::strlen, std::strncmp
#include "core/files.h"    // for error_text
#include "core/sanitizers.h"  // for TAVELIN_ASAN

extern char **environ;

namespace {

// The environment of the program: this one's, less what would give it another face, plus the page's.
std::vector<std::string> program_environment(int width, int height) {
  std::vector<std::string> env;
  for (char **e = environ; *e; ++e) {
    bool drop = false;
    for (const char *name : {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=", "TAVELIN_HEADLESS=", "TAVELIN_SCRIPT=",
                             "TAVELIN_SCREEN=", "TAVELIN_PAGE="})
      drop = drop || std::strncmp(*e, name, std::strlen(name)) == 0;
    if (!drop) env.push_back(*e);
  }
  env.push_back("TAVELIN_PAGE=3,4");
  env.push_back("TAVELIN_SCREEN=" + std::to_string(width) + "x" + std::to_string(height));
  return env;
}

void limit(int resource, rlim_t value) {
  rlimit r{value, value};
  setrlimit(resource, &r);
}

}  // namespace

bool start_program(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
                   int width, int height, const ProcessLimits &limits, ProgramProcess *process, std::string *why) {
  int events[2], frames[2], output[2];
  if (pipe2(events, O_CLOEXEC) != 0) return *why = error_text(errno), false;
  if (pipe2(frames, O_CLOEXEC) != 0) {
    *why = error_text(errno);
    close(events[0]), close(events[1]);
    return false;
  }
  if (pipe2(output, O_CLOEXEC) != 0) {
    *why = error_text(errno);
    for (int fd : {events[0], events[1], frames[0], frames[1]}) close(fd);
    return false;
  }
  // Everything the child needs is made before the fork: after it only async-signal-safe calls.
  std::vector<std::string> env = program_environment(width, height);
  std::vector<char *> envp, argv;
  for (auto &e : env) envp.push_back(e.data());
  envp.push_back(nullptr);
  std::string program_copy = program;
  argv.push_back(program_copy.data());
  std::vector<std::string> args = arguments;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  const pid_t pid = fork();
  if (pid < 0) {
    *why = error_text(errno);
    for (int fd : {events[0], events[1], frames[0], frames[1], output[0], output[1]}) close(fd);
    return false;
  }
  if (pid == 0) {
    setpgid(0, 0);
    signal(SIGPIPE, SIG_DFL);
    // Above the numbers they go to first, so that no dup2 below overwrites one still to be moved.
    const int null = open("/dev/null", O_RDONLY);
    const int out = fcntl(output[1], F_DUPFD, 10), in = fcntl(events[0], F_DUPFD, 10), pictures = fcntl(frames[1], F_DUPFD, 10);
    if (null < 0 || out < 0 || in < 0 || pictures < 0 || dup2(null, 0) < 0 || dup2(out, 1) < 0 || dup2(out, 2) < 0 ||
        dup2(in, 3) < 0 || dup2(pictures, 4) < 0 || chdir(folder.c_str()) != 0)
      _exit(127);
    close_range(5, ~0u, 0);
    limit(RLIMIT_CPU, static_cast<rlim_t>(limits.cpu_seconds));
#ifndef TAVELIN_ASAN
    // AddressSanitizer's shadow takes terabytes of address space: the program built with it (as this one
    // is) would not start under the limit.
    limit(RLIMIT_AS, limits.memory_bytes);
#endif
    limit(RLIMIT_FSIZE, limits.file_bytes);
    limit(RLIMIT_CORE, 0);
    execve(program_copy.c_str(), argv.data(), envp.data());
    _exit(127);
  }
  setpgid(pid, pid);  // also here, so that a kill right after the fork reaches the group
  close(events[0]);
  close(frames[1]);
  close(output[1]);
  process->pid = pid;
  process->events = events[1];
  process->frames = frames[0];
  process->output = output[0];
  return true;
}

void kill_program(pid_t pid) {
  if (pid > 0) kill(-pid, SIGKILL);
}
