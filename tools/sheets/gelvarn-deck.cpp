// gelvarn-deck: a table of water analyses (CSV or TSV, one row per sample)
// as a gelvarn input file, one problem per sample, and a manifest CSV that
// maps problem numbers to sample ids and rows.
//
//   gelvarn-deck [OPTIONS] TABLE [-o DECK]
//
// Exit status: 0 the deck is written (warnings may have been given); 2 the
// table, the data file or the cards hold errors (each named, nothing is
// written); 1 usage (an option's value too) or file errors.
#include <signal.h>

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <istream>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/sheets/analyses.h"
#include "tools/common/files.h"
#include "tools/common/options.h"

namespace fs = std::filesystem;

namespace {

const char* kTool = "gelvarn-deck";

const gvt::Program kProgram = {
    "gelvarn-deck",
    "[OPTIONS] TABLE [-o DECK]",
    "Writes a gelvarn input file with one problem per row of TABLE (CSV or TSV of\n"
    "analyses, units in the headers): to DECK, or to the standard output.  The\n"
    "deck and the manifest are written under hidden names and renamed when whole;\n"
    "neither may be the table, the data file, the cards or the other.  Warnings\n"
    "(what was assumed, what was left out) go to standard error.\n",
    {
        {"-o", nullptr, "DECK",
         "the deck; the manifest goes beside it, DECK's name with\n"
         ".manifest.csv in place of its extension (-: the standard output)"},
        {"--manifest", nullptr, "FILE", "the manifest (problem, sample_id, source_row, warning)"},
        {"--data", nullptr, "FILE",
         "the data file whose ELEMENTS the deck uses (default\n"
         "./GELVARN.THM, else the one shipped with gelvarn)"},
        {"--sep", nullptr, "C", "the cell separator: , ; or tab (default: found)"},
        {"--decimal-comma", nullptr, nullptr, "numbers are written 1,5"},
        {"--encoding", nullptr, "E", "utf-8 or windows-1252 (default: found)"},
        {"--units", nullptr, "U", "of a constituent column whose header has none (mg/L)"},
        {"--below-detection", nullptr, "P", "a value <L as zero, half (L/2) or limit (L); zero"},
        {"--strict", nullptr, nullptr, "a column not recognised is an error"},
        {"--skip-bad-rows", nullptr, nullptr, "rows in error are reported and left out"},
        {"--charge-balance", nullptr, "X",
         "pH, or an element (Na), or two (Na,Cl): adjusted to\n"
         "electrical neutrality"},
        {"--deck-units", nullptr, "U",
         "the unit of the SOLUTION cards: mmol/L (default),\n"
         "mg/L, ppm or mol/kgw"},
        {"--pe", nullptr, "PE", "pe of a sample without pe or Eh (4)"},
        {"--temperature", nullptr, "T", "of a sample without one, deg C (25)"},
        {"--cards", nullptr, "FILE",
         "blocks copied into every problem (LOOK MIN, SUMS,\n"
         "SPECIES; a MINERALS block brings each sample to\n"
         "equilibrium with its minerals)"},
    },
    "  0  the deck is written (warnings may have been given)\n"
    "  1  usage (an option's value too); a file that cannot be read or written;\n"
    "     an output that is an input or the other output\n"
    "  2  the table, the data file or the cards hold errors (each named, nothing\n"
    "     is written)\n",
};

int error(const std::string& what, int status = 1) { return gvt::error_line(kTool, what, status); }

// A whole input file; false with its message written.
bool slurp(const std::string& name, std::string* text, const char* what) {
  std::string why;
  if (gvt::read_file(name, text, &why, what)) return true;
  error(why);
  return false;
}

bool to_real(const std::string& s, double* v) {
  const auto r = std::from_chars(s.data(), s.data() + s.size(), *v);
  return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

}  // namespace

int main(int argc, char** argv) {
  // A closed pipe, a file past the size limit: a write error with its message, not a signal.
  ::signal(SIGPIPE, SIG_IGN);
  ::signal(SIGXFSZ, SIG_IGN);
  gvt::keep_std_fds();
  gvt::DeckOptions o;
  std::string table, out, manifest, data, cards;
  bool out_given = false, manifest_given = false;  // an empty name is refused, not the default
  const gvt::CommandLine cl = gvt::parse_command_line(kProgram, argc, argv);
  if (!cl.error.empty()) return gvt::usage_error(kProgram, cl.error);
  if (const int s = gvt::help_or_version(kProgram, cl); s >= 0) return s;
  for (const gvt::Given& g : cl.given) {
    const std::string& a = g.name;
    std::string v = g.value;
    // A value out of its rule: one line naming the option, the value and the rule.
    auto bad = [&](const char* rule) {
      return gvt::usage_error(kProgram, a + " " + gvt::shown_name(v) + ": " + rule);
    };
    if (a == "-o") {
      out = v;
      out_given = true;
    } else if (a == "--manifest") {
      manifest = v;
      manifest_given = true;
    } else if (a == "--data") {
      if (v.empty()) return bad("the name of the data file is empty");
      data = v;
    } else if (a == "--sep") {
      if (v == "tab" || v == "\\t" || v == "\t")
        o.sep = '\t';
      else if (v == "," || v == ";")
        o.sep = v[0];
      else
        return bad("the separator is , ; or tab");
    } else if (a == "--decimal-comma") {
      o.decimal_comma = true;
    } else if (a == "--encoding") {
      for (char& c : v) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      if (v == "utf8") v = "utf-8";
      if (v == "cp1252" || v == "latin-1" || v == "latin1" || v == "iso-8859-1") v = "windows-1252";
      if (v != "utf-8" && v != "windows-1252") return bad("the encoding is utf-8 or windows-1252");
      o.encoding = v;
    } else if (a == "--units") {
      o.units = v;
    } else if (a == "--below-detection") {
      if (!gvt::below_detection(v, &o.below)) return bad("the choices are zero, half and limit");
    } else if (a == "--strict") {
      o.strict = true;
    } else if (a == "--skip-bad-rows") {
      o.skip_bad_rows = true;
    } else if (a == "--charge-balance") {
      o.charge_balance = v;
    } else if (a == "--deck-units") {
      o.deck_units = v;
    } else if (a == "--pe") {
      if (!to_real(v, &o.pe)) return bad("the pe is a number");
    } else if (a == "--temperature") {
      if (!to_real(v, &o.temperature)) return bad("the temperature is a number, deg C");
    } else if (a == "--cards") {
      if (v.empty()) return bad("the name of the file of cards is empty");
      cards = v;
    }
  }
  if (cl.operands.size() != 1)
    return gvt::usage_error(kProgram, cl.operands.empty() ? "no TABLE named"
                                                          : "more than one TABLE named");
  table = cl.operands[0];
  if (out_given && out.empty()) return gvt::usage_error(kProgram, "-o: the name of the deck is empty");
  if (manifest_given && manifest.empty())
    return gvt::usage_error(kProgram, "--manifest: the name of the manifest is empty");
  if (!out.empty() && out != "-" && manifest.empty()) {
    fs::path m(out);
    m.replace_extension(".manifest.csv");
    manifest = m.string();
  }
  if (data.empty()) data = gvt::find_data_file();
  if (data.empty())
    return error("no data file GELVARN.THM here or shipped; name one with --data");
  // Every output against every input and the other output, the standard
  // output (the deck without -o) included, before anything is read.
  std::vector<gvt::Input> inputs = {{table, "table"}, {data, "data file"}};
  if (!cards.empty()) inputs.push_back({cards, "cards"});
  std::vector<gvt::Input> outputs = {{out.empty() ? "-" : out, "deck"}};
  if (!manifest.empty()) outputs.push_back({manifest, "manifest"});
  if (std::string c = gvt::check_files(inputs, outputs); !c.empty()) return error(c);
  // Nor a file where gelvarn looks for its data first: a deck there would be
  // read as the data file by every later run in that directory.
  for (const gvt::Input& w : outputs) {
    if (w.path == "-" || fs::path(w.path).filename() != "GELVARN.THM") continue;
    std::error_code ec;
    const fs::path dir = fs::path(w.path).parent_path();
    const fs::path a = fs::weakly_canonical(dir.empty() ? fs::path(".") : dir, ec);
    const fs::path here = fs::current_path(ec);
    if (!ec && a == fs::weakly_canonical(here, ec) && !ec)
      return error(w.path + ": is where gelvarn looks for its data file (GELVARN.THM of the "
                   "current directory); the " + w.role + " would be read as the data file");
  }
  std::string thm;
  if (!slurp(data, &thm, "data file")) return 1;
  if (!cards.empty()) {
    if (!slurp(cards, &o.cards, "file of cards")) return 1;
    o.cards_name = cards;
  }
  std::vector<gvt::DataElement> elements;
  std::string why;
  if (!gvt::read_elements(thm, &elements, &why)) {
    std::cerr << kTool << ": " << data << ": " << why << "\n";
    return 2;
  }
  // The table is read as a stream; open_in names what it is when it is no
  // file (a FIFO, a directory, a device) without waiting on it.
  std::FILE* table_file = gvt::open_in(table, &why, "table");
  if (table_file == nullptr) return error(why);
  gvt::InFileBuf table_buf(table_file);
  std::istream in(&table_buf);
  o.table_name = table;
  // The deck and the manifest are written a problem at a time under hidden
  // names, renamed when the whole table has been read without an error; a
  // deck for the standard output waits in a hidden file of its own, copied
  // out at the end, so that a table in error writes nothing there either.
  const bool to_stdout = outputs[0].path == "-";
  std::vector<gvt::Staged> outs(outputs.size());
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const bool ok = k == 0 && to_stdout ? gvt::stage_for_stdout(outs[k], &why)
                                        : gvt::stage(outs[k], outputs[k].path, &why);
    if (!ok) {
      gvt::discard(outs);
      std::fclose(table_file);
      return error(why);
    }
  }
  gvt::OutFileBuf deck_buf(outs[0].f);
  std::ostream deck(&deck_buf);
  std::ostream none(nullptr);  // no manifest asked for
  std::unique_ptr<gvt::OutFileBuf> list_buf;
  std::unique_ptr<std::ostream> list;
  if (outs.size() > 1) {
    list_buf = std::make_unique<gvt::OutFileBuf>(outs[1].f);
    list = std::make_unique<std::ostream>(list_buf.get());
  }
  const gvt::DeckResult r = gvt::make_deck(in, elements, o, deck, list ? *list : none);
  const bool unread = table_buf.failed();
  const int read_errno = errno;
  std::fclose(table_file);
  for (const std::string& w : r.warnings) std::cerr << kTool << ": warning: " << w << "\n";
  for (const std::string& e : r.errors) std::cerr << kTool << ": " << e << "\n";
  if (!r.ok) {
    gvt::discard(outs);
    return r.bad_option ? 1 : 2;
  }
  if (unread) {
    gvt::discard(outs);
    return error(table + ": cannot read it: " + gvt::reason(read_errno ? read_errno : EIO));
  }
  if (!gvt::commit_all(outs, &why)) return error(why);
  return 0;
}
