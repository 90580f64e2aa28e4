// Start-up: every step from the command line to the event loop, in order.
#include "main/startup.h"
#include <csignal>               // for signal, SIGXFSZ, SIG_IGN
#include <cstdio>                // for printf, fflush, snprintf
#include <string>                // for std::string
#include <unistd.h>              // for close
#include "core/fail.h"           // for fail, fatal
#include "core/geometry.h"       // for compute_geometry
#include "core/planegroups.h"    // for fill_group_table, expand_to_p1
#include "core/files.h"          // for open_regular
#include "core/reader.h"         // for parse_arguments, print_usage, print_version, read_reflection_file, is_cif_data
#include "core/state.h"          // for init_state, known_phases, data_file, PATT_STUPID, TWO_PATT
#include "display/gl/gl.h"      // for gl_no_display
#include "display/lattice.h"     // for draw_lattice_panel, draw_circles
#include "display/screen.h"      // for open_window
#include "fourier/figures.h"     // for normalise_amplitudes
#include "fourier/grid.h"        // for index_maxima, plan_fft
#include "interact/check.h"      // for name_answers_file
#include "interact/keys_file.h"  // for name_keys_file, load_keys_file
#include "interact/map.h"        // for calc_plot_map
#include "interact/phase_set.h"  // for read_phase_set
#include "interact/undo.h"       // for undo_reset, undo_record
#include "main/event_loop.h"     // for event_loop
#include "import/mmcif.h"        // for do_cif
#include "import/shelx.h"        // for do_shelx
#include "mtz/mtz.h"             // for do_mtz

// --help: the usage lines, then every form of the command line and the environment that runs it.
static void print_help(const char *program) {
  print_usage(program);
  std::printf(
      "\n"
      "Tavelin's Machine: give signs to the |F| of a centrosymmetric projection by hand; the map follows.\n"
      "\n"
      "Arguments after the program's name:\n"
      "  (none)                    reads tavelin.in in the working directory\n"
      "  data.in                   a reflection file: CELL a b gamma, SYMM group, then h k |F| sigma lines\n"
      "  P data.in                 Patterson maps contoured at fixed levels (a word beginning with P or p)\n"
      "  2 data.in                 Patterson maps contoured every 2%% of the origin peak (default 4%%)\n"
      "  data.in phased.out_N      starts from the signs of a phase list (also after P or 2)\n"
      "  [low] [high] crystal.mtz  one centric zone of an MTZ file (needs CLIBD, e.g. /usr/share/ccp4)\n"
      "  [low] [high] data.hkl     SHELX reflections, with data.ins or data.res beside them; also .fcf\n"
      "  [low] [high] data.cif     mmCIF structure factors\n"
      "                            low, high: resolution limits in Angstrom; one number is the high limit\n"
      "  --answers FILE            the true signs that key K checks against (default data.signs beside\n"
      "                            data.in); anywhere among the arguments\n"
      "  --help, -h                this text\n"
      "  --version                 the version\n"
      "\n"
      "Environment:\n"
      "  TAVELIN_HEADLESS=1        no window: draws into an off-screen framebuffer, needs no display\n"
      "  TAVELIN_SCRIPT=FILE       a script of presses, keys and snapshots stands in for the user\n"
      "  TAVELIN_SCREEN=WxH        the headless screen size (default 1280x1024)\n"
      "  DISPLAY, WAYLAND_DISPLAY  the display the window opens on\n"
      "  HOME                      FFTW's wisdom is kept in $HOME/.FFTW_wisdom\n"
      "  CLIBD                     the CCP4 library data, for MTZ files\n"
      "\n"
      "In the window, H (or ?) shows the keys; README.md tells the rest.\n");
}

// Ends the program with the usage lines unless the named file (of phases, of answers) can be read.
static void require_readable(const std::string &path, const char *program) {
  const int file = open_regular(path.c_str());
  if (file < 0) {
    std::printf("\n\n\n\n\nCan not open a file \"%s\" for reading. Aborting.\n\n\n", path.c_str());
    print_usage(program);
    fail(nullptr);
  }
  close(file);
}

void startup(int argc, char **argv) {
  signal(SIGXFSZ, SIG_IGN);  // a write past the file-size limit fails (EFBIG) and is reported, not fatal
  init_state();
  const char *program = argc > 0 ? argv[0] : "tavelin";
  const Arguments args = parse_arguments(argc, argv);
  if (args.help || args.version) {
    args.help ? print_help(program) : print_version();
    fail(nullptr, 0);
  }
  if (args.usage) {
    print_usage(program);
    fail(nullptr);
  }
  if (gl_no_display())
    fail("No display: neither DISPLAY nor WAYLAND_DISPLAY is set. To run without one, set TAVELIN_HEADLESS=1 "
         "(and TAVELIN_SCRIPT=FILE for the input).\n");

  if (args.convert) {
    const ResolutionRange limits{args.res_low, args.res_high};
    const char *file = args.convert_file.c_str();
    if (args.input == "from_mtz.in") do_mtz(file, limits);
    else if (args.input == "from_cif.in") do_cif(file, "from_cif.in", "mmCIF", limits);
    else if (is_cif_data(file)) do_cif(file, "from_hkl.in", "CIF", limits);
    else do_shelx(file, limits);
    std::printf("\n\nA Tavelin-friendly ASCII file with the name \"%s\" has been prepared.\n", args.input.c_str());
    std::printf("This will be used for all subsequent calculations ...\n\n\n\n");
  }
  const int probe = open_regular(args.input.c_str());
  if (probe < 0) {
    if (args.default_input)
      std::printf("\n\n\n\n\nNo argument given and can not open a \"tavelin.in\" file. Aborting.\n\n\n");
    else
      std::printf("\n\n\n\n\nCan not open a file \"%s\" for reading. Aborting.\n\n\n", args.input.c_str());
    print_usage(program);
    fail(nullptr);
  }
  close(probe);
  if (args.with_phases) require_readable(args.phases, program);
  if (!args.answers.empty()) require_readable(args.answers, program);
  PATT_STUPID = args.patt_stupid;
  TWO_PATT = args.two_patt;

  fill_group_table();
  std::fflush(stdout);
  open_window();

  read_reflection_file(args.input.c_str(), args.default_input);
  expand_to_p1();
  index_maxima();
  plan_fft();
  compute_geometry();
  normalise_amplitudes();
  std::snprintf(data_file, sizeof data_file, "%s", args.input.c_str());
  name_keys_file(args.input.c_str());
  name_answers_file(args.answers.c_str(), args.input.c_str());
  load_keys_file();
  undo_reset();
  std::string why;
  if (args.with_phases && !read_phase_set(args.phases.c_str(), &why)) fatal(why.c_str());
  draw_lattice_panel();
  if (known_phases()) {
    draw_circles();
    char what[UNDO_WHAT_SIZE];
    std::snprintf(what, sizeof what, "reading %.50s", args.phases.c_str());
    undo_record(what);
  }
  calc_plot_map();
  event_loop();
}
