// The graphics layer's clocks and poll points: when input is read, when the picture is shown, pauses, resizes handed
// on.
#include <unistd.h>                  // for sleep
#include "core/leave.h"              // for leave_asked, leave_if_asked
#include "display/gl/gl.h"           // for gl_poll, gl_wait_input, gl_pause, gl_in_window, gl_width, gl_height, ESCKEY
#include "display/gl/gl_internal.h"  // for devices, present, queued, script_*, window_*, window_face, picture_changed

namespace {

long script_time = 0;             // headless clock, milliseconds
long last_present = -1000;        // clock at the last showing of the picture
long present_cost = 0;            // milliseconds the last showing took
long last_look = -1000;           // clock at the last look for events inside a long computation
constexpr long LOOK_GAP_MS = 20;  // looks cost a round trip to the display: at most one per this
constexpr long FRAME_MS = 16;     // about the display's rate
constexpr long SHARE = 19;        // a run of maps spends at most one part in SHARE + 1 showing them

long headless_polls = 0;  // poll points passed, the hover clock of a headless run

bool resize_pending = false;
int resize_width = 0, resize_height = 0;
void (*on_resize)(int, int) = nullptr;

long now() { return gl_detail::window_face() ? gl_detail::window_ticks() : script_time; }

void show_now() {
  const long start = now();
  gl_detail::present(false);
  last_present = now();
  present_cost = last_present - start;
}

// During a run of maps: shows the picture when a frame's time has passed and showing has not taken
// more than its share of the time.
void show_if_due() {
  if (!gl_detail::picture_changed()) return;
  const long gap = present_cost * SHARE > FRAME_MS ? present_cost * SHARE : FRAME_MS;
  if (now() - last_present >= gap) show_now();
}

// Hands a pending new window size to the program.
void relayout_if_resized() {
  if (!resize_pending || !on_resize) return;
  resize_pending = false;
  if (resize_width != gl_width() || resize_height != gl_height()) on_resize(resize_width, resize_height);
}

// One change of the script at a poll point: the held device let go when its time is up, nothing more
// while it is held, else the next step.
void script_poll() {
  long end = 0;
  if (gl_detail::script_holding(&end)) {
    if (script_time >= end) gl_detail::script_end_hold(gl_detail::devices());
    return;
  }
  gl_detail::script_step(gl_detail::devices(), now());
}

// The window's events without waiting (for a script-driven window: only its own events).
void window_events(int wait_ms) {
  gl_detail::window_poll(gl_detail::script_active() ? nullptr : &gl_detail::devices(), gl_height(), wait_ms);
}

}  // namespace

namespace gl_detail {

void reset_clocks() {
  resize_pending = false;
  script_time = 0;
  last_present = -1000;
  present_cost = 0;
  last_look = -1000;
  headless_polls = 0;
}

void request_resize(int width, int height) {
  resize_pending = true;
  resize_width = width;
  resize_height = height;
}

}  // namespace gl_detail

void gl_poll() {
  gl_detail::ensure_started();
  if (gl_in_window()) {
    show_if_due();
    window_events(0);
  }
  if (!gl_detail::window_face() || gl_detail::script_active()) script_poll();
  ++headless_polls;
  relayout_if_resized();
  leave_if_asked();
}

void gl_wait_input(long until_ms) {
  gl_detail::ensure_started();
  // At most this long between looks at a signal's flag.
  constexpr long LOOK_MS = 100;
  const bool window = gl_in_window();
  if (window && gl_detail::picture_changed()) show_now();
  long end = 0;
  if (gl_detail::script_holding(&end)) {
    // A scripted hold: the time passes (for real in a window) up to the limit or the hold's end.
    const long target = until_ms >= 0 && until_ms < end ? until_ms : end;
    if (window) {
      for (long t = now(); t < target && !leave_asked(); t = now())
        window_events(target - t < LOOK_MS ? target - t : LOOK_MS);
    } else if (target > script_time) {
      script_time = target;
    }
    if (now() >= end) gl_detail::script_end_hold(gl_detail::devices());
  } else if (!gl_detail::window_face() || gl_detail::script_active()) {
    if (window) window_events(0);
    gl_detail::script_step(gl_detail::devices(), now());
    ++headless_polls;
  } else if (window) {
    long wait = LOOK_MS;
    if (until_ms >= 0) {
      const long left = until_ms - now();
      wait = left < 1 ? 1 : left < LOOK_MS ? left : LOOK_MS;
    }
    window_events(static_cast<int>(wait));
  }
  relayout_if_resized();
  leave_if_asked();
}

void gl_show() {
  gl_detail::ensure_started();
  // Progress is shown at this pace however long a showing takes: a user waits for it.
  constexpr long PROGRESS_MS = 100;
  if (gl_in_window() && gl_detail::picture_changed() && now() - last_present >= PROGRESS_MS) show_now();
}

void gl_glance() {
  gl_detail::ensure_started();
  if (gl_in_window() && now() - last_look >= LOOK_GAP_MS) {
    last_look = now();
    window_events(0);
  }
}

void gl_look() {
  gl_glance();
  leave_if_asked();
}

long gl_clock() {
  gl_detail::ensure_started();
  return now();
}

long gl_time_ms() {
  gl_detail::ensure_started();
  if (gl_detail::window_face()) return gl_detail::window_ticks();
  return 10 * headless_polls;
}

void gl_pause(unsigned seconds) {
  gl_detail::ensure_started();
  if (gl_detail::window_face()) {
    if (gl_in_window()) {
      if (gl_detail::picture_changed()) show_now();
      // ESC cuts the pause short: whatever it leaves is left at once.
      const long end = now() + seconds * 1000L;
      for (long t = now(); t < end && !leave_asked() && !gl_detail::queued(ESCKEY); t = now())
        window_events(end - t < 100 ? static_cast<int>(end - t) : 100);
    } else {
      sleep(seconds);
    }
  } else {
    // A headless run is driven by its script (an empty one without TAVELIN_SCRIPT): pauses take script time.
    script_time += seconds * 1000L;
  }
  leave_if_asked();
}

void gl_on_resize(void (*relayout)(int, int)) { on_resize = relayout; }
