// open_unit: connects a unit to a file.  Units 1 (the input file) and 3
// (the data file) are opened for reading and must exist as files; unit 2
// (the report) is created, or emptied when it exists; in argument mode a
// report named "-" is standard output.  The data file must be a regular
// file: it is opened without waiting, so that a FIFO under its name is
// refused instead of blocking the run.  Two runs never write one file at
// once: each run locks its report and listing (exclusive) and its input and
// data file (shared) before anything is emptied, and a file that another
// run holds is refused; so is a report that is the file on standard input.
// Unit 20, the solver's listing, is connected when its first record is
// written: to the file named on the command line (-l), or else the console
// asks for the file name (" UNIT 20?"), repeats the request while the
// answer is blank, and refuses a name that is the input file, the data
// file, the report or the file on standard input, so that the listing never
// overwrites them nor mixes into the report.  When the console gives no
// answer (its input has ended, as in a batch run with the two names piped
// in), the listing goes to the report's name with ".lst" appended, and the
// console says so.  A file that cannot be opened ends the run with a
// message naming the file and the reason.  Also rewind_unit (a unit open for
// reading back to its first line) and same_file (two names for one existing
// file).  A caller in the same process may give a unit a stream of its own
// (IO's given_* streams, in memory): the unit is then connected to it and
// none of the above applies.
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "format/format.h"

namespace gelvarn {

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

// The file on standard input, when it is a regular file (the console's
// answers given as a file): its device and inode, else false.
bool stdin_file(const State& st, struct stat& sb) {
  if (st.io.con_in == nullptr) return false;
  const int fd = ::fileno(st.io.con_in);
  return fd >= 0 && ::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode);
}

[[noreturn]] void refuse(State& st, int fd, const std::string& message) {
  ::close(fd);
  fail(st, message);
}

// Unit 1 or 3, for reading.  A regular file is held with a shared lock for
// the run, so that another run cannot take it as its report meanwhile; one
// that another run is writing as its report is refused.
// The data file is opened without waiting (a FIFO would block the open) and
// must be a regular file: it is read twice when the option card lists it.
void open_input(State& st, Unit& u, int unit, const std::string& name) {
  close_unit(u);
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | (unit == 3 ? O_NONBLOCK : 0));
  if (fd < 0) {
    const int err = errno;
    fail(st, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name + ": " +
                 std::strerror(err ? err : EIO));
  }
  struct stat sb;
  if (::fstat(fd, &sb) != 0) {
    const int err = errno;
    refuse(st, fd, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name + ": " +
                       std::strerror(err ? err : EIO));
  }
  if (S_ISDIR(sb.st_mode))  // opens, but reads as an error
    refuse(st, fd, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name + ": " +
                       std::strerror(EISDIR));
  if (unit == 3) {
    if (!S_ISREG(sb.st_mode))
      refuse(st, fd, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name +
                         ": it is not a regular file");
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  }
  if (S_ISREG(sb.st_mode) && ::flock(fd, LOCK_SH | LOCK_NB) != 0 && errno == EWOULDBLOCK)
    refuse(st, fd, std::string("THE ") + what_file(unit) + " " + name +
                       " IS BEING WRITTEN BY ANOTHER RUN; WAIT UNTIL IT HAS ENDED.");
  std::FILE* fp = ::fdopen(fd, "r");
  if (fp == nullptr) {
    const int err = errno;
    refuse(st, fd, std::string("CANNOT OPEN THE ") + what_file(unit) + " " + name + ": " +
                       std::strerror(err ? err : EIO));
  }
  u.fp = fp;
  u.name = name;
  u.owned = true;
}

// Unit 2 or 20, for writing.  The file is opened without emptying it, then
// checked: the file on standard input is refused (the answers of the
// console), and so is a regular file that another run holds, by the lock
// that every run takes on its report and listing (exclusive) and on its
// input and data file (shared).  Only then is it emptied.  The lock stays
// until the file is closed at the end of the run.  A device or a FIFO is
// written as it is, with no lock and nothing emptied.
void open_output(State& st, Unit& u, int unit, const std::string& name) {
  close_unit(u);
  const std::string what = what_file(unit);
  const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
  if (fd < 0) {
    const int err = errno;
    fail(st, "CANNOT OPEN THE " + what + " " + name + ": " + std::strerror(err ? err : EIO));
  }
  struct stat sb, si;
  if (::fstat(fd, &sb) == 0 && S_ISREG(sb.st_mode)) {
    // A file this run reads: held by its own shared lock, which would
    // otherwise be taken for another run's.
    for (const Unit* in : {&st.io.in, &st.io.thm}) {
      struct stat sr;
      if (in->fp != nullptr && ::fstat(::fileno(in->fp), &sr) == 0 && sr.st_dev == sb.st_dev &&
          sr.st_ino == sb.st_ino)
        refuse(st, fd, "THE " + what + " " + name + " IS THE " + what_file(in == &st.io.in ? 1 : 3) +
                           " " + in->name + ";\nWRITING IT WOULD DESTROY IT.  GIVE ANOTHER NAME.");
    }
    if (stdin_file(st, si) && si.st_dev == sb.st_dev && si.st_ino == sb.st_ino)
      refuse(st, fd, "THE " + what + " " + name +
                         " IS THE FILE ON STANDARD INPUT, WHICH HOLDS THE ANSWERS TO THE CONSOLE;\n"
                         "WRITING IT WOULD DESTROY IT.  GIVE ANOTHER NAME.");
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK) {
      // Held: by a run that writes it, or only by runs that read it.
      const bool readers = ::flock(fd, LOCK_SH | LOCK_NB) == 0;
      refuse(st, fd, "THE " + what + " " + name +
                         (readers ? " IS BEING READ BY ANOTHER RUN (ITS INPUT OR DATA FILE);\n"
                                    "WRITING IT WOULD CHANGE THAT RUN'S INPUT.  GIVE ANOTHER NAME."
                                  : " IS BEING WRITTEN BY ANOTHER RUN"));
    }
    // Emptied only when it holds something (looked at under the lock): on
    // ext4 a file truncated to nothing is written out to the disk when it
    // is closed, which a report just created need not wait for.
    struct stat sl;
    if ((::fstat(fd, &sl) != 0 || sl.st_size != 0) && ::ftruncate(fd, 0) != 0) {
      const int err = errno;
      refuse(st, fd, "CANNOT EMPTY THE " + what + " " + name + ": " + std::strerror(err));
    }
  }
  std::FILE* fp = ::fdopen(fd, "w");
  if (fp == nullptr) {
    const int err = errno;
    refuse(st, fd, "CANNOT OPEN THE " + what + " " + name + ": " + std::strerror(err ? err : EIO));
  }
  u.fp = fp;
  u.name = name;
  u.owned = true;
}

// Which file of the run a listing named `name` would write over, or null.
const char* listing_clash(State& st, const std::string& name) {
  const char* clash = nullptr;
  if (same_file(name, st.io.in.name)) clash = "INPUT FILE";
  if (same_file(name, st.io.thm.name)) clash = "DATA FILE";
  if (same_file(name, st.io.rep.name)) clash = "REPORT FILE";
  struct stat sn, si;
  if (stdin_file(st, si) && ::stat(name.c_str(), &sn) == 0 && sn.st_dev == si.st_dev &&
      sn.st_ino == si.st_ino)
    clash = "FILE ON STANDARD INPUT";
  return clash;
}

// The console dialog that names the file of unit 20.
std::string ask_listing_name(State& st) {
  static const Format F_ASK = format(" (1X,'UNIT 20?')");
  static const Format F_BLANK = format(" (1X,'File name missing or blank - Please enter name')");
  static const Format F_SAME = format(" (1X,A,' IS THE ',A,'; GIVE ANOTHER NAME FOR UNIT 20.')");
  static const Format F_LST =
      format(" (1X,'NO NAME FOR UNIT 20 CAME FROM THE CONSOLE; THE LISTING GOES TO ',A)");
  write(st, 0, F_ASK);
  std::string name;
  for (;;) {
    if (!read_line(st, name)) {
      // A batch run (the names piped in, input ended, or no console to
      // read): the listing goes beside the report, named after it.
      name = st.io.rep.name + ".lst";
      if (same_file(name, st.io.in.name) || same_file(name, st.io.thm.name))
        fail(st, "NO NAME FOR UNIT 20 CAME FROM THE CONSOLE, AND " + name +
                     " IS THE INPUT FILE OR THE DATA FILE.");
      write(st, 0, F_LST, {Item(name.data(), static_cast<int>(name.size()))});
      return name;
    }
    bool blank = true;
    for (const char c : name)
      if (c != ' ' && c != '\t') blank = false;
    if (blank) {
      write(st, 0, F_BLANK);
      continue;
    }
    const char* clash = listing_clash(st, name);
    if (clash == nullptr) return name;
    write(st, 0, F_SAME,
          {Item(name.data(), static_cast<int>(name.size())),
           Item(clash, static_cast<int>(std::strlen(clash)))});
  }
}

}  // namespace

void open_unit(State& st, int unit, const std::string& name) {
  IO& io = st.io;
  std::FILE* given = unit == 1    ? io.given_in
                     : unit == 2  ? io.given_rep
                     : unit == 3  ? io.given_thm
                     : unit == 20 ? io.given_lst
                                  : nullptr;
  if (given != nullptr) {  // a stream of the caller's, in memory
    Unit& u = unit == 1 ? io.in : unit == 2 ? io.rep : unit == 3 ? io.thm : io.lst;
    close_unit(u);
    u.fp = given;
    u.name = unit == 20 && name.empty() ? io.lst_name : name;
    u.owned = false;
    return;
  }
  switch (unit) {
    case 1: return open_input(st, io.in, 1, name);
    case 3: return open_input(st, io.thm, 3, name);
    case 2:
      if (!io.dialog && name == "-" && io.std_out != nullptr) {  // the report on standard output
        close_unit(io.rep);
        io.rep.fp = io.std_out;
        io.rep.name = "(standard output)";
        io.rep.owned = false;
        return;
      }
      return open_output(st, io.rep, 2, name);
    case 20: {
      // The name given on the command line (-l), or asked for now.
      std::string file = name;
      if (file.empty() && !io.lst_name.empty()) {
        file = io.lst_name;
        if (const char* clash = listing_clash(st, file)) {
          const std::string& other = std::strcmp(clash, "INPUT FILE") == 0  ? io.in.name
                                     : std::strcmp(clash, "DATA FILE") == 0 ? io.thm.name
                                     : std::strcmp(clash, "REPORT FILE") == 0 ? io.rep.name
                                                                              : file;
          fail(st, "THE LISTING FILE " + file + " IS THE " + clash +
                       (other == file ? std::string() : " " + other) +
                       ";\nWRITING THE LISTING WOULD DESTROY IT.  GIVE ANOTHER NAME.");
        }
      }
      if (file.empty()) file = ask_listing_name(st);
      return open_output(st, io.lst, 20, file);
    }
    default:
      std::fprintf(stderr, "GELVARN: OPEN_UNIT OF UNIT %d, WHICH THE PROGRAM DOES NOT HAVE\n",
                   unit);
      std::abort();
  }
}

void rewind_unit(State& st, int unit) {
  Unit* u = unit == 1 ? &st.io.in : unit == 3 ? &st.io.thm : nullptr;
  if (u == nullptr) {
    std::fprintf(stderr, "GELVARN: REWIND OF UNIT %d, WHICH IS NOT AN INPUT UNIT\n", unit);
    std::abort();
  }
  if (u->fp == nullptr) return;
  std::rewind(u->fp);
  u->line = 0;
  u->at_start = true;
  u->blank_ahead = 0;
  u->have_ahead = false;
}

bool same_file(const std::string& a, const std::string& b) {
  if (a.empty() || b.empty()) return false;
  struct stat sa, sb;
  if (::stat(a.c_str(), &sa) != 0 || ::stat(b.c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

}  // namespace gelvarn
