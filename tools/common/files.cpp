// The files of the companion programs; see files.h.
#include "tools/common/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>
#include <unordered_map>

#include "data/ROUTINES.h"

namespace gvt {

namespace {

// The file of a path by device and inode, links followed; "-" is the
// standard output, when it is a regular file.  False when there is none.
bool id_of_path(const std::string& path, struct stat* sb) {
  // Looking at descriptor 1 itself finds the file behind a shell redirection. A terminal or a pipe
  // gives false, as it has no earlier contents to lose.
  if (path == "-") return ::fstat(1, sb) == 0 && S_ISREG(sb->st_mode);
  return ::stat(path.c_str(), sb) == 0;
}

}  // namespace

// Fills each closed descriptor from 0 to 2 with /dev/null. Otherwise the next file opened would
// get that number, and text meant for the standard output or error would land in it, so this has
// to run before other files are opened. The fill is read-only, so a write to a closed standard
// output still fails instead of vanishing.
void keep_std_fds() {
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int n = ::open("/dev/null", O_RDONLY);
    // open gives the lowest free number, which is normally fd itself as the loop goes upwards;
    // only another number needs moving.
    if (n >= 0 && n != fd) {
      ::dup2(n, fd);
      ::close(n);
    }
  }
}

int error_line(const char* program, std::string what, int status) {
  for (char& c : what)
    if (c == '\n') c = ' ';
  std::cerr << program << ": " << what << "\n";
  return status;
}

std::string reason(int err) {
  if (err == EISDIR) return "is a directory";
  // An err of 0 is reported as an I/O error, since strerror(0) would describe a success.
  return std::strerror(err ? err : EIO);
}

std::string clash(const std::string& output, const std::vector<Input>& inputs) {
  struct stat so;
  // An output that does not exist yet cannot be one of the inputs.
  if (!id_of_path(output, &so)) return "";
  for (const Input& in : inputs) {
    struct stat si;
    if (::stat(in.path.c_str(), &si) != 0) continue;
    // Device and inode are compared rather than names, so a hard link, a symbolic link or another
    // spelling of the path is caught too.
    if (si.st_dev == so.st_dev && si.st_ino == so.st_ino)
      return (output == "-" ? std::string("the standard output") : output) + ": is the " +
             in.role + " " + in.path + " (one file); writing it would destroy it";
  }
  return "";
}

std::string is_directory(const std::string& output) {
  struct stat sb;
  if (output != "-" && ::stat(output.c_str(), &sb) == 0 && S_ISDIR(sb.st_mode))
    return output + ": is a directory; the output cannot be written there";
  return "";
}

std::string shown_name(const std::string& name) {
  std::string s;
  for (const char ch : name) {
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and get
    // escaped as control characters.
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c >= 0x20 && c != 0x7f) {
      s += ch;
      continue;
    }
    switch (c) {
      case '\n': s += "\\n"; break;
      case '\t': s += "\\t"; break;
      case '\r': s += "\\r"; break;
      case 0x1b: s += "\\e"; break;
      default: {
        static const char kHex[] = "0123456789abcdef";
        // Two hex digits, high half first: byte 0x01 gives 0 and 1, so \x01.
        s += "\\x";
        s += kHex[c >> 4];
        s += kHex[c & 15];
      }
    }
  }
  return s;
}

std::string bad_name(const std::string& name, const std::string& role) {
  for (const char ch : name) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7f)
      return std::string(1, '"').append(shown_name(name)) + "\": the name of the " + role +
             " holds a control character (" + shown_name(std::string(1, ch)) +
             "); give the file a name without one";
  }
  return "";
}

// The empty string stands for a regular file; open_in relies on that to tell whether to refuse.
std::string kind_of(unsigned mode) {
  if (S_ISREG(mode)) return "";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "not a regular file";
}

bool is_descriptor_name(const std::string& name) {
  if (name == "/dev/stdin") return true;
  for (const char* dir : {"/dev/fd/", "/proc/self/fd/"}) {
    const std::size_t n = std::strlen(dir);
    // The name must go on after the prefix, and with digits only: "/dev/fd/3" passes, "/dev/fd/"
    // and "/dev/fd/3x" do not.
    if (name.size() > n && name.compare(0, n, dir) == 0 &&
        name.find_first_not_of("0123456789", n) == std::string::npos)
      return true;
  }
  return false;
}

std::FILE* open_in(const std::string& path, std::string* why, const char* what) {
  if (std::string b = bad_name(path, what); !b.empty()) {
    *why = b;
    return nullptr;
  }
  // A descriptor name is how a shell hands over a pipe, so it may be of another kind than a
  // regular file and is opened to block as usual.
  const bool stream = is_descriptor_name(path);
  // O_NONBLOCK: a FIFO without a writer is found and refused, not waited on.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | (stream ? 0 : O_NONBLOCK));
  if (fd < 0) {
    *why = path + ": cannot read it: " + reason(errno);
    return nullptr;
  }
  struct stat sb;
  // Here and below, the reason is put into words before close, which may change errno.
  if (::fstat(fd, &sb) != 0) {
    *why = path + ": cannot read it: " + reason(errno);
    ::close(fd);
    return nullptr;
  }
  const std::string kind = kind_of(sb.st_mode);
  // Directories are tested apart, because a descriptor name skips the test of the kind but still
  // cannot be a directory.
  if (S_ISDIR(sb.st_mode) || (!stream && !kind.empty())) {
    ::close(fd);
    *why = path + ": is " + kind + ", not a " + what;
    return nullptr;
  }
  // O_NONBLOCK served only the open and the look at the kind; the reads that follow are ordinary
  // ones.
  if (!stream) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  std::FILE* f = ::fdopen(fd, "rb");
  if (f == nullptr) {
    *why = path + ": cannot read it: " + reason(errno);
    ::close(fd);
  }
  return f;
}

// Replaces text with the whole file. After a read error text keeps the part read so far, so
// callers must go by the result.
bool read_file(const std::string& path, std::string* text, std::string* why,
               const char* what) {
  text->clear();
  std::FILE* f = open_in(path, why, what);
  if (f == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  const bool bad = std::ferror(f) != 0;
  // Saved before fclose, which may overwrite it.
  const int err = errno;
  std::fclose(f);
  if (bad) {
    *why = path + ": cannot read it: " + reason(err);
    return false;
  }
  return true;
}

// The first failure sticks: later calls do nothing and err keeps the first cause. Callers can thus
// write without checking and learn the outcome from close_out or finish.
void OutFile::put(const char* s, std::size_t n) {
  if (failed || n == 0) return;
  errno = 0;
  if (std::fwrite(s, 1, n, fp) != n) {
    failed = true;
    err = errno ? errno : EIO;
  }
}

void OutFile::put(const std::string& s) { put(s.data(), s.size()); }

bool open_out(OutFile& f, const std::string& path, std::string* why) {
  f = OutFile{};
  f.path = path;
  f.fp = std::fopen(path.c_str(), "wb");
  if (f.fp == nullptr) {
    *why = path + ": cannot write it: " + reason(errno);
    return false;
  }
  return true;
}

// Buffered bytes may reach the disk only at the flush or the close, so a full disk can first show
// up here and both results count. An earlier failure of put is reported in preference. The stream
// is gone afterwards, whatever the result.
bool close_out(OutFile& f, std::string* why) {
  if (f.fp == nullptr) return !f.failed;
  errno = 0;
  if (std::fflush(f.fp) != 0 && !f.failed) {
    f.failed = true;
    f.err = errno ? errno : EIO;
  }
  errno = 0;
  if (std::fclose(f.fp) != 0 && !f.failed) {
    f.failed = true;
    f.err = errno ? errno : EIO;
  }
  f.fp = nullptr;
  if (f.failed) *why = f.path + ": cannot write it: " + reason(f.err);
  return !f.failed;
}

// A failed put is not tested here, because commit reports it through finish.
bool write_file(const std::string& path, const std::string& text, std::string* why) {
  Staged s;
  if (!stage(s, path, why)) return false;
  s.f.put(text);
  return commit(s, why);
}

// Opens the place where an output is written until commit or discard ends it. A regular or new
// file is written under a hidden name beside its target, so the old contents stay whole until the
// rename. The standard output, devices and FIFOs are written directly; their temp stays empty,
// which tells rename_into_place that nothing is left to move.
bool stage(Staged& s, const std::string& path, std::string* why) {
  s = Staged{};
  s.path = path;
  if (path == "-") {
    s.f.fp = stdout;
    s.f.path = "the standard output";
    return true;
  }
  s.f.path = path;
  std::string target = path;
  struct stat sb;
  // A link is followed to its file, since a rename onto the link's own name would replace the link
  // and leave that file as it was.
  const bool link = ::lstat(path.c_str(), &sb) == 0 && S_ISLNK(sb.st_mode);
  if (link) {
    std::error_code ec;
    const std::filesystem::path t = std::filesystem::weakly_canonical(path, ec);
    if (!ec) target = t.string();
  }
  const bool exists = ::stat(target.c_str(), &sb) == 0;
  if (exists && !S_ISREG(sb.st_mode)) {
    // A device or a FIFO: written in place.
    if (S_ISDIR(sb.st_mode)) {
      *why = path + ": is a directory; the output cannot be written there";
      return false;
    }
    if (S_ISFIFO(sb.st_mode)) {
      // Opened without blocking: a FIFO that nothing reads is named, not waited on.
      const int fd = ::open(target.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (fd < 0) {
        *why = path + (errno == ENXIO ? ": is a FIFO that nothing reads; nothing is written"
                                      : ": cannot write it: " + reason(errno));
        return false;
      }
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
      s.f.fp = ::fdopen(fd, "wb");
      if (s.f.fp == nullptr) {
        *why = path + ": cannot write it: " + reason(errno);
        ::close(fd);
        return false;
      }
      return true;
    }
    return open_out(s.f, path, why);
  }
  const std::filesystem::path p(target);
  // A name the directory cannot hold is found now, not at the rename, when
  // another output may be in place already.
  const std::string dir = p.parent_path().empty() ? "." : p.parent_path().string();
  // pathconf gives -1 when there is no limit or the call fails; 255 is used then.
  const long name_max = ::pathconf(dir.c_str(), _PC_NAME_MAX);
  if (p.filename().string().size() > static_cast<std::size_t>(name_max > 0 ? name_max : 255)) {
    *why = path + ": cannot write it: " + reason(ENAMETOOLONG);
    return false;
  }
  // Its name cut to 200 bytes, so that a name near the 255 a directory
  // entry may have still leaves room for the dot and the suffix.
  std::string hidden(1, '.');
  // "out.txt" becomes ".out.txt.XXXXXX", at most 1 + 200 + 7 = 208 bytes. It lies in the target's
  // own directory because rename cannot cross file systems.
  hidden.append(p.filename().string().substr(0, 200)).append(".XXXXXX");
  std::string t = (p.parent_path() / hidden).string();
  const int fd = ::mkstemp(t.data());
  if (fd < 0) {
    *why = path + ": cannot write it: " + reason(errno);
    return false;
  }
  // The permissions of the file it replaces, else those a file created by
  // name would get (mkstemp gives 0600).
  mode_t mode = sb.st_mode & 07777;
  if (!exists) {
    // The mask can be read only by setting it, so it is set to 0 and put back at once. A mask of
    // 022 gives 0666 & ~022 = 0644.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  ::fchmod(fd, mode);
  s.temp = t;
  // From here s.path is the file to replace, links resolved, while s.f.path keeps the name the
  // user gave for messages.
  s.path = target;
  s.f.fp = ::fdopen(fd, "wb");
  if (s.f.fp == nullptr) {
    *why = path + ": cannot write it: " + reason(errno);
    ::close(fd);
    ::unlink(t.c_str());
    // Cleared so that a later discard does not remove the name a second time.
    s.temp.clear();
    return false;
  }
  return true;
}

// Holds back what is meant for the standard output in a temporary file until commit copies it out,
// so that a run that fails earlier prints no partial result. An empty TMPDIR counts as unset.
bool stage_for_stdout(Staged& s, std::string* why) {
  s = Staged{};
  s.path.assign(1, '-');
  s.to_stdout = true;
  const char* dir = std::getenv("TMPDIR");
  std::string t = std::string(dir != nullptr && *dir != '\0' ? dir : "/tmp") + "/.gelvarn-stdout.XXXXXX";
  const int fd = ::mkstemp(t.data());
  if (fd < 0) {
    *why = t + ": cannot write the standard output there first: " + reason(errno);
    return false;
  }
  s.f.fp = ::fdopen(fd, "wb");
  if (s.f.fp == nullptr) {
    *why = t + ": cannot write it: " + reason(errno);
    ::close(fd);
    ::unlink(t.c_str());
    return false;
  }
  s.temp = t;
  s.f.path = "the standard output";
  return true;
}

// Ends the writing but does not yet put the file in place. The standard output is flushed, not
// closed, since the process may still use it.
bool finish(Staged& s, std::string* why) {
  if (s.f.fp != stdout) return close_out(s.f, why);
  errno = 0;
  // ferror also catches a failed write from before, which a flush with nothing left to send would
  // not report.
  if ((std::fflush(stdout) != 0 || std::ferror(stdout)) && !s.f.failed) {
    s.f.failed = true;
    s.f.err = errno ? errno : EIO;
  }
  s.f.fp = nullptr;
  if (s.f.failed) *why = "the standard output: cannot write it: " + reason(s.f.err);
  return !s.f.failed;
}

namespace {

// The hidden file of a standard output staged by stage_for_stdout, copied
// out and removed.
bool copy_to_stdout(Staged& s, std::string* why) {
  std::FILE* f = std::fopen(s.temp.c_str(), "rb");
  if (f == nullptr) {
    *why = s.temp + ": cannot read it back: " + reason(errno);
    return false;
  }
  errno = 0;
  const bool ok = copy_stream(f, stdout) && std::fflush(stdout) == 0 && !std::ferror(stdout);
  // Taken before fclose can change it.
  const int err = errno ? errno : EIO;
  std::fclose(f);
  // The hidden file is left in s.temp on failure; commit and commit_all then remove it through
  // discard.
  if (!ok) {
    *why = "the standard output: cannot write it: " + reason(err);
    return false;
  }
  ::unlink(s.temp.c_str());
  s.temp.clear();
  return true;
}

// To be called after finish, when the bytes have left the buffer. An empty temp means the output
// was written directly.
bool rename_into_place(Staged& s, std::string* why) {
  if (s.temp.empty()) return true;
  if (s.to_stdout) return copy_to_stdout(s, why);
  if (std::rename(s.temp.c_str(), s.path.c_str()) != 0) {
    *why = s.f.path + ": cannot write it: " + reason(errno);
    return false;
  }
  // The hidden name no longer exists, and with temp empty a later discard leaves the finished file
  // alone.
  s.temp.clear();
  return true;
}

}  // namespace

bool commit(Staged& s, std::string* why) {
  // The order matters: a failed write must be known before the rename, or a cut-off file would
  // replace a good one.
  if (!finish(s, why) || !rename_into_place(s, why)) {
    discard(s);
    return false;
  }
  return true;
}

// May be called again, or after a commit, without effect, because the stream and the hidden name
// are both cleared. What was written directly to a device or the standard output cannot be taken
// back.
void discard(Staged& s) {
  if (s.f.fp != nullptr && s.f.fp != stdout) std::fclose(s.f.fp);
  s.f.fp = nullptr;
  if (!s.temp.empty()) ::unlink(s.temp.c_str());
  s.temp.clear();
}

void discard(std::vector<Staged>& outs) {
  for (Staged& s : outs) discard(s);
}

// Works in two passes: all outputs are finished before the first is put in place. If the third of
// three runs out of disk space, no rename has happened and the old files remain. A rename that
// fails in the second pass does not undo the ones before it; discard removes only the hidden files
// still left.
bool commit_all(std::vector<Staged>& outs, std::string* why) {
  bool ok = true;
  for (Staged& s : outs) {
    std::string w;
    // The loop goes on after a failure so that every stream is ended, but only the first reason is
    // kept.
    if (!finish(s, &w) && ok) {
      ok = false;
      *why = w;
    }
  }
  for (Staged& s : outs)
    if (ok && !rename_into_place(s, why)) ok = false;
  if (!ok) discard(outs);
  return ok;
}

namespace {

std::string absolute_name(const std::string& path) {
  // weakly_canonical also takes a path whose last parts do not exist, as with an output still to
  // be created.
  std::error_code ec;
  const std::filesystem::path p = std::filesystem::weakly_canonical(path, ec);
  return ec ? path : p.string();
}

std::string named(const Input& f) {
  return f.path == "-" ? std::string("the standard output") : f.path;
}

}  // namespace

// Gives the first problem found as a message, or an empty string. Names are checked for control
// characters before the later tests put them into messages as they are.
std::string check_files(const std::vector<Input>& inputs, const std::vector<Input>& outputs) {
  for (const std::vector<Input>* list : {&inputs, &outputs})
    for (const Input& f : *list)
      if (f.path.empty()) return "the name of the " + f.role + " is empty";
  for (const std::vector<Input>* list : {&inputs, &outputs})
    for (const Input& f : *list)
      if (std::string b = bad_name(f.path, f.role); !b.empty()) return b;
  for (const Input& o : outputs) {
    if (std::string d = is_directory(o.path); !d.empty()) return d;
    if (std::string c = clash(o.path, inputs); !c.empty()) return c;
  }
  // Two outputs: one file when they are one by device and inode, or, not
  // there yet, by their absolute names.  One key each, so that a thousand
  // decks take a thousand looks, not a million.
  std::unordered_map<std::string, std::size_t> seen;
  for (std::size_t k = 0; k < outputs.size(); ++k) {
    const Input& y = outputs[k];
    struct stat sb;
    std::string key;
    // Device 5 and inode 77 give "i5:77", and a missing /tmp/out.txt gives "n/tmp/out.txt". The
    // first letter keeps the two sorts of key apart, and the colon keeps 1 and 23 from looking
    // like 12 and 3.
    if (id_of_path(y.path, &sb))
      key = std::string(1, 'i').append(std::to_string(sb.st_dev)).append(":").append(
          std::to_string(sb.st_ino));
    else if (y.path != "-")
      key = std::string(1, 'n').append(absolute_name(y.path));
    else
      continue;  // the standard output, not a regular file
    const auto [at, fresh] = seen.emplace(key, k);
    // emplace leaves an existing entry alone, so at->second is the index of the earlier output
    // with this key.
    if (!fresh) {
      const Input& x = outputs[at->second];
      const std::string other = x.path == "-" ? "the standard output, where the " + x.role + " goes,"
                                              : "the " + x.role + " " + x.path;
      return named(y) + ": is " + other + " too (one file); the " + y.role +
             " needs a file of its own";
    }
  }
  return "";
}

// Does not flush the target, so the caller must do that before it counts the copy as written. On
// false, errno is meant for the caller's message.
bool copy_stream(std::FILE* from, std::FILE* to) {
  char buf[1 << 16];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, from)) > 0)
    if (std::fwrite(buf, 1, n, to) != n) return false;
  if (std::ferror(from)) {
    if (errno == 0) errno = EIO;
    return false;
  }
  return true;
}

bool write_stdout(const std::string& text, std::string* why) {
  errno = 0;
  // The flush is part of the test, as fwrite alone may only have filled the buffer.
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!ok) *why = "the standard output: cannot write it: " + reason(errno);
  return ok;
}

std::string find_data_file() {
  // The program's own search, so that a tool reads the file a run here reads.
  const char* env = std::getenv("GELVARN_THM");
  std::string path, why;
  // When the search fails the result is empty and its reason in why is dropped.
  return gelvarn::thm_search(gelvarn::ThmPlaces{"", env != nullptr ? env : "", ""}, path, why) ? path : "";
}

// With search the name goes through thm_search first; without it the name is used as a path. Both
// found and sha256 are set only when the hash succeeded.
DataFile hash_data_file(const std::string& name, bool search) {
  DataFile d;
  std::string path = name;
  if (search && !gelvarn::thm_search(gelvarn::ThmPlaces{name, "", ""}, path, d.why)) return d;
  struct stat sb;
  // The kind is checked before hashing, because reading a FIFO could wait without end.
  if (::stat(path.c_str(), &sb) != 0) {
    d.why = path + ": " + reason(errno);
  } else if (!S_ISREG(sb.st_mode)) {
    d.why = path + ": it is not a regular file";
  } else if (std::string hex; !gelvarn::sha256_file(path, hex)) {
    d.why = path + ": " + reason(errno);
  } else {
    d.found = path;
    d.sha256 = hex;
  }
  return d;
}

}  // namespace gvt
