// gelvarn-deck: a table of water analyses (CSV or TSV, one row per sample)
// as a gelvarn input file, one problem per sample, and a manifest CSV that
// maps problem numbers to sample ids and rows.
//
//   gelvarn-deck [OPTIONS] TABLE [-o DECK]
//
// Exit status: 0 the deck is written (warnings may have been given); 2 the
// table, the data file or the cards hold errors (each named, nothing is
// written); 1 usage (an option's value too) or file errors.
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "tools/analyses.h"
#include "tools/files.h"

namespace fs = std::filesystem;

namespace {

const char* kTool = "gelvarn-deck";

int usage() {
  std::cerr << "usage: gelvarn-deck [OPTIONS] TABLE [-o DECK]\n"
               "  Writes a gelvarn input file with one problem per row of TABLE (CSV or TSV of\n"
               "  analyses, units in the headers): to DECK, or to the standard output.\n"
               "  -o DECK                 the deck; the manifest goes beside it, DECK's name\n"
               "                          with .manifest.csv in place of its extension\n"
               "  --manifest FILE         the manifest (problem, sample_id, source_row, warning)\n"
               "  --data FILE             the data file whose ELEMENTS the deck uses (default\n"
               "                          ./GELVARN.THM, else the one shipped with gelvarn)\n"
               "  --sep C                 the cell separator: , ; or tab (default: found)\n"
               "  --decimal-comma         numbers are written 1,5\n"
               "  --encoding E            utf-8 or windows-1252 (default: found)\n"
               "  --units U               of a constituent column whose header has none (mg/L)\n"
               "  --below-detection P     a value <L as zero, half (L/2) or limit (L); zero\n"
               "  --strict                a column not recognised is an error\n"
               "  --skip-bad-rows         rows in error are reported and left out\n"
               "  --charge-balance X      pH, or an element (Na), or two (Na,Cl): adjusted to\n"
               "                          electrical neutrality\n"
               "  --deck-units U          the unit of the SOLUTION cards: mmol/L (default),\n"
               "                          mg/L, ppm or mol/kgw\n"
               "  --pe PE                 pe of a sample without pe or Eh (4)\n"
               "  --temperature T         of a sample without one, deg C (25)\n"
               "  --cards FILE            blocks copied into every problem (LOOK MIN, SUMS,\n"
               "                          SPECIES; a MINERALS block brings each sample to\n"
               "                          equilibrium with its minerals)\n";
  return 1;
}

// The whole file is copied through a string stream. An empty file inserts no character, which sets
// the fail bit of b, yet b.str() is then simply empty and the result is true.
bool slurp(const std::string& name, std::string* text) {
  std::ifstream in(name, std::ios::binary);
  if (!in) {
    std::cerr << kTool << ": cannot read " << name << ": " << std::strerror(errno) << "\n";
    return false;
  }
  std::stringstream b;
  b << in.rdbuf();
  *text = b.str();
  return true;
}

// An output held under a temporary name until the deck is whole: beside
// its own name, renamed over it at the end; for the standard output in
// $TMPDIR (else /tmp), copied out at the end.  So the rows stream through
// a file, not memory, and a table in error leaves no cut deck.
struct Held {
  // An empty temp means nothing is held: release then does nothing and reports success.
  std::string temp, name;  // name "": the standard output
  std::ofstream f;
};

// Chooses the directory, creates a uniquely named file there, gives it ordinary permissions and
// reopens it as the stream h->f. Each call that returns true needs a release, which renames,
// copies out or removes the file.
bool hold(const std::string& name, Held* h) {
  h->name = name;
  std::string dir;
  if (name.empty()) {
    const char* t = std::getenv("TMPDIR");
    // A TMPDIR that is set but empty counts as unset.
    dir = t != nullptr && *t != 0 ? t : "/tmp";
    dir += "/";
  } else {
    const std::size_t slash = name.find_last_of('/');
    // The slash is kept, so "out/may.inp" gives "out/" and a plain "may.inp" gives an empty
    // prefix, the current directory. Staying in the directory of the final name keeps both names
    // on one file system, which rename needs.
    dir = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
  }
  // Without a slash find_last_of gives npos, and npos + 1 wraps to 0, so the whole name is taken.
  const std::string base = name.empty() ? "gelvarn-deck" : name.substr(name.find_last_of('/') + 1);
  std::string t = dir + "." + base + ".XXXXXX";
  // mkstemp replaces the six X's inside t itself, so t holds the real name only after this call.
  const int fd = mkstemp(t.data());
  if (fd < 0) {
    std::cerr << kTool << ": cannot write " << (name.empty() ? t : name) << ": "
              << std::strerror(errno) << "\n";
    return false;
  }
  // The mode a file created by the stream would have had (mkstemp's is 0600).
  const mode_t mask = umask(0);
  // The mask can be read only by setting it, so it is put back at once. A mask of 022 gives the
  // file mode 0644.
  umask(mask);
  fchmod(fd, 0666 & ~mask);
  // The descriptor has done its work; the stream opens the file again by its name.
  close(fd);
  h->temp = t;
  h->f.open(t, std::ios::binary | std::ios::trunc);
  if (!h->f) {
    std::cerr << kTool << ": cannot write " << t << ": " << std::strerror(errno) << "\n";
    std::remove(t.c_str());
    return false;
  }
  return true;
}

// The held output put under its name (or copied to the standard output);
// keep false: dropped.
bool release(Held* h, bool keep) {
  // Nothing is held when no manifest was asked for, or after an earlier release, so main can
  // release the manifest without asking whether there is one.
  if (h->temp.empty()) return true;
  // Closing flushes what is still buffered, so the fail test after it covers the last bytes as
  // well as any earlier write that failed.
  h->f.close();
  const bool written = !h->f.fail();
  bool ok = written;
  if (keep && !written)
    std::cerr << kTool << ": error writing " << (h->name.empty() ? h->temp : h->name) << "\n";
  if (keep && written && h->name.empty()) {
    std::ifstream in(h->temp, std::ios::binary);
    std::cout << in.rdbuf();
    std::cout.flush();
    ok = static_cast<bool>(std::cout);
  } else if (keep && written) {
    // On POSIX systems rename replaces an existing file in one step, so a reader finds either the
    // old output or the whole new one. Success clears temp and returns early, because no temporary
    // name is left to remove.
    if (std::rename(h->temp.c_str(), h->name.c_str()) != 0) {
      std::cerr << kTool << ": cannot write " << h->name << ": " << std::strerror(errno) << "\n";
      ok = false;
    } else {
      h->temp.clear();
      return true;
    }
  }
  // Reached when the output was dropped, copied to the standard output, or could not be written or
  // renamed; in each case the temporary file goes.
  std::remove(h->temp.c_str());
  h->temp.clear();
  // Dropping an output counts as success, whatever happened to its stream.
  return ok || !keep;
}

// The number must fill the whole string: "4.5" passes, while "4.5x", "+4" and an empty string do
// not. from_chars ignores the locale, so the decimal sign is a point here, and "4,5" is refused
// because parsing stops at the comma.
bool to_real(const std::string& s, double* v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Compares the files themselves, not the spelling of the paths, so "./a.csv" and "a.csv" match, as
// does a link to the file. An output that does not exist yet gives false, and the error_code forms
// keep a failed lookup from throwing.
bool same_file(const std::string& a, const std::string& b) {
  std::error_code ec;
  return fs::exists(a, ec) && fs::exists(b, ec) && fs::equivalent(a, b, ec);
}

}  // namespace

int main(int argc, char** argv) {
  gvt::DeckOptions o;
  std::string table, out, manifest, data, cards;
  for (int k = 1; k < argc; ++k) {
    const std::string a = argv[k];
    // Takes the next argument as the value, even if it begins with a dash, and moves k past it so
    // that the loop does not read it again as an option or as the table. False means that the
    // command line ended.
    auto arg = [&](std::string* v) {
      if (k + 1 >= argc) return false;
      *v = argv[++k];
      return true;
    };
    std::string v;
    if (a == "-h" || a == "--help") {
      usage();
      return 0;
    } else if (a == "-o") {
      if (!arg(&out)) return usage();
    } else if (a == "--manifest") {
      if (!arg(&manifest)) return usage();
    } else if (a == "--data") {
      if (!arg(&data)) return usage();
    } else if (a == "--sep") {
      if (!arg(&v)) return usage();
      // Tab may be given as the word, as a backslash followed by t, or as the character itself,
      // since a real tab is awkward to type in a shell.
      if (v == "tab" || v == "\\t" || v == "\t")
        o.sep = '\t';
      else if (v == "," || v == ";")
        o.sep = v[0];
      else
        return usage();
    } else if (a == "--decimal-comma") {
      o.decimal_comma = true;
    } else if (a == "--encoding") {
      if (!arg(&v)) return usage();
      // The cast to unsigned char is needed because tolower is undefined for negative values other
      // than EOF, which bytes above 127 may be where char is signed.
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (v == "utf8") v = "utf-8";
      if (v == "cp1252" || v == "latin-1" || v == "latin1" || v == "iso-8859-1") v = "windows-1252";
      if (v != "utf-8" && v != "windows-1252") return usage();
      o.encoding = v;
    } else if (a == "--units") {
      // Kept as text without a check here, like the values of --charge-balance and --deck-units;
      // the options go on to make_deck, whose bad_option result gives the exit status for usage.
      if (!arg(&o.units)) return usage();
    } else if (a == "--below-detection") {
      if (!arg(&v) || !gvt::below_detection(v, &o.below)) return usage();
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--skip-bad-rows") {
      o.skip_bad_rows = true;
    } else if (a == "--charge-balance") {
      if (!arg(&o.charge_balance)) return usage();
    } else if (a == "--deck-units") {
      if (!arg(&o.deck_units)) return usage();
    } else if (a == "--pe") {
      if (!arg(&v) || !to_real(v, &o.pe)) return usage();
    } else if (a == "--temperature") {
      if (!arg(&v) || !to_real(v, &o.temperature)) return usage();
    } else if (a == "--cards") {
      if (!arg(&cards)) return usage();
    } else if (a.size() > 1 && a[0] == '-') {
      std::cerr << kTool << ": unknown option " << a << "\n";
      return usage();
    } else if (table.empty()) {
      table = a;
    } else {
      return usage();
    }
  }
  if (table.empty()) return usage();
  // A deck named "runs/may.inp" gets "runs/may.manifest.csv". A deck on the standard output has no
  // name to derive one from, so it has a manifest only when --manifest is given.
  if (!out.empty() && out != "-" && manifest.empty()) {
    fs::path m(out);
    m.replace_extension(".manifest.csv");
    manifest = m.string();
  }
  // Checked before any output is held, because the final rename would replace the table with the
  // deck or the manifest.
  for (const std::string& w : {out, manifest})
    if (!w.empty() && same_file(w, table)) {
      std::cerr << kTool << ": " << w << " is the table itself; name another output\n";
      return 1;
    }
  if (data.empty()) data = gvt::find_data_file();
  if (data.empty()) {
    std::cerr << kTool << ": no data file GELVARN.THM here or shipped; name one with --data\n";
    return 1;
  }
  std::string thm;
  if (!slurp(data, &thm)) return 1;
  // Only opened here, unlike the data file and the cards, which are read whole; make_deck takes
  // the rows from the stream.
  std::ifstream in(table, std::ios::binary);
  if (!in) {
    std::cerr << kTool << ": cannot read " << table << ": " << std::strerror(errno) << "\n";
    return 1;
  }
  if (!cards.empty()) {
    if (!slurp(cards, &o.cards)) return 1;
    o.cards_name = cards;
  }
  std::vector<gvt::DataElement> elements;
  std::string why;
  if (!gvt::read_elements(thm, &elements, &why)) {
    std::cerr << kTool << ": " << data << ": " << why << "\n";
    return 2;
  }
  o.table_name = table;
  Held deck, list;
  // The name "-" becomes the empty name, which is how Held marks the standard output.
  if (!hold(out == "-" ? std::string() : out, &deck)) return 1;
  // The deck is already held at this point, so its temporary file must be dropped before leaving.
  if (!manifest.empty() && !hold(manifest, &list)) {
    release(&deck, false);
    return 1;
  }
  // Both outputs go to temporary files during this call. Without a manifest list.f is a stream
  // that was never opened.
  const gvt::DeckResult r = gvt::make_deck(in, elements, o, deck.f, list.f);
  // Warnings and errors are both printed before r.ok is looked at, so errors that did not stop the
  // deck are reported too.
  for (const std::string& w : r.warnings) std::cerr << kTool << ": warning: " << w << "\n";
  for (const std::string& e : r.errors) std::cerr << kTool << ": " << e << "\n";
  if (!r.ok) {
    release(&deck, false);
    release(&list, false);
    return r.bad_option ? 1 : 2;
  }
  // The deck goes first and its result decides whether the manifest is kept, so a deck that could
  // not be put in place does not get a new manifest. Dropping the manifest returns true, which is
  // why ok is tested again for the exit status.
  const bool ok = release(&deck, true);
  if (!release(&list, ok)) return 1;
  return ok ? 0 : 1;
}
