// The command line of tavelin-serve.
#pragma once
#include <string>  // for std::string

struct ServeOptions {
  std::string address = "127.0.0.1";  // --listen ADDR:PORT
  unsigned short port = 8080;
  std::string data;                   // --data DIR: "" for the bundled examples
  int max_sessions = 32;              // --max-sessions N
  std::string token;                  // --token T: "" for a fresh random one
  long idle_seconds = 30 * 60;        // --idle-minutes N: a session without an event this long ends
};

// Reads the arguments (argv[0] is the program): false, with the message, for anything it does not know.
bool parse_serve_options(int argc, const char *const *argv, ServeOptions *options, std::string *error);
// The usage line.
std::string serve_usage(const char *program);
