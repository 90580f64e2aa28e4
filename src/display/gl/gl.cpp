// Graphics layer (placeholder until the real implementation lands).
#include "display/gl/gl.h"
long getgdesc(long) { return 0; }
void foreground() {}
void noborder() {}
void prefsize(long, long) {}
void prefposition(long, long, long, long) {}
long winopen(const char *) { return -1; }
void winset(long) {}
void getviewport(short *, short *, short *, short *) {}
void getorigin(long *, long *) {}
void gsync() {}
void viewport(short, short, short, short) {}
void clear() {}
void color(int) {}
void cmov2(float, float) {}
void charstr(const char *) {}
void move2(float, float) {}
void draw2(float, float) {}
void pnt2(float, float) {}
void circfs(short, short, short) {}
void sboxfi(long, long, long, long) {}
long getbutton(int) { return 0; }
long getvaluator(int) { return 0; }
void gl_poll() {}
void gl_pause(unsigned) {}
int gl_width() { return 0; }
int gl_height() { return 0; }
int gl_pixel(int, int) { return -1; }
bool gl_write_png(const char *) { return false; }
void gl_record(std::vector<GlCall> *) {}
void gl_init_headless(int, int) {}
