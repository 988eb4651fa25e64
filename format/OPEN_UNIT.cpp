// OPEN_UNIT: connects a unit to a file.  Units 1 (the input file) and 3
// (the data file) are opened for reading and must exist as files; unit 2
// (the report) is created, or emptied when it exists; in argument mode a
// report named "-" is standard output.  The data file must be a regular
// file: it is opened without waiting, so that a FIFO under its name is
// refused instead of blocking the run.  Unit 20, the solver's listing, is
// connected when its first record is written: to the file named on the
// command line (-l), or else the console asks for the file name
// (" UNIT 20?") and repeats the request while the answer is blank.  A name
// that is the input file, the data file or the report is refused, so that
// the listing never overwrites them nor mixes into the report.  A file that
// cannot be opened, or console input that ends before a name is given, ends
// the run with a message naming the file and the reason.  Also REWIND (a
// unit open for reading back to its first line) and SAME_FILE (two names
// for one existing file).
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

// The data file is opened without waiting (a FIFO would block the open) and
// must be a regular file: it is read twice when the option card lists it.
std::FILE* open_data(const std::string& name, int& err) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return nullptr;
  }
  struct stat sb;
  const bool st_ok = ::fstat(fd, &sb) == 0;
  if (!st_ok || !S_ISREG(sb.st_mode)) {
    err = !st_ok ? errno : S_ISDIR(sb.st_mode) ? EISDIR : EINVAL;
    ::close(fd);
    return nullptr;
  }
  ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* fp = ::fdopen(fd, "r");
  if (fp == nullptr) {
    err = errno;
    ::close(fd);
  }
  return fp;
}

void open_file(State& st, Unit& u, int unit, const std::string& name, const char* mode) {
  close_unit(u);
  errno = 0;
  int err = 0;
  std::FILE* fp = unit == 3 ? open_data(name, err) : std::fopen(name.c_str(), mode);
  if (unit != 3) err = errno;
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
                 (err == EINVAL ? "it is not a regular file" : std::strerror(err ? err : EIO)));
  u.fp = fp;
  u.name = name;
  u.owned = true;
}

// Which file of the run a listing named `name` would write over, or null.
const char* listing_clash(State& st, const std::string& name) {
  const char* clash = nullptr;
  if (SAME_FILE(name, st.io.in.name)) clash = "INPUT FILE";
  if (SAME_FILE(name, st.io.thm.name)) clash = "DATA FILE";
  if (SAME_FILE(name, st.io.rep.name)) clash = "REPORT FILE";
  return clash;
}

// The console dialog that names the file of unit 20.
std::string ask_listing_name(State& st) {
  static const Format F_ASK = FORMAT(" (1X,'UNIT 20?')");
  static const Format F_BLANK = FORMAT(" (1X,'File name missing or blank - Please enter name')");
  static const Format F_SAME = FORMAT(" (1X,A,' IS THE ',A,'; GIVE ANOTHER NAME FOR UNIT 20.')");
  WRITE(st, 0, F_ASK);
  std::string name;
  for (;;) {
    if (!READ_LINE(st, name))
      FAIL(st, "THE CONSOLE INPUT ENDED BEFORE A FILE NAME FOR UNIT 20 WAS GIVEN.");
    bool blank = true;
    for (const char c : name)
      if (c != ' ' && c != '\t') blank = false;
    if (blank) {
      WRITE(st, 0, F_BLANK);
      continue;
    }
    const char* clash = listing_clash(st, name);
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
    case 2:
      if (!io.dialog && name == "-" && io.std_out != nullptr) {  // the report on standard output
        close_unit(io.rep);
        io.rep.fp = io.std_out;
        io.rep.name = "(standard output)";
        io.rep.owned = false;
        return;
      }
      return open_file(st, io.rep, 2, name, "w");
    case 20: {
      // The name given on the command line (-l), or asked for now.
      std::string file = name.empty() ? io.lst_name : name;
      if (file.empty()) {
        file = ask_listing_name(st);
      } else {
        const char* clash = listing_clash(st, file);
        if (clash != nullptr)
          FAIL(st, "THE LISTING FILE " + file + " IS THE " + clash +
                       "; WRITING THE LISTING WOULD DESTROY IT.  GIVE ANOTHER NAME.");
      }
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
