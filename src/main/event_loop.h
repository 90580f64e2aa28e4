// The polling event loop and the control bar.
#pragma once

[[noreturn]] void event_loop();
