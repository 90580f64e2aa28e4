// tavelin-exercise on a small P21/c structure of our own (tests/data/p21c_exercise.cif): the |F| and signs
// of its h0l zone against a direct sum over its atoms written out here, the same structure as an mmCIF
// file, the noise, the refusals, the signs of every zone against the program's sign rules, observed
// amplitudes with the signs the structure gives them (the paper's data in examples/ among them), and the
// two files written as a pair.
#include <gtest/gtest.h>
#include <array>                  // for std::array
#include <cmath>                  // for cos, sin, exp, sqrt, fabs, M_PI
#include <cstdio>                 // for snprintf
#include <cstdlib>                // for system
#include <filesystem>             // for create_directory
#include <map>                    // for std::map
#include <set>                    // for std::set
#include <sstream>                // for std::istringstream
#include <string>                 // for std::string
#include <utility>                // for std::pair
#include <vector>                 // for std::vector
#include "core/planegroups.h"     // for fill_group_table, expand_to_p1
#include "core/signs_file.h"      // for parse_signs, TrueSign
#include "core/state.h"           // for refl, nof_refl, nof_refl_unique, plane_group, init_state
#include "exercise/exercise.h"    // for make_exercise, projected_factor, ExerciseRequest, Exercise
#include "exercise/structure.h"   // for parse_structure, Crystal
#include "fourier/figures.h"      // for copy_factor
#include "import/mmcif.h"         // for convert_mmcif
#include "support/run.h"          // for run_tavelin, data_path, source_path, read_file, write_file, make_temp_dir

namespace {

// --- The structure as the International Tables give it, independently of gemmi ---

// Cromer-Mann coefficients of International Tables for Crystallography Vol. C, Table 6.1.1.4:
// f(s) = sum a_i exp(-b_i s^2) + c, s = sin(theta)/lambda.
struct Scatterer {
  const char *element;
  double a[4], b[4], c;
};
const Scatterer SCATTERERS[] = {
    {"C", {2.3100, 1.0200, 1.5886, 0.8650}, {20.8439, 10.2075, 0.5687, 51.6512}, 0.2156},
    {"O", {3.0485, 2.2868, 1.5463, 0.8670}, {13.2771, 5.7011, 0.3239, 32.9089}, 0.2508},
    {"Cl", {11.4604, 7.1964, 6.2556, 1.6455}, {0.0104, 1.1662, 18.5194, 47.7784}, -9.5574},
};

double form_factor(const std::string &element, double s2) {
  for (const Scatterer &t : SCATTERERS)
    if (element == t.element) {
      double f = t.c;
      for (int i = 0; i < 4; ++i) f += t.a[i] * std::exp(-t.b[i] * s2);
      return f;
    }
  ADD_FAILURE() << "no scattering factor for " << element;
  return 0;
}

// tests/data/p21c_exercise.cif. C2 lies on the centre of symmetry at 1/2, 0, 1/2: two of the four images
// fall on each of its two places in the cell, so it counts half in the sum over the images.
const double A = 7.2, B = 9.4, C = 11.6, BETA = 104.0 * M_PI / 180.0;
struct Atom {
  const char *label, *element;
  double x[3];
  double occupancy;   // crystallographic
  double u[6];        // U11 U22 U33 U12 U13 U23 along a*, b*, c*; u[0] alone for an isotropic U
  bool anisotropic;
};
const Atom ATOMS[] = {
    {"Cl1", "Cl", {0.21, 0.08, 0.33}, 1.0, {0.030}, false},
    {"O1", "O", {0.37, 0.41, 0.12}, 1.0, {0.040}, false},
    {"C1", "C", {0.08, 0.27, 0.45}, 1.0, {0.030, 0.060, 0.045, 0.004, 0.012, -0.006}, true},
    {"O2", "O", {0.42, 0.19, 0.29}, 0.5, {0.050}, false},
    {"C2", "C", {0.50, 0.00, 0.50}, 0.5, {0.035}, false},
};
// P 1 21/c 1 (No. 14, unique axis b, cell choice 1): x,y,z; -x,y+1/2,-z+1/2; -x,-y,-z; x,-y+1/2,z+1/2.
struct Operator {
  int r[3];  // a diagonal rotation
  double t[3];
};
const Operator OPERATORS[] = {{{1, 1, 1}, {0, 0, 0}}, {{-1, 1, -1}, {0, 0.5, 0.5}},
                              {{-1, -1, -1}, {0, 0, 0}}, {{1, -1, 1}, {0, 0.5, 0.5}}};

// The monoclinic reciprocal cell.
const double A_STAR = 1 / (A * std::sin(BETA)), B_STAR = 1 / B, C_STAR = 1 / (C * std::sin(BETA));
const double COS_BETA_STAR = -std::cos(BETA);

double inverse_d2(int h, int k, int l) {
  return h * h * A_STAR * A_STAR + k * k * B_STAR * B_STAR + l * l * C_STAR * C_STAR +
         2 * h * l * A_STAR * C_STAR * COS_BETA_STAR;
}

// F(h k l) by the direct sum over the atoms and operators; the imaginary part into imag.
double direct_sum(int h, int k, int l, double *imag = nullptr) {
  const double s2 = inverse_d2(h, k, l) / 4;
  double re = 0, im = 0;
  for (const Atom &atom : ATOMS) {
    const double f = atom.occupancy * form_factor(atom.element, s2);
    for (const Operator &op : OPERATORS) {
      const int g[3] = {h * op.r[0], k * op.r[1], l * op.r[2]};  // h R: the rotated indices
      double t;
      if (atom.anisotropic) {
        const double *u = atom.u;
        const double n[3] = {g[0] * A_STAR, g[1] * B_STAR, g[2] * C_STAR};
        t = std::exp(-2 * M_PI * M_PI *
                     (u[0] * n[0] * n[0] + u[1] * n[1] * n[1] + u[2] * n[2] * n[2] + 2 * u[3] * n[0] * n[1] +
                      2 * u[4] * n[0] * n[2] + 2 * u[5] * n[1] * n[2]));
      } else {
        t = std::exp(-8 * M_PI * M_PI * atom.u[0] * s2);
      }
      double phase = 0;
      const int hkl[3] = {h, k, l};
      for (int i = 0; i < 3; ++i) phase += hkl[i] * (op.r[i] * atom.x[i] + op.t[i]);
      re += f * t * std::cos(2 * M_PI * phase);
      im += f * t * std::sin(2 * M_PI * phase);
    }
  }
  if (imag) *imag = im;
  return re;
}

// --- Reading what the program wrote ---

struct Row {
  int h, k;
  double f, sigma;
};
struct ReflectionFile {
  double a = 0, b = 0, gamma = 0;
  int group = 0;
  std::vector<Row> rows;
};

ReflectionFile read_reflections(const std::string &path) {
  ReflectionFile file;
  std::istringstream in(read_file(path));
  std::string word;
  in >> word >> file.a >> file.b >> file.gamma >> word >> file.group;
  Row r;
  while (in >> r.h >> r.k >> r.f >> r.sigma) file.rows.push_back(r);
  return file;
}

std::vector<TrueSign> read_signs(const std::string &path) {
  const std::string text = read_file(path);
  std::vector<TrueSign> signs;
  int line;
  std::string why;
  EXPECT_TRUE(parse_signs(text.data(), text.size(), &signs, &line, &why)) << path << ", line " << line << ": " << why;
  return signs;
}

std::vector<std::string> comment_lines(const std::string &path) {
  std::vector<std::string> lines;
  for (const std::string &l : split_lines(read_file(path)))
    if (l[0] == '#') lines.push_back(l);
  return lines;
}

// Runs tavelin-exercise with the arguments in a new directory.
RunResult exercise(const std::vector<std::string> &args, const std::string &dir = "") {
  RunOptions o;
  o.program = TAVELIN_EXERCISE;
  o.args = args;
  o.no_script = true;
  o.headless = false;
  o.dir = dir.empty() ? make_temp_dir("exercise") : dir;
  return run_tavelin(o);
}

}  // namespace

// The h0l zone of P21/c projects as p2 with a' = a, b' = c/2 and gamma' = beta, h' = h and k' = l/2 (the c
// glide leaves out l odd), its origin on the centre of symmetry at 0, y, 0: F(h' k') = F(h 0 2k'), real.
TEST(Exercise, H0lOfP21cAgreesWithADirectSumOverTheAtoms) {
  const RunResult r = exercise({data_path("p21c_exercise.cif"), "h0l"});
  ASSERT_EQ(r.status, 0) << r.out << r.err;
  const ReflectionFile in = read_reflections(r.dir + "/p21c_exercise_h0l.in");
  EXPECT_NEAR(in.a, A, 1e-6);
  EXPECT_NEAR(in.b, C / 2, 1e-6);
  EXPECT_NEAR(in.gamma, 104.0, 1e-6);
  EXPECT_EQ(in.group, 2);

  // Every reflection h 0 2k' to 1 A with an |F| that does not round to 0.000, once with its Friedel mate.
  std::set<std::pair<int, int>> expected;
  for (int h = -8; h <= 8; ++h)
    for (int k = -6; k <= 6; ++k) {
      if ((h == 0 && k == 0) || inverse_d2(h, 0, 2 * k) > 1.0 || std::fabs(direct_sum(h, 0, 2 * k)) < 0.0005) continue;
      expected.insert(std::max(std::make_pair(h, k), std::make_pair(-h, -k)));
    }
  std::set<std::pair<int, int>> written;
  for (const Row &row : in.rows) {
    EXPECT_TRUE(written.insert(std::max(std::make_pair(row.h, row.k), std::make_pair(-row.h, -row.k))).second)
        << row.h << " " << row.k << " twice";
    double imag;
    const double f = direct_sum(row.h, 0, 2 * row.k, &imag);
    EXPECT_NEAR(imag, 0, 1e-9) << row.h << " " << row.k;
    EXPECT_NEAR(row.f, std::fabs(f), 0.01 * std::fabs(f) + 0.001) << row.h << " " << row.k;
  }
  EXPECT_EQ(written, expected);

  // The signs file: the same reflections in the same order, each with the sign of the direct sum.
  const std::vector<TrueSign> signs = read_signs(r.dir + "/p21c_exercise_h0l.signs");
  ASSERT_EQ(signs.size(), in.rows.size());
  for (size_t i = 0; i < signs.size(); ++i) {
    EXPECT_EQ(signs[i].h, in.rows[i].h);
    EXPECT_EQ(signs[i].k, in.rows[i].k);
    EXPECT_EQ(signs[i].sign, direct_sum(signs[i].h, 0, 2 * signs[i].k) < 0 ? -1 : 1) << signs[i].h << " " << signs[i].k;
  }

  // F(000) = 4 sum of occupancy times f(0), and the atoms at x' = x, y' = 2z (mod 1) in the projection.
  double f000 = 0;
  for (const Atom &atom : ATOMS) f000 += 4 * atom.occupancy * form_factor(atom.element, 0);
  const std::vector<std::string> comments = comment_lines(r.dir + "/p21c_exercise_h0l.signs");
  char text[80];
  std::snprintf(text, sizeof text, "# F000 %.2f", f000);
  EXPECT_NE(std::find(comments.begin(), comments.end(), text), comments.end()) << text;
  for (const Atom &atom : ATOMS) {
    const double y = 2 * atom.x[2] - std::floor(2 * atom.x[2]);
    std::snprintf(text, sizeof text, "# atom %s %s %.4f %.4f %.3g", atom.label, atom.element, atom.x[0], y,
                  atom.occupancy);
    EXPECT_NE(std::find(comments.begin(), comments.end(), text), comments.end()) << text;
  }
}

namespace {

// The fixture's atoms in Cartesian coordinates as an mmCIF file gives them: a along x, b along y, c in the
// xz plane (beta between a and c); U in A^2 along x, y, z, U_cart = M U M^T with M = (a b c) diag(a* b* c*).
struct Cartesian {
  double x[3];
  double u[6];  // U11 U22 U33 U12 U13 U23
};
Cartesian cartesian(const Atom &atom) {
  const double m[3][3] = {{A, 0, C * std::cos(BETA)}, {0, B, 0}, {0, 0, C * std::sin(BETA)}};
  const double n[3] = {A_STAR, B_STAR, C_STAR};
  Cartesian out{};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out.x[i] += m[i][j] * atom.x[j];
  double u[3][3];
  const double *v = atom.u;
  const double given[3][3] = {{v[0], v[3], v[4]}, {v[3], v[1], v[5]}, {v[4], v[5], v[2]}};
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      u[i][j] = 0;
      for (int p = 0; p < 3; ++p)
        for (int q = 0; q < 3; ++q) u[i][j] += m[i][p] * n[p] * given[p][q] * n[q] * m[j][q];
    }
  const double six[6] = {u[0][0], u[1][1], u[2][2], u[0][1], u[0][2], u[1][2]};
  for (int i = 0; i < 6; ++i) out.u[i] = six[i];
  return out;
}

std::string mmcif_text() {
  std::string text =
      "data_fixture\n_cell.length_a 7.2\n_cell.length_b 9.4\n_cell.length_c 11.6\n_cell.angle_alpha 90\n"
      "_cell.angle_beta 104\n_cell.angle_gamma 90\n_symmetry.space_group_name_H-M 'P 1 21/c 1'\nloop_\n"
      "_atom_site.group_PDB\n_atom_site.id\n_atom_site.type_symbol\n_atom_site.label_atom_id\n_atom_site.label_alt_id\n"
      "_atom_site.label_comp_id\n_atom_site.label_asym_id\n_atom_site.auth_seq_id\n_atom_site.Cartn_x\n"
      "_atom_site.Cartn_y\n_atom_site.Cartn_z\n_atom_site.occupancy\n_atom_site.B_iso_or_equiv\n";
  std::string aniso = "loop_\n_atom_site_anisotrop.id\n_atom_site_anisotrop.U[1][1]\n_atom_site_anisotrop.U[2][2]\n"
                      "_atom_site_anisotrop.U[3][3]\n_atom_site_anisotrop.U[1][2]\n_atom_site_anisotrop.U[1][3]\n"
                      "_atom_site_anisotrop.U[2][3]\n";
  char line[200];
  int serial = 0;
  for (const Atom &atom : ATOMS) {
    const Cartesian c = cartesian(atom);
    std::snprintf(line, sizeof line, "HETATM %d %s %s . FIX A 1 %.6f %.6f %.6f %.3f %.6f\n", ++serial, atom.element,
                  atom.label, c.x[0], c.x[1], c.x[2], atom.occupancy, 8 * M_PI * M_PI * atom.u[0]);
    text += line;
    if (!atom.anisotropic) continue;
    std::snprintf(line, sizeof line, "%d %.6f %.6f %.6f %.6f %.6f %.6f\n", serial, c.u[0], c.u[1], c.u[2], c.u[3],
                  c.u[4], c.u[5]);
    aniso += line;
  }
  return text + aniso;
}

}  // namespace

// The same structure as an mmCIF file of Cartesian coordinates gives the same reflections with the same
// signs and |F| (the coordinates are written to 0.000001 A).
TEST(Exercise, MmcifCoordinatesGiveTheSameExercise) {
  const RunResult small = exercise({data_path("p21c_exercise.cif"), "h0l"});
  ASSERT_EQ(small.status, 0) << small.out;
  const std::string dir = make_temp_dir("exercise");
  write_file(dir + "/fixture.cif", mmcif_text());
  const RunResult r = exercise({"fixture.cif", "h0l"}, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  const ReflectionFile reference = read_reflections(small.dir + "/p21c_exercise_h0l.in"),
                       in = read_reflections(dir + "/fixture_h0l.in");
  ASSERT_EQ(in.rows.size(), reference.rows.size());
  for (size_t i = 0; i < in.rows.size(); ++i) {
    EXPECT_EQ(in.rows[i].h, reference.rows[i].h);
    EXPECT_EQ(in.rows[i].k, reference.rows[i].k);
    EXPECT_NEAR(in.rows[i].f, reference.rows[i].f, 0.002) << in.rows[i].h << " " << in.rows[i].k;
  }
  const std::vector<TrueSign> signs = read_signs(dir + "/fixture_h0l.signs"),
                              reference_signs = read_signs(small.dir + "/p21c_exercise_h0l.signs");
  ASSERT_EQ(signs.size(), reference_signs.size());
  for (size_t i = 0; i < signs.size(); ++i) EXPECT_EQ(signs[i].sign, reference_signs[i].sign) << signs[i].h << " " << signs[i].k;
}

// With --noise the amplitudes scatter about the true ones as their sigmas say, the same for one seed.
TEST(Exercise, NoiseFollowsTheSigmasAndItsSeed) {
  const RunResult exact = exercise({data_path("p21c_exercise.cif"), "h0l"});
  const RunResult first = exercise({"--noise", "7", data_path("p21c_exercise.cif"), "h0l"});
  const RunResult again = exercise({data_path("p21c_exercise.cif"), "--noise", "7", "h0l"});
  const RunResult other = exercise({data_path("p21c_exercise.cif"), "h0l", "--noise", "8"});
  for (const RunResult *r : {&exact, &first, &again, &other}) ASSERT_EQ(r->status, 0) << r->out;
  const std::string name = "/p21c_exercise_h0l.in";
  EXPECT_EQ(read_file(first.dir + name), read_file(again.dir + name));
  EXPECT_NE(read_file(first.dir + name), read_file(other.dir + name));
  const std::vector<TrueSign> exact_signs = read_signs(exact.dir + "/p21c_exercise_h0l.signs"),
                              noisy_signs = read_signs(other.dir + "/p21c_exercise_h0l.signs");
  ASSERT_EQ(exact_signs.size(), noisy_signs.size());
  for (size_t i = 0; i < exact_signs.size(); ++i)
    EXPECT_EQ(exact_signs[i].sign, noisy_signs[i].sign) << "the true signs do not change with the noise";

  // Each deviation over its sigma is a standard normal deviate: their mean square is near 1.
  const ReflectionFile truth = read_reflections(exact.dir + name), noisy = read_reflections(first.dir + name);
  ASSERT_EQ(truth.rows.size(), noisy.rows.size());
  double sum = 0;
  for (size_t i = 0; i < truth.rows.size(); ++i) {
    EXPECT_EQ(noisy.rows[i].sigma, truth.rows[i].sigma);
    const double z = (noisy.rows[i].f - truth.rows[i].f) / truth.rows[i].sigma;
    sum += z * z;
  }
  const double mean_square = sum / truth.rows.size();
  EXPECT_GT(mean_square, 0.5);
  EXPECT_LT(mean_square, 1.6);
}

namespace {

// A small-molecule CIF: the cell, the space group's name, then the lines of an atom loop of label,
// type symbol, x, y, z, U_iso and occupancy.
std::string small_cif(const std::string &cell, const std::string &group, const std::string &atoms) {
  return "data_test\n" + cell + "_symmetry_space_group_name_H-M '" + group +
         "'\nloop_\n_atom_site_label\n_atom_site_type_symbol\n_atom_site_fract_x\n_atom_site_fract_y\n"
         "_atom_site_fract_z\n_atom_site_U_iso_or_equiv\n_atom_site_occupancy\n" + atoms;
}
const char *const MONOCLINIC = "_cell_length_a 7.2\n_cell_length_b 9.4\n_cell_length_c 11.6\n_cell_angle_alpha 90\n"
                               "_cell_angle_beta 104\n_cell_angle_gamma 90\n";
const char *const ATOMS_TEXT = "Cl1 Cl 0.21 0.08 0.33 0.03 1\nO1 O 0.37 0.41 0.12 0.04 1\n";

}  // namespace

// Every refusal ends the program with status 1, its message and no file written.
TEST(Exercise, RefusalsSayWhatIsWrong) {
  const std::string aniso = "loop_\n_atom_site_aniso_label\n_atom_site_aniso_U_11\n_atom_site_aniso_U_22\n"
                            "_atom_site_aniso_U_33\n_atom_site_aniso_U_12\n_atom_site_aniso_U_13\n"
                            "_atom_site_aniso_U_23\n";
  std::string heavy;  // 521 sites in F m -3 m, whose 192 operators make 100032 atoms of the cell
  for (int i = 0; i < 521; ++i) heavy += "C" + std::to_string(i) + " C 0.11 0.23 0.37 0.02 1\n";
  const struct {
    const char *what;
    std::vector<std::string> args;  // "S" stands for the structure file below
    std::string structure;          // its text; a directory when "/"
    std::string message;            // a part of standard output
  } cases[] = {
      {"no arguments", {}, "", "Usage : tavelin-exercise [--noise SEED] STRUCTURE ZONE [high res]"},
      {"no zone", {"S"}, "", "Usage : tavelin-exercise"},
      {"four words", {"S", "h0l", "1.0", "2"}, "", "Usage : tavelin-exercise"},
      {"a seed that is no whole number", {"--noise", "x", "S", "h0l"}, "", "Usage : tavelin-exercise"},
      {"a negative seed", {"--noise", "-3", "S", "h0l"}, "", "Usage : tavelin-exercise"},
      {"no seed", {"S", "h0l", "--noise"}, "", "Usage : tavelin-exercise"},
      {"an unknown zone", {"S", "hkl"}, "", "The zone \"hkl\" is none of hk0, 0kl and h0l."},
      {"a limit of zero", {"S", "h0l", "0"}, "", "The high-resolution limit \"0\" is not a positive number of Angstrom."},
      {"a limit that is no number", {"S", "h0l", "1A"}, "", "The high-resolution limit \"1A\" is not"},
      {"no such file", {"missing.cif", "h0l"}, "", "Can not read missing.cif: no such file. Abort."},
      {"a directory", {"S", "h0l"}, "/", "Can not read S: a directory, not a file. Abort."},
      {"not a CIF", {"S", "h0l"}, "hello world\n", "S is not a structure file that can be read ("},
      {"a PDB file", {"crystal.PDB", "h0l"}, "",
       "crystal.PDB is a PDB file, which this program does not read; take the structure's mmCIF file. Abort."},
      {"no atoms", {"S", "h0l"}, "data_x\n_cell_length_a 5\n",
       "S holds no atom sites: no block has _atom_site_fract_x (a small-molecule CIF) or _atom_site.Cartn_x (mmCIF). Abort."},
      {"an atom serial beyond any whole number", {"S", "h0l"},
       [] { std::string t = mmcif_text(); return t.replace(t.find("HETATM 1 "), 9, "HETATM 12345678901 "); }(),
       "S, block fixture: the value \"12345678901\" of _atom_site.id is a whole number too large to read. Abort."},
      {"no cell", {"S", "h0l"}, small_cif("", "P 21/c", ATOMS_TEXT),
       "S, block test gives no cell (_cell_length_a ... _cell_angle_gamma). Abort."},
      {"an impossible cell", {"S", "h0l"}, small_cif("_cell_length_a 7\n_cell_length_b 8\n_cell_length_c 9\n_cell_angle_alpha 90\n_cell_angle_beta 190\n_cell_angle_gamma 90\n", "P 21/c", ATOMS_TEXT),
       "S, block test: the cell is impossible: a cell angle is not between 0 and 180 degrees. Abort."},
      {"an unknown space group", {"S", "h0l"}, small_cif(MONOCLINIC, "P 7", ATOMS_TEXT),
       "S, block test names no space group that is known"},
      {"an unknown element", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "Q1 Qq 0.1 0.2 0.3 0.02 1\n"),
       "S, block test, atom site Q1: no element with scattering factors is known by \"Qq\". Abort."},
      {"missing coordinates", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "C1 C 0.1 ? 0.3 0.02 1\n"),
       "S, block test, atom site C1: the fractional coordinates are not three numbers. Abort."},
      {"an occupancy above 1", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "C1 C 0.1 0.2 0.3 0.02 1.5\n"),
       "S, block test, atom site C1: the occupancy is not between 0 and 1. Abort."},
      {"a negative U", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "C1 C 0.1 0.2 0.3 -0.02 1\n"),
       "S, block test, atom site C1: the displacement U (or B) is not a number of 0 or more. Abort."},
      {"U_ij of no ellipsoid", {"S", "h0l"},
       small_cif(MONOCLINIC, "P 21/c", "C1 C 0.1 0.2 0.3 0.02 1\n") + aniso + "C1 0.02 0.02 0.02 0.05 0 0\n",
       "S, block test, atom site C1: the displacements U_ij make no ellipsoid (they are not positive definite). Abort."},
      {"too many atoms in the cell", {"S", "hk0"},
       small_cif("_cell_length_a 9\n_cell_length_b 9\n_cell_length_c 9\n_cell_angle_alpha 90\n_cell_angle_beta 90\n_cell_angle_gamma 90\n", "F m -3 m", heavy),
       "S, block test holds more than 100000 atoms in the cell (its sites and their symmetry copies): it is no small structure. Abort."},
      // P21: only the 2-fold axis along b makes a centre of symmetry in projection (h0l); hk0 and 0kl have a glide.
      {"a zone that is not centric", {"S", "hk0"}, small_cif(MONOCLINIC, "P 1 21 1", ATOMS_TEXT),
       "Zone 1 (hk0) is not centric; the centric zone is 3 (h0l). Abort."},
      {"no centric zone", {"S", "h0l"}, small_cif("_cell_length_a 7\n_cell_length_b 8\n_cell_length_c 9\n_cell_angle_alpha 80\n_cell_angle_beta 100\n_cell_angle_gamma 110\n", "P 1", ATOMS_TEXT),
       "No zone of space group P 1 is centric, so none projects onto a plane group this program works in. Abort."},
      {"a zone beyond the range tried", {"S", "h0l", "0.001"}, small_cif(MONOCLINIC, "P 21/c", ATOMS_TEXT),
       "S, zone h0l: to 0.00 A the zone holds far more reflections than the program can; take a larger high-resolution limit. Abort."},
      // What would be written and then refused by tavelin, or an exercise of no reflections.
      {"a cell of 1e-300", {"S", "h0l"},
       small_cif(std::string("_cell_length_a 1e-300\n") + (MONOCLINIC + std::string(MONOCLINIC).find("_cell_length_b")), "P 21/c", ATOMS_TEXT),
       "S, block test: the cell is impossible: a cell length is not between 0.5 and 10000 A. Abort."},
      {"a limit beyond every spacing", {"S", "h0l", "50"}, small_cif(MONOCLINIC, "P 21/c", ATOMS_TEXT),
       "S, zone h0l: no reflection of the zone has a spacing of 50.00 A or more; take a smaller high-resolution limit. Abort."},
      {"occupancies all 0", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "Cl1 Cl 0.21 0.08 0.33 0.03 0\nO1 O 0.37 0.41 0.12 0.04 0\n"),
       "S, block test: every atom site has the occupancy 0, so the structure scatters nothing. Abort."},
      {"an element given as ?", {"S", "h0l"}, small_cif(MONOCLINIC, "P 21/c", "Q1 ? 0.1 0.2 0.3 0.02 1\n"),
       "S, block test, atom site Q1: its element is not given (the type symbol is ? or .). Abort."},
      {"observed data that are not there", {"S", "h0l", "--observed", "none.hkl"}, small_cif(MONOCLINIC, "P 21/c", ATOMS_TEXT),
       "Can not read none.hkl: no such file. Abort."},
      {"observed data of no kind that is read", {"S", "h0l", "--observed", "data.in"}, small_cif(MONOCLINIC, "P 21/c", ATOMS_TEXT),
       "data.in is none of the data files the program reads (MTZ .mtz, SHELX .hkl or .fcf, CIF .cif). Abort."},
      {"observed data and noise", {"--noise", "3", "S", "h0l", "--observed", "S"}, "", "Usage : tavelin-exercise"},
      {"observed data twice", {"S", "h0l", "--observed", "S", "--observed", "S"}, "", "Usage : tavelin-exercise"},
  };
  for (const auto &c : cases) {
    const std::string dir = make_temp_dir("exercise");
    if (c.structure == "/") std::filesystem::create_directory(dir + "/S");
    else if (!c.structure.empty()) write_file(dir + "/S", c.structure);
    const RunResult r = exercise(c.args, dir);
    EXPECT_EQ(r.status, 1) << c.what;
    EXPECT_NE(r.out.find(c.message), std::string::npos) << c.what << ":\n" << r.out;
    EXPECT_EQ(files_in(dir).size(), c.structure.empty() ? 0u : 1u) << c.what << ": a file written";
  }
}

// A zone with more reflections than the table holds is refused with the limit that keeps few enough:
// that limit is taken, one a hundredth of an Angstrom finer is not.
TEST(Exercise, TooManyReflectionsNameTheLimitThatFits) {
  const std::string big = small_cif("_cell_length_a 40\n_cell_length_b 9.4\n_cell_length_c 44\n_cell_angle_alpha 90\n"
                                    "_cell_angle_beta 104\n_cell_angle_gamma 90\n", "P 21/c", ATOMS_TEXT);
  const std::string dir = make_temp_dir("exercise");
  write_file(dir + "/big.cif", big);
  const RunResult refused = exercise({"big.cif", "h0l", "0.8"}, dir);
  ASSERT_EQ(refused.status, 1);
  const std::string head = "a high-resolution limit of ";
  const size_t at = refused.out.find(head);
  ASSERT_NE(at, std::string::npos) << refused.out;
  const double limit = std::stod(refused.out.substr(at + head.size()));
  char finer[16];
  std::snprintf(finer, sizeof finer, "%.2f", limit - 0.01);
  EXPECT_EQ(exercise({"big.cif", "h0l", finer}, dir).status, 1);
  const RunResult taken = exercise({"big.cif", "h0l", std::to_string(limit)}, dir);
  EXPECT_EQ(taken.status, 0) << taken.out;
  // p2 holds each reflection and its Friedel mate: at most 3999 / 2 of them.
  EXPECT_LE(read_reflections(dir + "/big_h0l.in").rows.size(), 1999u);
}

// In every centric zone of a table of space groups, the projected structure factor of every copy of a
// reflection in the program's table is the reflection's own times the sign the program gives that copy,
// and real: the projection's setting and origin are those of the program's sign rules.
TEST(Exercise, SignsOfEveryCentricZoneFollowTheProgramsSignRules) {
  const std::string cell_of[] = {
      MONOCLINIC,
      "_cell_length_a 7.2\n_cell_length_b 9.4\n_cell_length_c 11.6\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\n",
      "_cell_length_a 9.4\n_cell_length_b 9.4\n_cell_length_c 7.2\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\n",
      "_cell_length_a 9.4\n_cell_length_b 9.4\n_cell_length_c 7.2\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 120\n",
      "_cell_length_a 9.4\n_cell_length_b 9.4\n_cell_length_c 9.4\n_cell_angle_alpha 90\n_cell_angle_beta 90\n"
      "_cell_angle_gamma 90\n",
      "_cell_length_a 7.1\n_cell_length_b 8.3\n_cell_length_c 9.7\n_cell_angle_alpha 80\n_cell_angle_beta 100\n"
      "_cell_angle_gamma 110\n",
  };
  enum { MONO, ORTHO, TETRA, HEXA, CUBIC, TRI };
  const struct {
    const char *group;
    int cell;
  } groups[] = {{"P -1", TRI},     {"P 1 21/c 1", MONO}, {"P 1 21/n 1", MONO}, {"C 1 2/c 1", MONO},
                {"P b c a", ORTHO}, {"P n m a", ORTHO},   {"C m c m", ORTHO},   {"I m m m", ORTHO},
                {"P 4/m", TETRA},   {"P 4/m m m", TETRA}, {"P 42/m n m", TETRA}, {"I 41/a", TETRA},
                {"P 6/m", HEXA},    {"P 6/m m m", HEXA},  {"R -3", HEXA},       {"F m -3 m", CUBIC}};
  const std::string atoms = "C1 C 0.113 0.271 0.062 0.02 1\nN1 N 0.352 0.087 0.194 0.025 1\nO1 O 0.237 0.412 0.331 0.03 1\n";
  static Crystal crystal;
  static Exercise exercise;
  std::set<int> plane_groups;
  fill_group_table();
  for (const auto &g : groups) {
    const std::string text = small_cif(cell_of[g.cell], g.group, atoms);
    ASSERT_EQ(parse_structure(text.data(), text.size(), g.group, &crystal), "") << g.group;
    for (int z = 1; z <= 3; ++z) {
      ExerciseRequest request;
      request.structure = g.group;
      request.zone = static_cast<Zone>(z);
      request.d_min = 1.2;
      if (make_exercise(crystal, request, &exercise) != "") continue;  // not centric
      const ZoneProjection &zone = exercise.zone;
      plane_groups.insert(zone.plane_group);
      // Every reflection of the zone's projection by its indices h', k'.
      std::map<std::pair<int, int>, gemmi::Op::Miller> crystal_index;
      const double lengths[3] = {crystal.structure.cell.a, crystal.structure.cell.b, crystal.structure.cell.c};
      const int reach[2] = {static_cast<int>(lengths[zone.first] / 1.2) + 1, static_cast<int>(lengths[zone.second] / 1.2) + 1};
      for (int i = -reach[0]; i <= reach[0]; ++i)
        for (int j = -reach[1]; j <= reach[1]; ++j) {
          gemmi::Op::Miller hkl{{0, 0, 0}};
          hkl[zone.first] = i;
          hkl[zone.second] = j;
          int hk[2];
          if (zone.index(hkl, hk)) crystal_index[{hk[0], hk[1]}] = hkl;
        }
      // The program's table of the reflections and their copies.
      const int n = static_cast<int>(exercise.reflections.size());
      for (int u = 0; u < n; ++u) {
        refl[u] = Reflection{};
        refl[u].h = static_cast<float>(exercise.reflections[u].index[0]);
        refl[u].k = static_cast<float>(exercise.reflections[u].index[1]);
        refl[u].F = static_cast<float>(exercise.reflections[u].F_obs);
      }
      nof_refl = nof_refl_unique = n;
      plane_group = zone.plane_group;
      expand_to_p1();
      for (int i = 0; i < nof_refl; ++i) {
        const auto found = crystal_index.find({static_cast<int>(refl[i].h), static_cast<int>(refl[i].k)});
        ASSERT_NE(found, crystal_index.end());
        const std::complex<double> f = projected_factor(crystal, zone, found->second);
        const double expected = copy_factor(i) * exercise.reflections[i % n].F;
        EXPECT_NEAR(f.imag(), 0, 1e-9 * exercise.f000) << g.group << " zone " << z;
        EXPECT_NEAR(f.real(), expected, 1e-9 * exercise.f000)
            << g.group << " zone " << z << ", " << refl[i].h << " " << refl[i].k << " copy of " << refl[i % n].h << " "
            << refl[i % n].k;
      }
    }
  }
  EXPECT_EQ(plane_groups, (std::set<int>{2, 6, 7, 8, 9, 10, 11, 12, 16, 17})) << "the ten plane groups";
}

namespace {

// A reflection file h k l F sigma(F) in SHELX's fixed columns, and its instruction file for the fixture's
// P21/c cell: HKLF 3, amplitudes.
void write_shelx(const std::string &dir, const std::vector<std::array<double, 5>> &rows) {
  std::string hkl;
  char line[80];
  for (const auto &r : rows) {
    std::snprintf(line, sizeof line, "%4d%4d%4d%8.3f%8.3f\n", static_cast<int>(r[0]), static_cast<int>(r[1]),
                  static_cast<int>(r[2]), r[3], r[4]);
    hkl += line;
  }
  write_file(dir + "/data.hkl", hkl);
  write_file(dir + "/data.ins", "TITL fixture\nCELL 0.71073 7.2 9.4 11.6 90 104 90\nLATT 1\nSYMM -X, 0.5+Y, 0.5-Z\nHKLF 3\nEND\n");
}

// The number after text in out, or NaN.
double number_after(const std::string &out, const std::string &text) {
  const size_t at = out.find(text);
  return at == std::string::npos ? NAN : std::stod(out.substr(at + text.size()));
}

}  // namespace

// Observed amplitudes that are the structure's own, three times over, with two reflections missing: R is
// 0 with k = 3, the two are counted, the .in holds the data and the .signs the signs of the direct sum.
TEST(Exercise, ObservedAmplitudesGetTheSignsOfTheStructure) {
  std::vector<std::array<double, 5>> rows;
  int kept = 0;
  for (int h = 0; h <= 8; ++h)
    for (int l = -12; l <= 12; l += 2) {
      if ((h == 0 && l <= 0) || inverse_d2(h, 0, l) > 1 / 1.44) continue;
      const double f = std::fabs(direct_sum(h, 0, l));
      if (f < 0.0005) continue;
      if (++kept == 3 || kept == 5) continue;  // not measured
      rows.push_back({double(h), 0, double(l), 3 * f, 0.1 + 0.05 * f});
    }
  const std::string dir = make_temp_dir("exercise");
  write_shelx(dir, rows);
  const RunResult r = exercise({data_path("p21c_exercise.cif"), "h0l", "--observed", "data.hkl"}, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  EXPECT_NEAR(number_after(r.out, "R = sum||Fo| - k|Fc|| / sum|Fo| = "), 0, 1e-4) << r.out;
  EXPECT_NEAR(number_after(r.out, "reflections, k = "), 3, 1e-3) << r.out;
  EXPECT_NE(r.out.find("0 observed reflections without a calculated |F| (no sign), 2 calculated to 1.2"), std::string::npos)
      << r.out;
  const ReflectionFile in = read_reflections(dir + "/p21c_exercise_h0l.in");
  ASSERT_EQ(in.rows.size(), rows.size());
  const std::vector<TrueSign> signs = read_signs(dir + "/p21c_exercise_h0l.signs");
  ASSERT_EQ(signs.size(), in.rows.size());
  for (size_t i = 0; i < signs.size(); ++i) {
    const Row &row = in.rows[i];
    const double f = direct_sum(row.h, 0, 2 * row.k);
    EXPECT_NEAR(row.f, 3 * std::fabs(f), 0.002) << row.h << " " << row.k;
    EXPECT_EQ(signs[i].h, row.h);
    EXPECT_EQ(signs[i].k, row.k);
    EXPECT_EQ(signs[i].sign, f < 0 ? -1 : 1) << row.h << " " << row.k;
  }
}

// The exercise of the paper (Acta Cryst. C78 (2022), CU3182): the published structure and its published
// data as the journal gives them, bundled in examples/. The .in is what the import makes of the data's hk0
// zone, every reflection has its sign, the structure fits the data, R about 0.08, and the bundled files are
// what the program makes now, with the command examples/README.md gives.
TEST(Exercise, ThePapersDataMakeAnExerciseWithItsR) {
  const std::string dir = make_temp_dir("exercise");
  for (const char *file : {"cu3182sup1.cif", "cu3182Isup2.hkl"})
    write_file(dir + "/" + file, read_file(source_path(std::string("examples/") + file)));
  const RunResult r = exercise({"cu3182sup1.cif", "hk0", "--observed", "cu3182Isup2.hkl"}, dir);
  ASSERT_EQ(r.status, 0) << r.out;
  const double r_factor = number_after(r.out, "R = sum||Fo| - k|Fc|| / sum|Fo| = ");
  EXPECT_GT(r_factor, 0.06) << r.out;
  EXPECT_LT(r_factor, 0.10) << r.out;
  init_state();
  ::testing::internal::CaptureStdout();
  const std::string message = convert_mmcif(dir + "/cu3182Isup2.hkl", dir + "/from_hkl.in", [](int *zone) {
    *zone = 1;
    return true;
  });
  ::testing::internal::GetCapturedStdout();
  ASSERT_EQ(message, "");
  EXPECT_EQ(read_file(dir + "/cu3182sup1_hk0.in"), read_file(dir + "/from_hkl.in"));
  EXPECT_EQ(read_signs(dir + "/cu3182sup1_hk0.signs").size(), read_reflections(dir + "/from_hkl.in").rows.size());
  for (const char *file : {"cu3182sup1_hk0.in", "cu3182sup1_hk0.signs"})
    EXPECT_EQ(read_file(dir + "/" + file), read_file(source_path(std::string("examples/") + file))) << file;
}

// One data set as MTZ, SHELX and mmCIF (the zone fixture's, a P21/c crystal of its own) makes one exercise:
// the same reflections with the same signs, whichever file the amplitudes come from. The SHELX file holds
// intensities, so its weak reflections get the French-Wilson estimate of |F|: within their sigma(F) of the
// amplitudes the other files give.
TEST(Exercise, ObservedDataOfEveryKindMakeOneExercise) {
  const std::string dir = make_temp_dir("exercise");
  ASSERT_EQ(std::system((std::string(TAVELIN_ZONE_FIXTURE) + " " + dir).c_str()), 0);
  std::vector<Row> first;
  std::string signs;
  for (const char *data : {"crystal.mtz", "crystal.hkl", "crystal.cif"}) {
    const RunResult r = exercise({data_path("p21c_exercise.cif"), "h0l", "--observed", data}, dir);
    ASSERT_EQ(r.status, 0) << data << "\n" << r.out;
    const std::vector<Row> rows = read_reflections(dir + "/p21c_exercise_h0l.in").rows;
    // The signs file's head but its R line (the R of the French-Wilson amplitudes differs a little).
    std::string this_signs;
    for (const std::string &line : split_lines(read_file(dir + "/p21c_exercise_h0l.signs")))
      if (line.rfind("# |F| observed", 0) != 0) this_signs += line + "\n";
    EXPECT_EQ(rows.size(), 41u) << data;  // the fixture's 41 reflections of h0l
    if (first.empty()) {
      first = rows;
      signs = this_signs;
    }
    ASSERT_EQ(rows.size(), first.size()) << data;
    for (size_t i = 0; i < rows.size(); ++i) {
      EXPECT_EQ(rows[i].h, first[i].h) << data;
      EXPECT_EQ(rows[i].k, first[i].k) << data;
      EXPECT_NEAR(rows[i].f, first[i].f, std::max(rows[i].sigma, first[i].sigma)) << data << " " << rows[i].h << " " << rows[i].k;
    }
    EXPECT_EQ(this_signs, signs) << data;
  }
}

// Observed data that do not fit the structure are refused, nothing written.
TEST(Exercise, ObservedDataOfAnotherCrystalAreRefused) {
  const std::string dir = make_temp_dir("exercise");
  write_shelx(dir, {{1, 0, 2, 10, 1}, {2, 0, 2, 8, 1}});
  write_file(dir + "/ortho.cif", small_cif("_cell_length_a 7.2\n_cell_length_b 9.4\n_cell_length_c 11.6\n_cell_angle_alpha 90\n"
                                           "_cell_angle_beta 90\n_cell_angle_gamma 90\n", "P 21 21 21", ATOMS_TEXT));
  const RunResult other = exercise({"ortho.cif", "h0l", "--observed", "data.hkl"}, dir);
  EXPECT_EQ(other.status, 1);
  EXPECT_NE(other.out.find("data.hkl is in space group P 1 21/c 1, whose zone h0l does not project as that of the "
                           "structure in P 21 21 21. Abort."), std::string::npos) << other.out;
  // A limit that leaves none of the data's reflections (d 3.94 and 3.22 A).
  const RunResult none = exercise({data_path("p21c_exercise.cif"), "h0l", "5.0", "--observed", "data.hkl"}, dir);
  EXPECT_EQ(none.status, 1) << none.out;
  EXPECT_NE(none.out.find("Abort."), std::string::npos) << none.out;
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"data.hkl", "data.ins", "ortho.cif"}));
}

// The two files are a pair: a write that fails (here a file-size limit) leaves both earlier files as they
// were, and no temporary file, with a message and status 1 (not a death by SIGXFSZ).
TEST(Exercise, TheTwoFilesAreWrittenAsAPair) {
  const std::string dir = make_temp_dir("exercise");
  write_file(dir + "/p21c_exercise_h0l.in", "earlier data\n");
  write_file(dir + "/p21c_exercise_h0l.signs", "earlier signs\n");
  RunOptions o;
  o.program = TAVELIN_EXERCISE;
  o.args = {data_path("p21c_exercise.cif"), "h0l"};
  o.no_script = true;
  o.headless = false;
  o.dir = dir;
  o.file_size_limit = 600;
  const RunResult r = run_tavelin(o);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.out.find("Can not create the file \"p21c_exercise_h0l.in\": File too large. Abort."), std::string::npos) << r.out;
  EXPECT_EQ(read_file(dir + "/p21c_exercise_h0l.in"), "earlier data\n");
  EXPECT_EQ(read_file(dir + "/p21c_exercise_h0l.signs"), "earlier signs\n");
  EXPECT_EQ(files_in(dir), (std::vector<std::string>{"p21c_exercise_h0l.in", "p21c_exercise_h0l.signs"}));
  // Without the limit both are replaced.
  o.file_size_limit = 0;
  ASSERT_EQ(run_tavelin(o).status, 0);
  EXPECT_EQ(read_file(dir + "/p21c_exercise_h0l.in").rfind("CELL ", 0), 0u);
  EXPECT_EQ(read_file(dir + "/p21c_exercise_h0l.signs").rfind("# true signs", 0), 0u);

  // The paper's exercise has a .signs (its 92 sites) longer than its .in: a limit between the two lets the
  // .in be written and not the .signs, and neither replaces its earlier file.
  const std::string paper = make_temp_dir("exercise");
  for (const char *file : {"cu3182sup1.cif", "cu3182Isup2.hkl"})
    write_file(paper + "/" + file, read_file(source_path(std::string("examples/") + file)));
  o.dir = paper;
  o.args = {"cu3182sup1.cif", "hk0", "--observed", "cu3182Isup2.hkl"};
  ASSERT_EQ(run_tavelin(o).status, 0);
  const size_t in_size = read_file(paper + "/cu3182sup1_hk0.in").size(),
               signs_size = read_file(paper + "/cu3182sup1_hk0.signs").size();
  ASSERT_LT(in_size, signs_size);
  write_file(paper + "/cu3182sup1_hk0.in", "earlier data\n");
  write_file(paper + "/cu3182sup1_hk0.signs", "earlier signs\n");
  o.file_size_limit = static_cast<long>((in_size + signs_size) / 2);
  const RunResult between = run_tavelin(o);
  EXPECT_EQ(between.status, 1);
  EXPECT_NE(between.out.find("Can not create the file \"cu3182sup1_hk0.signs\": File too large. Abort."), std::string::npos)
      << between.out;
  EXPECT_EQ(read_file(paper + "/cu3182sup1_hk0.in"), "earlier data\n");
  EXPECT_EQ(read_file(paper + "/cu3182sup1_hk0.signs"), "earlier signs\n");
  EXPECT_EQ(files_in(paper), (std::vector<std::string>{"cu3182Isup2.hkl", "cu3182sup1.cif", "cu3182sup1_hk0.in",
                                                       "cu3182sup1_hk0.signs"}));
}
