// The program started for one session: a process of its own, in its own folder, within limits, drawing
// to a page through a pipe pair.
#pragma once
#include <sys/types.h>  // for pid_t
#include <string>       // for std::string
#include <vector>       // for std::vector

struct ProgramProcess {
  pid_t pid = -1;
  int events = -1;  // write end: the page's event lines
  int frames = -1;  // read end: the picture records
  int output = -1;  // read end: what the program writes to standard output and standard error
};

// Limits of one session's process.
struct ProcessLimits {
  long cpu_seconds = 1800;
  unsigned long memory_bytes = 2ul << 30;
  unsigned long file_bytes = 256ul << 20;
};

// Starts program with the arguments in folder, as its own process group, with the page face on (window
// width x height); false, with the system's reason, when it cannot be started.
bool start_program(const std::string &program, const std::vector<std::string> &arguments, const std::string &folder,
                   int width, int height, const ProcessLimits &limits, ProgramProcess *process, std::string *why);
// Ends the process group at once.
void kill_program(pid_t pid);
