// The polling event loop: every press, the control bar's clicks among them, acts here.
#pragma once

[[noreturn]] void event_loop();
