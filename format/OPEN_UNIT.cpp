// OPEN_UNIT: connects a unit to a file.  Units 1 (the input file) and 3
// (the data file) are opened for reading and must exist as files; unit 2
// (the report) is created, or emptied when it exists.  Unit 20, the solver's
// listing, is connected when its first record is written: the console asks
// for the file name (" UNIT 20?"), repeats the request while the answer is
// blank, and refuses a name that is the input file, the data file or the
// report, so that the listing never overwrites them nor mixes into the
// report.  When the console gives no answer (its input has ended, as in a
// batch run with the two names piped in), the listing goes to the report's
// name with ".lst" appended, and the console says so.  A file that cannot
// be opened ends the run with a message naming the file and the reason.  Also REWIND (a unit open for reading back to its first line)
// and SAME_FILE (two names for one existing file).
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/FORMAT.h"

namespace {

const char* what_file(int unit) {
  switch (unit) {
    case 1: return "INPUT FILE";
    case 2: return "REPORT FILE";
    case 3: return "DATA FILE";
    default: return "LISTING FILE OF UNIT 20";
  }
}

void close_unit(Unit& u) {
  if (u.fp != nullptr && u.owned) std::fclose(u.fp);
  u = Unit{};
}

void open_file(State& st, Unit& u, int unit, const std::string& name, const char* mode) {
  close_unit(u);
  errno = 0;
  std::FILE* fp = std::fopen(name.c_str(), mode);
  int err = errno;
  if (fp != nullptr && mode[0] == 'r') {
    // A directory opens for reading but reads as an error: refuse it here.
    struct stat sb;
    if (::fstat(::fileno(fp), &sb) == 0 && S_ISDIR(sb.st_mode)) {
      std::fclose(fp);
      fp = nullptr;
      err = EISDIR;
    }
  }
  if (fp == nullptr)
    FAIL(st, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name + ": " +
                 std::strerror(err ? err : EIO));
  u.fp = fp;
  u.name = name;
  u.owned = true;
}

// The console dialog that names the file of unit 20.
std::string ask_listing_name(State& st) {
  static const Format F_ASK = FORMAT(" (1X,'UNIT 20?')");
  static const Format F_BLANK = FORMAT(" (1X,'File name missing or blank - Please enter name')");
  static const Format F_SAME = FORMAT(" (1X,A,' IS THE ',A,'; GIVE ANOTHER NAME FOR UNIT 20.')");
  static const Format F_LST =
      FORMAT(" (1X,'NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO ',A)");
  WRITE(st, 0, F_ASK);
  std::string name;
  for (;;) {
    if (!READ_LINE(st, name)) {
      // A batch run (the names piped in, input ended, or no console to
      // read): the listing goes beside the report, named after it.
      name = st.io.rep.name + ".lst";
      if (SAME_FILE(name, st.io.in.name) || SAME_FILE(name, st.io.thm.name))
        FAIL(st, "NO NAME FOR UNIT 20 CAME FROM THE CONSOLE, AND " + name +
                     " IS THE INPUT FILE OR THE DATA FILE.");
      WRITE(st, 0, F_LST, {Item(name.data(), static_cast<int>(name.size()))});
      return name;
    }
    bool blank = true;
    for (const char c : name)
      if (c != ' ' && c != '\t') blank = false;
    if (blank) {
      WRITE(st, 0, F_BLANK);
      continue;
    }
    const char* clash = nullptr;
    if (SAME_FILE(name, st.io.in.name)) clash = "INPUT FILE";
    if (SAME_FILE(name, st.io.thm.name)) clash = "DATA FILE";
    if (SAME_FILE(name, st.io.rep.name)) clash = "REPORT FILE";
    if (clash == nullptr) return name;
    WRITE(st, 0, F_SAME,
          {Item(name.data(), static_cast<int>(name.size())),
           Item(clash, static_cast<int>(std::strlen(clash)))});
  }
}

}  // namespace

void OPEN_UNIT(State& st, int unit, const std::string& name) {
  IO& io = st.io;
  switch (unit) {
    case 1: return open_file(st, io.in, 1, name, "r");
    case 3: return open_file(st, io.thm, 3, name, "r");
    case 2: return open_file(st, io.rep, 2, name, "w");
    case 20: {
      const std::string file = name.empty() ? ask_listing_name(st) : name;
      return open_file(st, io.lst, 20, file, "w");
    }
    default:
      std::fprintf(stderr, "GELVARN: OPEN_UNIT OF UNIT %d, WHICH THE PROGRAM DOES NOT HAVE\n",
                   unit);
      std::abort();
  }
}

void REWIND(State& st, int unit) {
  Unit* u = unit == 1 ? &st.io.in : unit == 3 ? &st.io.thm : nullptr;
  if (u == nullptr) {
    std::fprintf(stderr, "GELVARN: REWIND OF UNIT %d, WHICH IS NOT AN INPUT UNIT\n", unit);
    std::abort();
  }
  if (u->fp == nullptr) return;
  std::rewind(u->fp);
  u->line = 0;
}

bool SAME_FILE(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}
