// The one fresh-state set-up of the tests: start values, a headless screen, and the window step of start-up.
#pragma once

// A fresh program state on a headless screen of the given size with the window opened as start-up opens
// it: layout, title, control bar and welcome box drawn, and messages reaching the message area.
void fresh_headless_state(int width = 1280, int height = 1024);
