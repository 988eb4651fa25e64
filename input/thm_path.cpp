// thm_path: which thermodynamic data file the run reads.  The path is
// settled once per run, on the first call, and every later call returns it,
// so that the file opened is the file that was looked at (a report written
// meanwhile under the same name is never taken for it).  The places, in
// order:
//   1. the file named with --data (st.io.thm_path), taken as given; a bare
//      name (no '/') that is not in the current directory is then looked
//      for among the shipped data files, in the share directory beside the
//      program and in the source tree (places 4 and 5), so that
//      --data GELVARN-MINE.THM works from any directory;
//   2. the file named by the environment variable GELVARN_THM;
//   3. GELVARN.THM in the current directory;
//   4. the copy installed beside the program, ../share/gelvarn/GELVARN.THM
//      from the directory of the executable, so that a moved install works;
//   5. the copy in the source tree, for a program run from its build tree.
// From place 2 on, an entry that exists is the data file: when it cannot be
// read as a file (a dangling or looping symbolic link, a FIFO, a directory,
// no permission) the run stops with a message naming it and the reason; it
// is never passed over for the next place.  When no place holds a file,
// the message lists every place and why it failed.  The report's heading
// names the file by the name it was given (st.io.thm_given), not by the
// place it was found.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "data/ROUTINES.h"
#include "format/format.h"

namespace gelvarn {

using gelvarn::fail;

#ifndef GELVARN_THM_SOURCE
#define GELVARN_THM_SOURCE ""
#endif
#ifndef GELVARN_BUILD_DIR
#define GELVARN_BUILD_DIR ""
#endif

namespace fs = std::filesystem;

namespace {

enum class Entry { NONE, FILE, BAD };

// What stands at path p: nothing, a readable file, or an entry that cannot
// be read as a file (why says what it is).
Entry look(const std::string& p, std::string& why) {
  struct stat lsb, sb;
  if (::lstat(p.c_str(), &lsb) != 0) {
    why = std::strerror(errno);
    return errno == ENOENT || errno == ENOTDIR ? Entry::NONE : Entry::BAD;
  }
  if (::stat(p.c_str(), &sb) != 0) {
    const int err = errno;
    if (S_ISLNK(lsb.st_mode) && err == ENOENT) {
      std::error_code ec;
      why = "it is a symbolic link to " + fs::read_symlink(p, ec).string() + ", which does not exist";
    } else if (err == ELOOP) {
      why = "it is a symbolic link that loops";
    } else {
      why = std::strerror(err);
    }
    return Entry::BAD;
  }
  if (S_ISDIR(sb.st_mode)) {
    why = "it is a directory, not a file";
    return Entry::BAD;
  }
  if (S_ISFIFO(sb.st_mode)) {
    why = "it is a FIFO (named pipe), not a file";
    return Entry::BAD;
  }
  if (!S_ISREG(sb.st_mode)) {
    why = "it is not a regular file";
    return Entry::BAD;
  }
  if (::access(p.c_str(), R_OK) != 0) {
    why = std::strerror(errno);
    return Entry::BAD;
  }
  return Entry::FILE;
}

std::string absolute(const std::string& p) {
  std::error_code ec;
  const fs::path a = fs::absolute(p, ec);
  return ec ? p : a.lexically_normal().string();
}

// The directory of the running program ("" when it cannot be told).
fs::path exe_dir(const ThmPlaces& w) {
  std::error_code ec;
  fs::path exe = w.exe.empty() ? fs::read_symlink("/proc/self/exe", ec) : fs::path(w.exe);
  if (ec || exe.empty()) return {};
  return fs::absolute(exe, ec).lexically_normal().parent_path();
}

// True when dir lies inside the build tree the program was compiled in.
bool in_build_tree(const fs::path& dir) {
  const std::string build = GELVARN_BUILD_DIR;
  if (build.empty() || dir.empty()) return false;
  std::error_code ec;
  const fs::path b = fs::weakly_canonical(build, ec);
  if (ec) return false;
  const fs::path d = fs::weakly_canonical(dir, ec);
  if (ec) return false;
  auto bi = b.begin(), di = d.begin();
  for (; bi != b.end(); ++bi, ++di)
    if (di == d.end() || *bi != *di) return false;
  return true;
}

// The source tree's copy of a shipped data file ("" when the program was not
// built with one).
std::string source_copy(const std::string& name) {
  const std::string src = GELVARN_THM_SOURCE;
  if (src.empty()) return {};
  return (fs::path(src).parent_path() / name).lexically_normal().string();
}

// The shipped data file `name` where the program is installed, then in the
// source tree when the program runs from its build tree.  1: found, in path;
// -1: there but not readable, why says so; 0: in neither place, each place
// and its reason added to list.  `what` names the file in the lines of the
// places not looked at ("copy" for the default, "data files" for --data).
int shipped_search(const ThmPlaces& w, const std::string& name, const std::string& what,
                   std::string& path, std::string& why, std::string& list) {
  std::string reason;
  const fs::path dir = exe_dir(w);
  if (dir.empty()) {
    list += "   the " + what + " installed beside the program: the program's own path is unknown\n";
  } else {
    // Each place the data file is looked for has its own message, so the installed copy and the
    // source tree's are tried one after the other in the same steps.
    const std::string inst = (dir / ".." / "share" / "gelvarn" / name).lexically_normal();
    switch (look(inst, reason)) {
      case Entry::FILE: path = inst; return 1;
      case Entry::BAD:
        why = "THE INSTALLED DATA FILE " + inst + " CANNOT BE READ: " + reason + ".";
        return -1;
      case Entry::NONE: list += "   " + inst + " (installed beside the program): " + reason + "\n"; break;
    }
  }
  const std::string src = source_copy(name);
  if (src.empty() || !in_build_tree(dir)) {
    list += "   the source tree's " + what + ": not looked at, the program does not run from its build tree\n";
    return 0;
  }
  switch (look(src, reason)) {
    case Entry::FILE: path = src; return 1;
    case Entry::BAD:
      why = "THE SOURCE TREE'S DATA FILE " + src + " CANNOT BE READ: " + reason + ".";
      return -1;
    case Entry::NONE: list += "   " + src + " (the source tree): " + reason + "\n"; break;
  }
  return 0;
}

// --data NAME: as given; a bare name not in the current directory among the
// shipped data files.  An entry that exists where it is looked for is the
// data file, as for the default search.
bool named_search(const ThmPlaces& w, std::string& path, std::string& why) {
  const std::string& name = w.given;
  std::string reason;
  if (name.find('/') != std::string::npos || look(name, reason) != Entry::NONE) {
    path = name;  // a path, or an entry here: opened as given, the open says why it cannot be
    return true;
  }
  std::string list = "   " + absolute(name) + " (the current directory): " + reason + "\n";
  const int found = shipped_search(w, name, "data files", path, why, list);
  if (found != 0) return found > 0;
  why = "THE DATA FILE " + name + " NAMED WITH --data WAS NOT FOUND.  THE PLACES LOOKED AT, IN ORDER:\n" +
        list + "NAME IT BY ITS PATH, OR BY THE NAME OF A SHIPPED DATA FILE (GELVARN.THM, GELVARN-MINE.THM).";
  return false;
}

}  // namespace

bool thm_search(const ThmPlaces& w, std::string& path, std::string& why) {
  path.clear();
  why.clear();
  if (!w.given.empty()) return named_search(w, path, why);
  std::string reason;
  if (!w.env.empty()) {
    if (look(w.env, reason) == Entry::FILE) {
      path = w.env;
      return true;
    }
    why = "THE DATA FILE " + w.env + " NAMED BY GELVARN_THM CANNOT BE READ: " + reason + ".";
    return false;
  }
  std::string list = "   --data FILE: not given\n   GELVARN_THM: not set\n";

  switch (look("GELVARN.THM", reason)) {
    case Entry::FILE: path = "GELVARN.THM"; return true;
    case Entry::BAD:
      why = "THE DATA FILE GELVARN.THM IN THE CURRENT DIRECTORY CANNOT BE READ: " + reason +
            ".\nREMOVE OR RENAME IT, OR NAME THE DATA FILE WITH --data FILE OR GELVARN_THM.";
      return false;
    case Entry::NONE: list += "   " + absolute("GELVARN.THM") + ": " + reason + "\n"; break;
  }

  const int found = shipped_search(w, "GELVARN.THM", "copy", path, why, list);
  if (found != 0) return found > 0;
  why = "NO DATA FILE GELVARN.THM WAS FOUND.  THE PLACES LOOKED AT, IN ORDER:\n" + list +
        "NAME ONE WITH --data FILE OR THE ENVIRONMENT VARIABLE GELVARN_THM.";
  return false;
}

bool thm_search(State& st, std::string& path, std::string& why) {
  return thm_search(ThmPlaces{st.io.thm_path, st.io.thm_env, st.io.exe}, path, why);
}

std::string thm_given(const State& st) {
  if (!st.io.thm_path.empty()) return st.io.thm_path;
  if (!st.io.thm_env.empty()) return st.io.thm_env;
  return "GELVARN.THM";
}

std::string thm_path(State& st) {
  if (!st.io.thm_name.empty()) return st.io.thm_name;
  std::string path, why;
  if (!thm_search(st, path, why)) fail(st, why);
  st.io.thm_name = path;
  st.io.thm_given = thm_given(st);
  return path;
}

}  // namespace gelvarn
