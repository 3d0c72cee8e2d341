// The rules of the fault shim (FaultShim.cpp): which file operations on which
// paths it counts, and what it does at the chosen one. A rule is one line,
// fields separated by spaces:
//
//   KIND[@AFTER] GLOBS N[+] ACTION [COMMAND...]
//
// KIND      open, openw (an open for writing), read, write, fsync, rename,
//           ftruncate, fstat, flock, or any.
// @AFTER    counting starts after the first operation of kind AFTER on the
//           rule's paths ("read@write": the reads after a write, a read-back).
// GLOBS     shell patterns ('*' crosses '/'), several joined by '|', matched
//           against the absolute path with symbolic links resolved.
// N[+]      the Nth counted operation (from 1); with '+' it and every later one.
// ACTION    eio, enospc: the operation fails with that error, nothing done;
//           short: a read or write moves half its bytes, and the next
//           operation the rule counts fails with EIO;
//           flip: a read returns its bytes with the first one inverted;
//           kill: the process dies of SIGKILL before the operation;
//           run: COMMAND (the rest of the line) runs through /bin/sh first,
//           then the operation goes on.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace faults {

enum class Kind { open, read, write, fsync, rename, ftruncate, fstat, flock };

// One operation as the shim sees it.
struct Operation {
    Kind kind;
    bool forWriting = false; // an open with O_WRONLY or O_RDWR
    std::string path;
};

// What the shim does to one operation.
struct Verdict {
    std::vector<std::string> commands; // run first, in order
    bool kill = false;
    int error = 0; // fail with this errno
    bool shortTransfer = false;
    bool flip = false;
};

class Rules {
  public:
    // Rules from text, one a line (blank lines skipped). False with *problem
    // set to the offending line when one cannot be read.
    bool Parse(std::string_view text, std::string* problem);

    bool Empty() const { return rules_.empty(); }
    // True when some rule's patterns match path.
    bool Watches(const std::string& path) const;
    // Counts the operation and answers what to do with it.
    Verdict Decide(const Operation& operation);

  private:
    enum class Action { eio, enospc, shortTransfer, flip, kill, run };
    struct Rule {
        std::string kind; // a Kind's name, "openw" or "any"
        std::string after;
        std::vector<std::string> globs;
        unsigned nth = 1;
        bool onward = false;
        Action action = Action::eio;
        std::string command;
        // Counting state.
        unsigned counted = 0;
        bool armed = false;    // an AFTER operation has happened
        bool failNext = false; // a short transfer happened; the next counted one fails
    };

    static bool Matches(const Rule& rule, const std::string& path);
    static bool IsOfKind(const std::string& kind, const Operation& operation);
    static void Apply(const Rule& rule, Verdict* verdict);

    std::vector<Rule> rules_;
};

} // namespace faults
