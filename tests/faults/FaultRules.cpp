/*
 * Parses fault rules, one per line in the form kind[@after] glob|glob count[+] action [command],
 * and decides for each file operation whether it fails, is cut short, has its data flipped, kills
 * the process or runs commands. Rules keep state between calls: Decide counts each matching
 * operation of a rule's kind and fires on the nth, or from the nth on with +, and a rule with
 * @after counts nothing until an operation of the after kind on a matching path arms it. Decide
 * must therefore see operations once each, in the order they happen.
 */
#include "tests/faults/FaultRules.h"

#include <cerrno>
#include <fnmatch.h>
#include <sstream>

namespace faults {

namespace {

// In the order of Kind.
constexpr const char* kKindNames[] = {"open",   "read",      "write", "fsync",
                                      "rename", "ftruncate", "fstat", "flock"};

// A kind a rule may name: one of Kind, "openw" or "any".
bool IsKindName(const std::string& name) {
    for (const char* known : kKindNames) {
        if (name == known)
            return true;
    }
    return name == "openw" || name == "any";
}

// Empty parts are dropped, so a||b yields two globs and empty lines vanish.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, separator)) {
        if (!part.empty())
            parts.push_back(part);
    }
    return parts;
}

} // namespace

bool Rules::Parse(std::string_view text, std::string* problem) {
    for (const std::string& line : Split(std::string(text), '\n')) {
        std::istringstream fields(line);
        std::string kind, globs, count, action;
        if (!(fields >> kind))
            continue; // blank
        Rule rule;
        // In write@fsync, write is the kind counted and fsync the kind that arms the rule.
        if (size_t at = kind.find('@'); at != std::string::npos) {
            rule.after = kind.substr(at + 1);
            kind.resize(at);
        }
        rule.kind = kind;
        bool ok = (fields >> globs >> count >> action) && IsKindName(rule.kind) &&
                  (rule.after.empty() || IsKindName(rule.after));
        rule.globs = Split(globs, '|');
        // A trailing + makes the rule fire on the nth matching operation and on every one after
        // it.
        if (ok && !count.empty() && count.back() == '+') {
            rule.onward = true;
            count.pop_back();
        }
        // The count must be digits only and at least 1, so 0 and -1 are both rejected.
        ok = ok && !count.empty() && count.find_first_not_of("0123456789") == std::string::npos;
        if (ok) {
            rule.nth = unsigned(std::stoul(count));
            ok = rule.nth > 0;
        }
        if (action == "eio") {
            rule.action = Action::eio;
        } else if (action == "enospc") {
            rule.action = Action::enospc;
        } else if (action == "short") {
            rule.action = Action::shortTransfer;
        } else if (action == "flip") {
            rule.action = Action::flip;
        } else if (action == "kill") {
            rule.action = Action::kill;
        } else if (action == "run") {
            rule.action = Action::run;
            // The rest of the line, with leading spaces dropped, is the command; run requires one.
            std::getline(fields >> std::ws, rule.command);
            ok = ok && !rule.command.empty();
        } else {
            ok = false;
        }
        // A bad line is handed back whole and parsing stops; rules from earlier lines stay in
        // rules_.
        if (!ok) {
            *problem = line;
            return false;
        }
        rules_.push_back(std::move(rule));
    }
    return true;
}

bool Rules::Matches(const Rule& rule, const std::string& path) {
    for (const std::string& glob : rule.globs) {
        if (fnmatch(glob.c_str(), path.c_str(), 0) == 0)
            return true;
    }
    return false;
}

bool Rules::Watches(const std::string& path) const {
    for (const Rule& rule : rules_) {
        if (Matches(rule, path))
            return true;
    }
    return false;
}

bool Rules::IsOfKind(const std::string& kind, const Operation& operation) {
    if (kind == "any")
        return true;
    if (kind == "openw")
        return operation.kind == Kind::open && operation.forWriting;
    // Indexing kKindNames by the enum value relies on both having the same order.
    return kind == kKindNames[int(operation.kind)];
}

void Rules::Apply(const Rule& rule, Verdict* verdict) {
    switch (rule.action) {
    case Action::run:
        verdict->commands.push_back(rule.command);
        return;
    case Action::kill:
        verdict->kill = true;
        return;
    default:
        break;
    }
    // The first rule that fires decides how the operation itself ends.
    if (verdict->error != 0 || verdict->shortTransfer || verdict->flip)
        return;
    // Only the first error, short or flip action reaches the verdict; later ones are ignored,
    // while run and kill, handled above, accumulate.
    if (rule.action == Action::eio)
        verdict->error = EIO;
    else if (rule.action == Action::enospc)
        verdict->error = ENOSPC;
    else if (rule.action == Action::shortTransfer)
        verdict->shortTransfer = true;
    else
        verdict->flip = true;
}

Verdict Rules::Decide(const Operation& operation) {
    Verdict verdict;
    for (Rule& rule : rules_) {
        if (!Matches(rule, operation.path))
            continue;
        // A rule with an after kind counts only once armed, and the arming check comes after this
        // one; once armed it stays so on every later call.
        if (IsOfKind(rule.kind, operation) && (rule.after.empty() || rule.armed)) {
            // After a short transfer, the next matching operation of that rule fails with EIO and
            // is not counted. With read /d 2 short: the first read counts 1, the second counts 2
            // and is cut short, the third gets EIO, and a fourth counts 3 and passes.
            if (rule.failNext) {
                rule.failNext = false;
                // This EIO fills the error only when no earlier rule has set one.
                if (verdict.error == 0)
                    verdict.error = EIO;
            } else {
                ++rule.counted;
                if (rule.counted == rule.nth || (rule.onward && rule.counted > rule.nth)) {
                    Apply(rule, &verdict);
                    rule.failNext = rule.action == Action::shortTransfer;
                }
            }
        }
        // The operation that arms a rule is not one it counts.
        if (!rule.after.empty() && IsOfKind(rule.after, operation))
            rule.armed = true;
    }
    return verdict;
}

} // namespace faults
