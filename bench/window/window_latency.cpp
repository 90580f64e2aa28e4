// Times, from outside, what a user of the window waits for: the first map after launch, and a sign
// click until its map is on the screen. Talks to the X server itself (XTest for the clicks, Damage for
// the moments the window's pixels change) and starts the program as a child.
//
// Usage: window_latency [--click X Y] [--clicks N] PROGRAM ARGS...
//   The display is $DISPLAY (an Xvfb of the wanted size). Prints "first_map_s T" (launch to the first
//   picture whose middle row across the map panel shows contour lines), then, with --click, for each
//   of N clicks (left and right in turn, so that every click changes the sign, the circle's colour and
//   the map) "click_ms T": press sent to the first picture that shows both the circle's new colour and a
//   changed map. Ends the program with SIGTERM.
#include <X11/Xlib.h>                // for XOpenDisplay, XGetImage, XNextEvent
#include <X11/Xutil.h>               // for XGetPixel, XDestroyImage
#include <X11/extensions/Xdamage.h>  // for XDamageCreate, XDamageNotifyEvent
#include <X11/extensions/XTest.h>    // for XTestFakeButtonEvent, XTestFakeMotionEvent
#include <fcntl.h>                   // for open, O_WRONLY
#include <poll.h>                    // for poll, the wait for the server's events
#include <signal.h>                  // for kill, SIGTERM
#include <sys/wait.h>                // for waitpid
#include <unistd.h>                  // for fork, execvp
#include <algorithm>                 // for std::sort
#include <chrono>                    // for std::chrono::steady_clock
#include <cstdio>                    // for printf, fprintf
#include <cstdlib>                   // for atoi, exit
#include <cstring>                   // for strcmp
#include <vector>                    // for std::vector

namespace {

using Clock = std::chrono::steady_clock;

double seconds_since(Clock::time_point t0) { return std::chrono::duration<double>(Clock::now() - t0).count(); }

Display *dpy = nullptr;
pid_t child = 0;

[[noreturn]] void give_up(const char *why) {
  std::fprintf(stderr, "window_latency: %s\n", why);
  if (child > 0) kill(child, SIGTERM);
  std::exit(1);
}

// The program's window: the largest viewable child of the root (the server runs nothing else).
Window find_window() {
  Window root_back, parent, *children = nullptr;
  unsigned n = 0;
  Window best = 0;
  long best_area = 0;
  if (!XQueryTree(dpy, DefaultRootWindow(dpy), &root_back, &parent, &children, &n)) return 0;
  for (unsigned i = 0; i < n; ++i) {
    XWindowAttributes a;
    if (!XGetWindowAttributes(dpy, children[i], &a) || a.map_state != IsViewable) continue;
    const long area = static_cast<long>(a.width) * a.height;
    if (area > best_area && a.width >= 640) {
      best = children[i];
      best_area = area;
    }
  }
  if (children) XFree(children);
  return best;
}

// Pixels of the row y from x0 to x1 (exclusive) of the window.
std::vector<unsigned long> row_pixels(Window w, int x0, int x1, int y) {
  std::vector<unsigned long> out;
  XImage *image = XGetImage(dpy, w, x0, y, x1 - x0, 1, AllPlanes, ZPixmap);
  if (!image) return out;
  for (int x = 0; x < x1 - x0; ++x) out.push_back(XGetPixel(image, x, 0));
  XDestroyImage(image);
  return out;
}

// Contour lines cross the row: a good number of pixels that are not the row's most common one.
bool shows_contours(const std::vector<unsigned long> &row) {
  if (row.empty()) return false;
  std::vector<unsigned long> sorted = row;
  std::sort(sorted.begin(), sorted.end());
  unsigned long mode = sorted[0];
  size_t best = 0;
  for (size_t i = 0; i < sorted.size();) {
    size_t j = i;
    while (j < sorted.size() && sorted[j] == sorted[i]) ++j;
    if (j - i > best) {
      best = j - i;
      mode = sorted[i];
    }
    i = j;
  }
  int others = 0;
  for (unsigned long p : row) others += p != mode;
  return others >= 20;
}

// Waits up to timeout_ms for a damage report of the window; true when one came.
bool wait_damage(int damage_event, int timeout_ms) {
  const Clock::time_point end = Clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
      if (e.type == damage_event + XDamageNotify) return true;
    }
    const int left = static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()).count());
    if (left <= 0) return false;
    pollfd p = {ConnectionNumber(dpy), POLLIN, 0};
    poll(&p, 1, left < 5 ? left : 5);
  }
}

}  // namespace

int main(int argc, char **argv) {
  int click_x = -1, click_y = -1, clicks = 20, a = 1;
  for (; a < argc && argv[a][0] == '-'; ++a) {
    if (!std::strcmp(argv[a], "--click") && a + 2 < argc) {
      click_x = std::atoi(argv[++a]);
      click_y = std::atoi(argv[++a]);
    } else if (!std::strcmp(argv[a], "--clicks") && a + 1 < argc) {
      clicks = std::atoi(argv[++a]);
    } else {
      break;
    }
  }
  if (a >= argc) give_up("usage: window_latency [--click X Y] [--clicks N] PROGRAM ARGS...");
  dpy = XOpenDisplay(nullptr);
  if (!dpy) give_up("cannot open the display");
  int damage_event, damage_error, xtest_event, xtest_error, major, minor;
  if (!XDamageQueryExtension(dpy, &damage_event, &damage_error)) give_up("the server has no Damage extension");
  if (!XTestQueryExtension(dpy, &xtest_event, &xtest_error, &major, &minor)) give_up("the server has no XTest extension");
  if (find_window()) give_up("another window is already open on the display");
  // A window that goes away under a request (SDL may make its window anew while it starts) is looked
  // for again, not an end.
  XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });

  const Clock::time_point launch = Clock::now();
  child = fork();
  if (child == 0) {
    const int null = open("/dev/null", O_WRONLY);  // the program's messages are not the benchmark's
    if (null >= 0) dup2(null, 1);
    execvp(argv[a], argv + a);
    _exit(127);
  }
  if (child < 0) give_up("cannot start the program");

  // The window, then the first picture with the map.
  Window w = 0;
  while (!(w = find_window())) {
    if (waitpid(child, nullptr, WNOHANG) == child) give_up("the program ended before its window opened");
    if (seconds_since(launch) > 30) give_up("no window within 30 s");
    usleep(500);
  }
  int width = 0, height = 0;
  Damage damage = 0;
  // The middle row across the right half, where the map panel lies.
  const auto map_row = [&] { return row_pixels(w, width / 2, width, height / 2); };
  for (Window seen = 0;; w = find_window()) {
    if (w && w != seen) {
      XWindowAttributes attributes;
      XGetWindowAttributes(dpy, w, &attributes);
      width = attributes.width;
      height = attributes.height;
      damage = XDamageCreate(dpy, w, XDamageReportNonEmpty);
      seen = w;
    }
    XDamageSubtract(dpy, damage, None, None);
    if (w && shows_contours(map_row())) break;
    if (seconds_since(launch) > 30) give_up("no map within 30 s");
    wait_damage(damage_event, 20);
  }
  std::printf("first_map_s %.3f\n", seconds_since(launch));
  std::fflush(stdout);
  if (click_x < 0) {
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    return 0;
  }

  // The clicks: the pointer on the circle, a quiet window, then press and release at once.
  XTestFakeMotionEvent(dpy, -1, click_x, click_y, CurrentTime);
  XSync(dpy, False);
  std::vector<double> times;
  for (int i = 0; i < clicks; ++i) {
    usleep(600000);  // past the rest after which the program works out the figure of the signs
    XSync(dpy, False);
    while (XPending(dpy)) {
      XEvent e;
      XNextEvent(dpy, &e);
    }
    XDamageSubtract(dpy, damage, None, None);
    const std::vector<unsigned long> circle_before = row_pixels(w, click_x, click_x + 1, click_y);
    const std::vector<unsigned long> map_before = map_row();
    const unsigned button = i % 2 == 0 ? 1 : 3;
    const Clock::time_point press = Clock::now();
    XTestFakeButtonEvent(dpy, button, True, CurrentTime);
    XTestFakeButtonEvent(dpy, button, False, CurrentTime);
    XFlush(dpy);
    bool seen = false;
    while (!seen && seconds_since(press) < 2) {
      if (!wait_damage(damage_event, 50)) continue;
      XDamageSubtract(dpy, damage, None, None);
      seen = row_pixels(w, click_x, click_x + 1, click_y) != circle_before && map_row() != map_before;
    }
    if (!seen) give_up("a click did not change the circle and the map within 2 s");
    times.push_back(seconds_since(press) * 1000);
    std::printf("click_ms %.1f\n", times.back());
  }
  std::sort(times.begin(), times.end());
  std::printf("click_median_ms %.1f click_max_ms %.1f\n", times[times.size() / 2], times.back());
  kill(child, SIGTERM);
  waitpid(child, nullptr, 0);
  XDamageDestroy(dpy, damage);
  XCloseDisplay(dpy);
  return 0;
}
