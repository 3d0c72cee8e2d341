// A library preloaded into a program under test (LD_PRELOAD) that makes its
// file operations fail, as a failing disk, a full file system, another tool
// or a power cut would, at exactly the operation a test chooses.
//
// Environment (read once at load, then removed, with LD_PRELOAD, so that the
// program's children and the commands the shim runs are left alone):
//   FAULTS      the rules, one a line (FaultRules.h);
//   FAULTS_LOG  a file to which every operation on a path some rule watches
//               is appended, one line each: "<function> <path>[ <what the
//               shim did>]".
//
// Operations are matched by path: a descriptor's path is read from
// /proc/self/fd, an opened or renamed path is resolved like realpath(3).
// Intercepted: open, open64, openat, openat64, read, pread, pread64, write,
// pwrite, pwrite64, writev, fsync, fdatasync, rename, renameat, renameat2,
// ftruncate, ftruncate64, fstat, fstat64, flock.
//
// What it cannot show: a write torn inside one call (a failing disk may have
// written some sectors of it: "short" comes closest, at the call's middle),
// a write the kernel acknowledged but lost before it reached the medium, a
// crash of the whole machine (page cache lost; a SIGKILL keeps it), and
// operations made inside the C library itself (stdio's fwrite and fopen, an
// mmap's stores), which never pass through these symbols.
#include "tests/faults/FaultRules.h"

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <fcntl.h>
#include <mutex>
#include <spawn.h>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {

using faults::Kind;
using faults::Operation;
using faults::Verdict;

// The definition the program would have reached without the shim: the C
// library's, or a sanitizer's interceptor in front of it.
template <class Function> Function* Next(const char* name) {
    return reinterpret_cast<Function*>(dlsym(RTLD_NEXT, name));
}

struct Shim {
    std::mutex lock;
    faults::Rules rules;
    int logFd = -1;
};

// Made at load and kept for the life of the process.
Shim* gShim = nullptr;
// Set while the shim itself works, so its own calls pass straight through.
thread_local bool tBusy = false;

void LogLine(const std::string& line) {
    if (gShim->logFd < 0)
        return;
    static auto* realWrite = Next<decltype(::write)>("write");
    std::string text = line + "\n";
    (void)realWrite(gShim->logFd, text.data(), text.size());
}

std::string DescriptorPath(int fd) {
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char target[PATH_MAX];
    ssize_t length = ::readlink(link, target, sizeof target - 1);
    return length > 0 ? std::string(target, size_t(length)) : std::string();
}

// path as realpath(3) gives it, or, for a file not made yet, its folder's
// real path and its name.
std::string ResolvedPath(int dirfd, const char* path) {
    std::string full = path;
    if (full.empty() || full[0] != '/') {
        std::string base;
        if (dirfd == AT_FDCWD) {
            char cwd[PATH_MAX];
            base = ::getcwd(cwd, sizeof cwd) ? cwd : "";
        } else {
            base = DescriptorPath(dirfd);
        }
        full = base + "/" + full;
    }
    char resolved[PATH_MAX];
    if (::realpath(full.c_str(), resolved))
        return resolved;
    size_t slash = full.find_last_of('/');
    std::string folder = slash == 0 ? "/" : full.substr(0, slash);
    if (::realpath(folder.c_str(), resolved))
        return std::string(resolved) + (slash == 0 ? "" : "/") + full.substr(slash + 1);
    return full;
}

// Runs command through /bin/sh and waits for it; its exit status. What it
// prints goes to standard error: standard output is the program's own.
int RunCommand(const std::string& command) {
    std::string shell = "/bin/sh", flag = "-c", text = command;
    char* argv[] = {shell.data(), flag.data(), text.data(), nullptr};
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&files, 2, 1);
    pid_t child = 0;
    int error = posix_spawn(&child, argv[0], &files, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&files);
    if (error != 0)
        return -1;
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// Counts the operation when its path is watched, runs what the rules ask
// to run first, and answers how the operation is to end. pathOf gives the
// operation's path; it is asked only while the shim has rules.
template <class PathOf>
Verdict Consider(const char* function, Kind kind, bool forWriting, PathOf pathOf) {
    if (gShim == nullptr || tBusy || gShim->rules.Empty())
        return {};
    tBusy = true;
    const int savedErrno = errno; // the shim's own calls leave no trace
    std::lock_guard<std::mutex> guard(gShim->lock);
    Verdict verdict;
    Operation operation{kind, forWriting, pathOf()};
    if (gShim->rules.Watches(operation.path)) {
        verdict = gShim->rules.Decide(operation);
        std::string line = std::string(function) + " " + operation.path;
        for (const std::string& command : verdict.commands)
            line += " [ran \"" + command + "\": " + std::to_string(RunCommand(command)) + "]";
        if (verdict.kill)
            line += " [killed]";
        else if (verdict.error != 0)
            line += std::string(" [failed: ") + std::strerror(verdict.error) + "]";
        else if (verdict.shortTransfer)
            line += " [short]";
        else if (verdict.flip)
            line += " [flipped]";
        LogLine(line);
        if (verdict.kill)
            ::kill(::getpid(), SIGKILL);
    }
    errno = savedErrno;
    tBusy = false;
    return verdict;
}

int Fail(int error) {
    errno = error;
    return -1;
}

__attribute__((constructor)) void LoadRules() {
    const char* text = std::getenv("FAULTS");
    if (text == nullptr)
        return;
    auto* shim = new Shim;
    std::string problem;
    if (!shim->rules.Parse(text, &problem)) {
        std::fprintf(stderr, "fault shim: cannot read the rule \"%s\"\n", problem.c_str());
        std::_Exit(99);
    }
    if (const char* log = std::getenv("FAULTS_LOG")) {
        static auto* realOpen = Next<int(const char*, int, ...)>("open");
        shim->logFd = realOpen(log, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    }
    ::unsetenv("FAULTS");
    ::unsetenv("FAULTS_LOG");
    ::unsetenv("LD_PRELOAD");
    gShim = shim;
}

bool OpensForWriting(int flags) {
    return (flags & O_ACCMODE) != O_RDONLY;
}

// The mode argument of an open that may create a file.
mode_t ModeArgument(int flags, va_list arguments) {
    return (flags & (O_CREAT | O_TMPFILE)) ? mode_t(va_arg(arguments, int)) : 0;
}

template <class Open>
int OpenAt(const char* function, Open open, int dirfd, const char* path, int flags, mode_t mode) {
    Verdict verdict = Consider(function, Kind::open, OpensForWriting(flags),
                               [&] { return ResolvedPath(dirfd, path); });
    if (verdict.error != 0)
        return Fail(verdict.error);
    return open(path, flags, mode);
}

template <class Transfer>
ssize_t Read(const char* function, Transfer transfer, int fd, void* buffer, size_t count) {
    Verdict verdict = Consider(function, Kind::read, false, [&] { return DescriptorPath(fd); });
    if (verdict.error != 0)
        return Fail(verdict.error);
    if (verdict.shortTransfer && count > 1)
        count /= 2;
    ssize_t done = transfer(buffer, count);
    if (verdict.flip && done > 0)
        static_cast<unsigned char*>(buffer)[0] ^= 0xFF;
    return done;
}

template <class Transfer>
ssize_t Write(const char* function, Transfer transfer, int fd, size_t count) {
    Verdict verdict = Consider(function, Kind::write, false, [&] { return DescriptorPath(fd); });
    if (verdict.error != 0)
        return Fail(verdict.error);
    if (verdict.shortTransfer && count > 1)
        count /= 2;
    return transfer(count);
}

// An operation on fd that moves no data: failed as the rules say, or done.
template <class Function, class... Arguments>
int OnDescriptor(const char* function, Kind kind, Function* real, int fd, Arguments... arguments) {
    int error = Consider(function, kind, false, [&] { return DescriptorPath(fd); }).error;
    return error != 0 ? Fail(error) : real(fd, arguments...);
}

// A rename is matched by its new path when that is watched, else by its old.
template <class Move>
int Rename(const char* function, int fromDir, const char* from, int toDir, const char* to,
           Move rename) {
    Verdict verdict = Consider(function, Kind::rename, false, [&] {
        std::string target = ResolvedPath(toDir, to);
        return gShim->rules.Watches(target) ? target : ResolvedPath(fromDir, from);
    });
    return verdict.error != 0 ? Fail(verdict.error) : rename();
}

} // namespace

extern "C" {

int open(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static auto* real = Next<int(const char*, int, ...)>("open");
    return OpenAt("open", real, AT_FDCWD, path, flags, mode);
}

int open64(const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static auto* real = Next<int(const char*, int, ...)>("open64");
    return OpenAt("open64", real, AT_FDCWD, path, flags, mode);
}

int openat(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static auto* real = Next<int(int, const char*, int, ...)>("openat");
    return OpenAt(
        "openat", [&](const char* p, int f, mode_t m) { return real(dirfd, p, f, m); }, dirfd, path,
        flags, mode);
}

int openat64(int dirfd, const char* path, int flags, ...) {
    va_list arguments;
    va_start(arguments, flags);
    mode_t mode = ModeArgument(flags, arguments);
    va_end(arguments);
    static auto* real = Next<int(int, const char*, int, ...)>("openat64");
    return OpenAt(
        "openat64", [&](const char* p, int f, mode_t m) { return real(dirfd, p, f, m); }, dirfd,
        path, flags, mode);
}

ssize_t read(int fd, void* buffer, size_t count) {
    static auto* real = Next<decltype(::read)>("read");
    return Read(
        "read", [&](void* b, size_t n) { return real(fd, b, n); }, fd, buffer, count);
}

ssize_t pread(int fd, void* buffer, size_t count, off_t offset) {
    static auto* real = Next<decltype(::pread)>("pread");
    return Read(
        "pread", [&](void* b, size_t n) { return real(fd, b, n, offset); }, fd, buffer, count);
}

ssize_t pread64(int fd, void* buffer, size_t count, off64_t offset) {
    static auto* real = Next<decltype(::pread64)>("pread64");
    return Read(
        "pread64", [&](void* b, size_t n) { return real(fd, b, n, offset); }, fd, buffer, count);
}

ssize_t write(int fd, const void* buffer, size_t count) {
    static auto* real = Next<decltype(::write)>("write");
    return Write(
        "write", [&](size_t n) { return real(fd, buffer, n); }, fd, count);
}

ssize_t pwrite(int fd, const void* buffer, size_t count, off_t offset) {
    static auto* real = Next<decltype(::pwrite)>("pwrite");
    return Write(
        "pwrite", [&](size_t n) { return real(fd, buffer, n, offset); }, fd, count);
}

ssize_t pwrite64(int fd, const void* buffer, size_t count, off64_t offset) {
    static auto* real = Next<decltype(::pwrite64)>("pwrite64");
    return Write(
        "pwrite64", [&](size_t n) { return real(fd, buffer, n, offset); }, fd, count);
}

ssize_t writev(int fd, const struct iovec* vector, int count) {
    static auto* real = Next<decltype(::writev)>("writev");
    size_t total = 0;
    for (int i = 0; i < count; ++i)
        total += vector[i].iov_len;
    return Write(
        "writev",
        [&](size_t n) {
            if (n == total)
                return real(fd, vector, count);
            // A short write: the first n bytes of the vector.
            std::vector<iovec> part;
            for (int i = 0; i < count && n > 0; ++i) {
                part.push_back({vector[i].iov_base, std::min(n, vector[i].iov_len)});
                n -= part.back().iov_len;
            }
            return real(fd, part.data(), int(part.size()));
        },
        fd, total);
}

int fsync(int fd) {
    static auto* real = Next<decltype(::fsync)>("fsync");
    return OnDescriptor("fsync", Kind::fsync, real, fd);
}

int fdatasync(int fd) {
    static auto* real = Next<decltype(::fdatasync)>("fdatasync");
    return OnDescriptor("fdatasync", Kind::fsync, real, fd);
}

int ftruncate(int fd, off_t length) noexcept {
    static auto* real = Next<decltype(::ftruncate)>("ftruncate");
    return OnDescriptor("ftruncate", Kind::ftruncate, real, fd, length);
}

int ftruncate64(int fd, off64_t length) noexcept {
    static auto* real = Next<decltype(::ftruncate64)>("ftruncate64");
    return OnDescriptor("ftruncate64", Kind::ftruncate, real, fd, length);
}

int fstat(int fd, struct stat* info) noexcept {
    static auto* real = Next<decltype(::fstat)>("fstat");
    return OnDescriptor("fstat", Kind::fstat, real, fd, info);
}

int fstat64(int fd, struct stat64* info) noexcept {
    static auto* real = Next<decltype(::fstat64)>("fstat64");
    return OnDescriptor("fstat64", Kind::fstat, real, fd, info);
}

int flock(int fd, int operation) noexcept {
    static auto* real = Next<decltype(::flock)>("flock");
    return OnDescriptor("flock", Kind::flock, real, fd, operation);
}

int renameat2(int fromDir, const char* from, int toDir, const char* to, unsigned flags) noexcept {
    static auto* real = Next<decltype(::renameat2)>("renameat2");
    return Rename("renameat2", fromDir, from, toDir, to,
                  [&] { return real(fromDir, from, toDir, to, flags); });
}

int renameat(int fromDir, const char* from, int toDir, const char* to) noexcept {
    static auto* real = Next<decltype(::renameat)>("renameat");
    return Rename("renameat", fromDir, from, toDir, to,
                  [&] { return real(fromDir, from, toDir, to); });
}

int rename(const char* from, const char* to) noexcept {
    static auto* real = Next<decltype(::rename)>("rename");
    return Rename("rename", AT_FDCWD, from, AT_FDCWD, to, [&] { return real(from, to); });
}

} // extern "C"
