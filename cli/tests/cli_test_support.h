// Running vekvoxa-cli as a user runs it, for the CLI's tests.
#pragma once

#include "testing/test_support.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <sys/wait.h>

struct RunResult {
    int exitCode = -1;
    std::string out, err;
};

// Runs `VV_CLI args` through the shell (args are shell words) and collects its exit code and output. `prefix`
// goes in front of the program (shell settings such as ulimit).
inline RunResult RunCli(const std::string& args, const std::string& prefix = "") {
    // Output goes through files in a fresh scratch folder instead of pipes and is read back after
    // the shell ends.
    ScratchDir scratch;
    // Only the program path is quoted. args go in as written, so callers quote their own words.
    const std::string cmd = prefix + "'" + std::string(VV_CLI) + "' " + args + " >" + scratch.path +
                            "out 2>" + scratch.path + "err";
    const int status = std::system(cmd.c_str());
    RunResult r;
    // A run ended by a signal gives -1. Otherwise it gives the shell's exit status, which is 124
    // when a timeout prefix stops the program.
    r.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = scratch.read("out");
    r.err = scratch.read("err");
    return r;
}

// A strict JSON check of the CLI's --json output: true when `text` is exactly one JSON value (RFC 8259) with
// white space around it, its strings valid UTF-8. NaN, Infinity and bare words are not JSON.
struct JsonChecker {
    // The text passes when it is white space, then exactly one value, then white space, then the
    // end.
    static bool Valid(std::string_view text) {
        JsonChecker c(text);
        c.Space();
        if (!c.Value(0)) return false;
        c.Space();
        return c.p_ == c.end_;
    }

    explicit JsonChecker(std::string_view text)
        : p_(reinterpret_cast<const std::uint8_t*>(text.data())), end_(p_ + text.size()) {}

    bool At(char c) const { return p_ < end_ && *p_ == static_cast<std::uint8_t>(c); }
    bool Digit() const { return p_ < end_ && *p_ >= '0' && *p_ <= '9'; }
    void Space() {
        while (At(' ') || At('\t') || At('\n') || At('\r'))
            ++p_;
    }
    bool Word(std::string_view w) {
        if (static_cast<std::size_t>(end_ - p_) < w.size() ||
            std::string_view(reinterpret_cast<const char*>(p_), w.size()) != w)
            return false;
        p_ += w.size();
        return true;
    }
    bool Digits() {
        if (!Digit()) return false;
        while (Digit())
            ++p_;
        return true;
    }
    // "-0.5e+3" passes. "01" stops after the 0 and leaves a "1" that the caller rejects. "+1",
    // "1." and "1e" fail.
    bool Number() {
        if (At('-')) ++p_;
        if (At('0'))
            ++p_;
        else if (!Digits())
            return false;
        if (At('.')) {
            ++p_;
            if (!Digits()) return false;
        }
        if (At('e') || At('E')) {
            ++p_;
            if (At('+') || At('-')) ++p_;
            if (!Digits()) return false;
        }
        return true;
    }
    bool String() {
        ++p_; // the opening quote
        while (p_ < end_ && *p_ != '"') {
            // Raw bytes below 0x20 are invalid inside a JSON string and must be escaped.
            if (*p_ < 0x20) return false;
            if (*p_ == '\\') {
                ++p_;
                if (p_ == end_) return false;
                if (*p_ == 'u') {
                    // Each pre-increment steps onto the next of four hex digits, and the ++p_
                    // below then moves past the fourth.
                    for (int i = 0; i < 4; ++i)
                        if (++p_ == end_ || !std::isxdigit(*p_)) return false;
                } else if (!std::strchr("\"\\/bfnrt", *p_)) {
                    return false;
                }
                ++p_;
            } else if (*p_ < 0x80) {
                ++p_;
            } else {
                char32_t cp = 0;
                const std::size_t n = DecodeUtf8Char(p_, end_, cp);
                // A result of U+FFFD counts as a decoding failure, unless the bytes are the
                // literal EF BF BD encoding of that character.
                if (cp == 0xFFFD && !(n == 3 && p_[0] == 0xEF && p_[1] == 0xBF && p_[2] == 0xBD))
                    return false;
                p_ += n;
            }
        }
        if (p_ == end_) return false;
        ++p_;
        return true;
    }
    bool Value(int depth) {
        // Nesting deeper than 64 containers fails, so 66 nested '[' are rejected.
        if (depth > 64 || p_ == end_) return false;
        if (At('"')) return String();
        if (At('{') || At('[')) {
            const char close = At('{') ? '}' : ']';
            const bool object = close == '}';
            ++p_;
            Space();
            if (At(close)) {
                ++p_;
                return true;
            }
            for (;;) {
                if (object) {
                    // Each object member needs a string key and a ':' before its value.
                    if (!At('"') || !String()) return false;
                    Space();
                    if (!At(':')) return false;
                    ++p_;
                    Space();
                }
                if (!Value(depth + 1)) return false;
                Space();
                if (At(close)) {
                    ++p_;
                    return true;
                }
                // After a member only ',' or the closing bracket may follow, and after ',' a value
                // must come, so "[1,]" fails in Number.
                if (!At(',')) return false;
                ++p_;
                Space();
            }
        }
        if (At('t')) return Word("true");
        if (At('f')) return Word("false");
        if (At('n')) return Word("null");
        return Number();
    }

    // The read position, advanced by each parse step.
    const std::uint8_t* p_;
    // One past the last byte of the text.
    const std::uint8_t* end_;
};
