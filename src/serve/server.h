// The HTTP and WebSocket server of tavelin-serve: the start page, the sessions, the uploads and the files.
#pragma once
#include <string>           // for std::string
#include "serve/options.h"  // for ServeOptions

struct ServerSetup {
  ServeOptions options;  // with the token chosen
  std::string data;      // the data folder
  std::string program;   // the tavelin program
  std::string root;      // a fresh folder of this server's own: sessions/ and uploads/ in it
};

// Listens, prints the line to open, and serves until SIGINT or SIGTERM; then ends every session and
// removes root. Returns the exit status (1 when it cannot listen, with the message on standard error).
int run_server(const ServerSetup &setup);
