// Event loop (placeholder until the real implementation lands): waits for ESC and ends the program.
#include "interact/event_loop.h"
#include <cstdlib>              // for exit
#include "display/gl/gl.h"      // for gl_poll, getbutton

void event_loop() {
  do gl_poll();
  while (!getbutton(ESCKEY));
  std::exit(1);
}
