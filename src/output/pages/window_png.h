// The window as a PNG at its own resolution (key W).
#pragma once

// Writes the window's picture as window_N.png, N the lowest number whose file does not exist yet,
// complete or not at all, and says which in the message area; false when it could not be written.
bool write_window_png();
