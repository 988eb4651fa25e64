// The files of the companion programs; see files.h.
#include "tools/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <memory>

#include "data/ROUTINES.h"

namespace gvt {

namespace {

// The path "-" is looked up as descriptor 1 and counts only when it is redirected to a regular
// file; a terminal or a pipe gives false, so clash has nothing to compare. For other paths stat
// follows links, so a link and its target yield the same device and inode.
bool id_of_path(const std::string& path, struct stat* sb) {
  if (path == "-") return ::fstat(1, sb) == 0 && S_ISREG(sb->st_mode);
  return ::stat(path.c_str(), sb) == 0;
}

}  // namespace

void keep_std_fds() {
  // The upward order matters: open returns the lowest free number, and the numbers below fd are
  // already in use, so n normally is fd itself and must stay open. The dup2 and close serve the
  // case where it is not.
  for (int fd = 0; fd <= 2; ++fd) {
    if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    const int n = ::open("/dev/null", O_RDONLY);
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
  // Error number 0 means no cause was recorded; it is told as an input/output error, because
  // strerror(0) would describe a success.
  return std::strerror(err ? err : EIO);
}

std::string clash(const std::string& output, const std::vector<Input>& inputs) {
  struct stat so;
  // An output that does not exist yet has no inode and cannot be one of the inputs.
  if (!id_of_path(output, &so)) return "";
  for (const Input& in : inputs) {
    struct stat si;
    // An input that stat cannot reach is passed over, since only existing files can be compared.
    if (::stat(in.path.c_str(), &si) != 0) continue;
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

std::FILE* open_in(const std::string& path, std::string* why) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) {
    *why = path + ": cannot read it: " + reason(errno);
    return nullptr;
  }
  struct stat sb;
  // On Linux fopen opens a directory for reading without complaint and only the first read fails,
  // so the type is checked here.
  if (::fstat(::fileno(f), &sb) == 0 && S_ISDIR(sb.st_mode)) {
    std::fclose(f);
    *why = path + ": is a directory, not a file";
    return nullptr;
  }
  return f;
}

bool read_file(const std::string& path, std::string* text, std::string* why) {
  text->clear();
  std::FILE* f = open_in(path, why);
  if (f == nullptr) return false;
  char buf[65536];
  std::size_t n;
  while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) text->append(buf, n);
  const bool bad = std::ferror(f) != 0;
  // Saved before fclose, which may change errno.
  const int err = errno;
  std::fclose(f);
  if (bad) {
    *why = path + ": cannot read it: " + reason(err);
    return false;
  }
  return true;
}

void OutFile::put(const char* s, std::size_t n) {
  // After the first failure later pieces are dropped, so err keeps the original cause and a caller
  // may put many pieces and look only at what close_out returns.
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

bool close_out(OutFile& f, std::string* why) {
  if (f.fp == nullptr) return !f.failed;
  errno = 0;
  // Small writes may still sit in the buffer, so a full disk can show first here or in fclose.
  // Both are tried even after a failure, which releases the descriptor, but only the first error
  // is kept.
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

bool write_file(const std::string& path, const std::string& text, std::string* why) {
  OutFile f;
  if (!open_out(f, path, why)) return false;
  f.put(text);
  return close_out(f, why);
}

bool write_stdout(const std::string& text, std::string* why) {
  errno = 0;
  const bool ok = std::fwrite(text.data(), 1, text.size(), stdout) == text.size() &&
                  std::fflush(stdout) == 0 && !std::ferror(stdout);
  if (!ok) *why = "the standard output: cannot write it: " + reason(errno);
  return ok;
}

std::string find_data_file() {
  // The program's own search, so that a tool reads the file a run here reads.
  auto st = std::make_unique<State>();
  if (const char* env = std::getenv("GELVARN_THM"); env != nullptr) st->io.thm_env = env;
  std::string path, why;
  return gelvarn::thm_search(*st, path, why) ? path : "";
}

DataFile hash_data_file(const std::string& name, bool search) {
  DataFile d;
  std::string path = name;
  if (search) {
    auto st = std::make_unique<State>();
    st->io.thm_path = name;
    if (!gelvarn::thm_search(*st, path, d.why)) return d;
  }
  struct stat sb;
  if (::stat(path.c_str(), &sb) != 0) {
    d.why = path + ": " + reason(errno);
  } else if (!S_ISREG(sb.st_mode)) {
    d.why = path + ": it is not a regular file";
  } else if (std::string hex; !gelvarn::sha256_file(path, hex)) {
    d.why = path + ": " + reason(errno);
  } else {
    // found and sha256 are set together, after the hash succeeded, so a non-empty found comes with
    // its hash.
    d.found = path;
    d.sha256 = hex;
  }
  return d;
}

}  // namespace gvt
