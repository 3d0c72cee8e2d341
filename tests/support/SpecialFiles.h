// Files that a reader must refuse at once instead of waiting on them or
// reading them forever: a FIFO that nobody writes and a symbolic link to
// /dev/zero, put where the program expects a regular file.
//
// A FIFO comes with a guard: should a regression open it blocking, the guard
// opens its other end after a few seconds, so the blocked open comes back
// and the test fails on its clock (a reader must answer within
// kPromptAnswer) instead of hanging the test program.
#pragma once

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

enum class SpecialFile { fifo, zeroLink };

inline const std::vector<SpecialFile>& SpecialFiles() {
    static const std::vector<SpecialFile> all = {SpecialFile::fifo, SpecialFile::zeroLink};
    return all;
}

inline const char* NameOf(SpecialFile kind) {
    return kind == SpecialFile::fifo ? "a FIFO" : "a link to /dev/zero";
}

// Refusing a special file takes a few system calls; far less than this.
constexpr std::chrono::seconds kPromptAnswer{2};

// A special file of the given kind at path (its folders are made, a file
// there is replaced), there until the object goes. A FIFO is guarded unless
// the reader that may wait on it is another process that the test kills
// itself.
class SpecialFileAt {
  public:
    SpecialFileAt(SpecialFile kind, const std::filesystem::path& path, bool guarded = true)
        : path_(path) {
        std::filesystem::create_directories(path.parent_path());
        std::filesystem::remove(path);
        if (kind == SpecialFile::zeroLink) {
            std::filesystem::create_symlink("/dev/zero", path);
            return;
        }
        if (::mkfifo(path.c_str(), 0600) != 0)
            throw std::runtime_error("cannot make the FIFO " + path.string());
        if (guarded)
            guard_ = std::thread([this] { Guard(); });
    }
    SpecialFileAt(const SpecialFileAt&) = delete;
    SpecialFileAt& operator=(const SpecialFileAt&) = delete;
    ~SpecialFileAt() {
        stop_ = true;
        if (guard_.joinable())
            guard_.join();
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
    }

    const std::filesystem::path& path() const { return path_; }

  private:
    // After three seconds, opens the FIFO's writing end again and again: an
    // open for writing that does not wait succeeds only while a reader has
    // the FIFO open (or waits in open), and lets that reader go on.
    void Guard() {
        const auto release = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stop_) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            if (std::chrono::steady_clock::now() < release)
                continue;
            const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
        }
    }

    std::filesystem::path path_;
    std::atomic<bool> stop_{false};
    std::thread guard_;
};

// How long a call takes.
template <typename Call> std::chrono::steady_clock::duration TimeOf(Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    return std::chrono::steady_clock::now() - start;
}
