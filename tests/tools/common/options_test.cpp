// The command line of the tools (options.cpp) and the checks of their files
// (files.cpp): the option forms, the names refused, the staged outputs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tools/common/files.h"
#include "tools/common/options.h"

namespace fs = std::filesystem;

namespace {

// Checks command-line parsing, help text, file-name checks and staged writing by comparing results
// with exact text or with real files on disk. One small program table feeds the parsing and help
// tests; it holds an option with no second spelling, one with two, and a flag that takes no value.
// Parser results are flattened to a single string, so one comparison covers options, operands,
// flags and error together. Tests that touch the disk each work in their own temporary directory,
// which is removed when the test ends. Staged writes follow a fixed order: stage, put, then
// commit, and the target changes only at the commit.
const gvt::Program kProg = {
    "gelvarn-test",
    "[-o OUT] [--data FILE] [--strict] TABLE",
    "A program to read command lines with.\n",
    {
        {"-o", nullptr, "OUT", "the output"},
        {"--data", "-d", "FILE", "the data file\nsecond line"},
        {"--strict", nullptr, nullptr, "strict"},
    },
    "  0  done\n",
};

// The command line of the words given, as "name=value ... | operands | error".
std::string read_line(std::vector<std::string> words) {
  // The pointers refer to the buffers of prog and words, so both must stay alive and unresized
  // until the parser returns. words is taken by value to give writable characters, as argv has.
  std::vector<char*> argv;
  std::string prog = "gelvarn-test";
  argv.push_back(prog.data());
  for (std::string& w : words) argv.push_back(w.data());
  const gvt::CommandLine c = gvt::parse_command_line(kProg, static_cast<int>(argv.size()), argv.data());
  std::string s;
  // Each option adds its own trailing space, while operands and messages add a leading one. So "-"
  // then "--strict" gives "--strict= | - |", and a line with no options starts directly with "|".
  for (const gvt::Given& g : c.given) s += g.name + "=" + g.value + " ";
  s += "|";
  for (const std::string& o : c.operands) s += " " + o;
  s += " |";
  if (c.help) s += " help";
  if (c.version) s += " version";
  if (!c.error.empty()) s += " " + c.error;
  return s;
}

TEST(Options, EveryFormOfAnOptionAndItsValue) {
  // An option is reported under its first name however it was typed, so -d comes back as --data.
  // Parsing stops at the first error but keeps what came before: "--frob t.csv" yields no operand,
  // "t.csv -o" yields one. Help does not stop it, as "-h t.csv" still collects t.csv.
  const struct { std::vector<std::string> words; const char* want; } cases[] = {
      {{"--data=x.thm", "t.csv"}, "--data=x.thm | t.csv |"},
      {{"--data", "x.thm", "t.csv"}, "--data=x.thm | t.csv |"},
      {{"-d", "x.thm", "t.csv"}, "--data=x.thm | t.csv |"},
      {{"-dx.thm", "t.csv"}, "--data=x.thm | t.csv |"},
      {{"t.csv", "-o", "-"}, "-o=- | t.csv |"},
      {{"-o", "-1", "t.csv"}, "-o=-1 | t.csv |"},          // the value, whatever it begins with
      {{"--data=", "t.csv"}, "--data= | t.csv |"},         // empty: the program judges it
      {{"--", "--strict", "-"}, "| --strict - |"},          // after --, operands
      {{"-", "--strict"}, "--strict= | - |"},
      {{"--help"}, "| | help"},
      {{"-h", "t.csv"}, "| t.csv | help"},
      {{"--version"}, "| | version"},
      {{"--frob", "t.csv"}, "| | unknown option --frob"},
      {{"-x"}, "| | unknown option -x"},
      {{"--strictly"}, "| | unknown option --strictly"},  // no abbreviations, no extensions
      {{"-ofile"}, "-o=file | |"},
      {{"--data"}, "| | --data needs a value: --data FILE"},
      {{"t.csv", "-o"}, "| t.csv | -o needs a value: -o OUT"},
      {{"--strict=yes"}, "| | --strict takes no value (--strict=yes)"},
      {{"--frob\nx"}, "| | unknown option --frob\\nx"},   // shown escaped
  };
  for (const auto& c : cases) EXPECT_EQ(read_line(c.words), c.want) << c.want;
}

TEST(Options, TheHelpComesFromTheTable) {
  const std::string h = gvt::help_text(kProg);
  // rfind with position 0 can match only at the start, so this is a prefix test.
  EXPECT_EQ(h.rfind("usage: gelvarn-test [-o OUT] [--data FILE] [--strict] TABLE\n", 0), 0u) << h;
  // The line break inside the description of --data must come out as a space, hence "the data file
  // second line". The entries for --help, --version and -- are not in kProg; the help adds them
  // itself.
  for (const char* line : {"  -o OUT", "  --data FILE, -d FILE", "the data file second line",
                           "  --strict", "  --help, -h", "  --version", "  --  ", "  0  done"})
    EXPECT_NE(h.find(line), std::string::npos) << line << "\n" << h;
  EXPECT_EQ(gvt::version_line(kProg).rfind("gelvarn-test ", 0), 0u);
  // The first line break is also the last character, which proves the version is exactly one line.
  EXPECT_EQ(gvt::version_line(kProg).find('\n'), gvt::version_line(kProg).size() - 1);
}

TEST(Files, ControlCharactersAreShownEscapedAndRefused) {
  const struct { std::string name; const char* shown; } cases[] = {
      {"plain name.csv", "plain name.csv"}, {"a\nb", "a\\nb"},      {"a\tb", "a\\tb"},
      {"a\rb", "a\\rb"},                    {"a\x1b[31mb", "a\\e[31mb"}, {std::string("a\x01\x7f"), "a\\x01\\x7f"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(gvt::shown_name(c.name), c.shown);
    const std::string why = gvt::bad_name(c.name, "table");
    // A name that is shown unchanged holds no control character, so the same row tells whether
    // bad_name must accept it.
    if (c.name == c.shown) {
      EXPECT_EQ(why, "");
    } else {
      EXPECT_NE(why.find(std::string("\"") + c.shown + "\": the name of the table holds a control"),
                std::string::npos)
          << why;
    }
  }
}

// A private directory for one test, deleted with its contents on scope exit, even when an ASSERT
// returns early. mkdtemp fills in the X characters in place and therefore needs a writable string.
// Removal uses the error_code overload so that the destructor does not throw.
struct Scratch {
  fs::path dir;
  Scratch() {
    std::string t = (fs::temp_directory_path() / "gvt_options_XXXXXX").string();
    dir = ::mkdtemp(t.data());
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(dir, ec);
  }
  std::string put(const std::string& name, const std::string& text) const {
    // The temporary stream is destroyed at the end of this statement, so the text is flushed and
    // closed before the path is returned.
    std::ofstream(dir / name, std::ios::binary) << text;
    return (dir / name).string();
  }
  std::string get(const std::string& name) const {
    std::ifstream in(dir / name, std::ios::binary);
    std::stringstream b;
    b << in.rdbuf();
    return b.str();
  }
  std::size_t entries() const {
    std::size_t n = 0;
    // directory_iterator skips "." and ".." but does list hidden files, so a leftover temporary
    // file raises the count.
    for (const auto& e : fs::directory_iterator(dir)) n += e.path().filename().string().size() > 0;
    return n;
  }
};

TEST(Files, EveryOutputIsHeldAgainstEveryInputAndEveryOtherOutput) {
  Scratch s;
  const std::string t = s.put("t.csv", "a\n"), d = s.put("d.thm", "b\n");
  // The two links reach an input under another name. The hard link has no target path to resolve,
  // so only the identity of the file itself can reveal it.
  fs::create_symlink(t, s.dir / "link.inp");
  fs::create_hard_link(d, s.dir / "hard.inp");
  const std::string p = s.dir.string() + "/";
  const std::vector<gvt::Input> in = {{t, "table"}, {d, "data file"}};
  // w.inp is never created, so two outputs naming it must be matched by path. The directory x does
  // not exist either, so "./x/../w.inp" has to be reduced as text to meet "w.inp".
  const struct { std::vector<gvt::Input> out; std::string want; } cases[] = {
      {{{p + "w.inp", "deck"}, {p + "w.csv", "manifest"}}, ""},
      {{{d, "deck"}}, d + ": is the data file " + d + " (one file)"},
      {{{p + "link.inp", "deck"}}, p + "link.inp: is the table " + t + " (one file)"},
      {{{p + "hard.inp", "deck"}}, p + "hard.inp: is the data file " + d + " (one file)"},
      {{{p + "w.inp", "deck"}, {p + "w.inp", "manifest"}},
       p + "w.inp: is the deck " + p + "w.inp too (one file); the manifest needs a file of its own"},
      {{{p + "w.inp", "deck"}, {p + "./x/../w.inp", "manifest"}}, "is the deck " + p + "w.inp too"},
      {{{p + "w.inp", "deck"}, {p + "w\n.csv", "manifest"}}, "w\\n.csv\": the name of the manifest"},
      {{{s.dir.string(), "deck"}}, ": is a directory"},
      {{{"", "deck"}}, "the name of the deck is empty"},
  };
  for (const auto& c : cases) {
    const std::string why = gvt::check_files(in, c.out);
    // An empty want needs equality, because find("") would succeed on any message.
    if (c.want.empty())
      EXPECT_EQ(why, "");
    else
      EXPECT_NE(why.find(c.want), std::string::npos) << why << "\nwanted: " << c.want;
  }
}

TEST(Files, AStagedOutputReplacesItsFileOnlyWhenWhole) {
  Scratch s;
  // The mode is set with chmod, which the umask does not alter, and 0640 differs from the usual
  // 0644 of a new file, so the later check shows that the mode was carried over.
  const std::string w = s.put("w.inp", "old\n");
  ::chmod(w.c_str(), 0640);
  gvt::Staged o;
  std::string why;
  ASSERT_TRUE(gvt::stage(o, w, &why)) << why;
  EXPECT_NE(o.temp, "");
  o.f.put("new\n");
  EXPECT_EQ(s.get("w.inp"), "old\n");  // not before the commit
  ASSERT_TRUE(gvt::commit(o, &why)) << why;
  EXPECT_EQ(s.get("w.inp"), "new\n");
  struct stat sb;
  ASSERT_EQ(::stat(w.c_str(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0640u);  // the permissions of the file it replaced
  EXPECT_EQ(s.entries(), 1u);

  // A write that failed (the disk full): the old file stays, no hidden file is left.
  ASSERT_TRUE(gvt::stage(o, w, &why));
  o.f.put("cut");
  // The failure is set by hand, since a full disk is hard to produce; commit must turn err into
  // the system's message.
  o.f.failed = true;
  o.f.err = ENOSPC;
  EXPECT_FALSE(gvt::commit(o, &why));
  EXPECT_EQ(why, w + ": cannot write it: No space left on device");
  EXPECT_EQ(s.get("w.inp"), "new\n");
  EXPECT_EQ(s.entries(), 1u);

  // Through a symbolic link: the file it names is replaced, the link kept.
  fs::create_symlink("w.inp", s.dir / "l.inp");
  ASSERT_TRUE(gvt::stage(o, (s.dir / "l.inp").string(), &why));
  o.f.put("linked\n");
  ASSERT_TRUE(gvt::commit(o, &why)) << why;
  EXPECT_TRUE(fs::is_symlink(s.dir / "l.inp"));
  EXPECT_EQ(s.get("w.inp"), "linked\n");

  // Several outputs: none renamed when one failed.
  std::vector<gvt::Staged> outs(2);
  ASSERT_TRUE(gvt::stage(outs[0], (s.dir / "a.csv").string(), &why));
  ASSERT_TRUE(gvt::stage(outs[1], (s.dir / "b.csv").string(), &why));
  outs[0].f.put("a\n");
  // The second output is the failing one, so a commit that renamed files one by one as it checked
  // them would already have left a.csv behind.
  outs[1].f.failed = true;
  outs[1].f.err = EFBIG;
  EXPECT_FALSE(gvt::commit_all(outs, &why));
  EXPECT_NE(why.find("b.csv: cannot write it: File too large"), std::string::npos) << why;
  EXPECT_FALSE(fs::exists(s.dir / "a.csv"));
  EXPECT_EQ(s.entries(), 2u);  // w.inp and l.inp
}

TEST(Files, WhatIsNotARegularFileIsNamedWithoutWaiting) {
  Scratch s;
  // Opening a FIFO for reading normally blocks until a writer appears. None ever does here, so an
  // open_in that waited would hang the test rather than fail it.
  const std::string fifo = (s.dir / "f.csv").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const struct { std::string path; const char* want; } cases[] = {
      {fifo, ": is a FIFO, not a table"},
      {s.dir.string(), ": is a directory, not a table"},
      {"/dev/null", ": is a character device, not a table"},
      {(s.dir / "none.csv").string(), ": cannot read it: No such file or directory"},
      {"t\x1b.csv", "\"t\\e.csv\": the name of the table holds a control character (\\e)"},
  };
  for (const auto& c : cases) {
    std::string why;
    std::FILE* f = gvt::open_in(c.path, &why, "table");
    EXPECT_EQ(f, nullptr) << c.path;
    // Reached only when the expectation above has failed; it keeps the stream from leaking into
    // later cases.
    if (f) std::fclose(f);
    EXPECT_NE(why.find(c.want), std::string::npos) << why;
  }
  // The answer depends on the spelling: /dev/fd/ must be followed by a number, and a FIFO under an
  // ordinary path does not count.
  EXPECT_TRUE(gvt::is_descriptor_name("/dev/stdin"));
  EXPECT_TRUE(gvt::is_descriptor_name("/dev/fd/63"));
  EXPECT_FALSE(gvt::is_descriptor_name("/dev/fd/x"));
  EXPECT_FALSE(gvt::is_descriptor_name(fifo));
}

}  // namespace
