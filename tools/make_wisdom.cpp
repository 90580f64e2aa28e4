// Plans complex-to-real transforms for the grids named on the command line and keeps FFTW's wisdom for them.
// Usage: make_wisdom HOME_DIR NXxNY ...   (reads and rewrites HOME_DIR/.FFTW_wisdom)
#include <srfftw.h>   // for rfftw3d_create_plan, fftw_import_wisdom_from_file, fftw_export_wisdom_to_file
#include <cstdio>     // for FILE, fopen, fprintf
#include <filesystem> // for create_directories
#include <string>     // for std::string
#include <unistd.h>   // for getpid

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "Usage: %s HOME_DIR NXxNY ...\n", argv[0]);
    return 1;
  }
  std::string path = std::string(argv[1]) + "/.FFTW_wisdom";
  std::error_code ec;
  std::filesystem::create_directories(argv[1], ec);
  if (FILE *in = std::fopen(path.c_str(), "r")) {
    fftw_import_wisdom_from_file(in);
    std::fclose(in);
  }
  for (int i = 2; i < argc; ++i) {
    int nx = 0, ny = 0;
    if (std::sscanf(argv[i], "%dx%d", &nx, &ny) != 2 || nx < 1 || ny < 1 || nx > 1024 || ny > 1024) {
      std::fprintf(stderr, "make_wisdom: bad grid \"%s\"\n", argv[i]);
      return 1;
    }
    rfftwnd_plan plan = rfftw3d_create_plan(1, ny, nx, FFTW_COMPLEX_TO_REAL,
                                            FFTW_MEASURE | FFTW_IN_PLACE | FFTW_USE_WISDOM);
    rfftwnd_destroy_plan(plan);
  }
  // Written beside the file and renamed, so that a reader never sees half a file.
  std::string tmp = path + ".tmp" + std::to_string(getpid());
  FILE *out = std::fopen(tmp.c_str(), "w");
  if (!out) return 1;
  fftw_export_wisdom_to_file(out);
  if (std::fclose(out) != 0) return 1;
  return std::rename(tmp.c_str(), path.c_str()) == 0 ? 0 : 1;
}
