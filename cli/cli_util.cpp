#include "cli.h"

#include "platform/sys/sys.h"

#include <bit>
#include <charconv>
#include <cstring>
#include <cmath>
#include <cstdio>

bool IsHelpFlag(const std::string& arg) {
    return arg == "--help" || arg == "-h";
}

int UsageError(const std::string& command, const std::string& message) {
    std::fprintf(stderr, "vekvoxa-cli %s: %s\n(see 'vekvoxa-cli %s --help')\n", command.c_str(),
                 message.c_str(), command.c_str());
    return kExitUsage;
}

int Failure(const std::string& message) {
    std::fprintf(stderr, "Error: %s\n", message.c_str());
    return kExitFailure;
}

bool ArgToAnsi(const std::string& arg, std::string& ansi) {
    return Utf8ToAnsi(arg, ansi);
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends `c` (< 0x80) with JSON escaping.
inline void AppendAsciiEscaped(std::string& out, unsigned char c) {
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
    }
}

inline bool IsPlainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

// How many of the eight bytes at p, from the first, are plain ASCII in the sense of IsPlainAscii: 8 when all
// are. (The lowest flagged byte of the masks is exact; only bytes after it may be flagged wrongly.)
inline std::size_t PlainAsciiRun8(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const std::uint64_t below20 = (v - 0x20 * kOnes) & ~v & kHigh;
    const std::uint64_t flagged =
        (v & kHigh) | below20 | zeroBytes(v ^ ('"' * kOnes)) | zeroBytes(v ^ ('\\' * kOnes));
    return flagged == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
}

// Writes byte `c` of an 8-bit string as U+00cc in JSON at `o` (at most six bytes) and moves `o` past it.
inline void AppendJsonByte(char*& o, unsigned char c) {
    if (IsPlainAscii(c)) {
        *o++ = static_cast<char>(c);
    } else if (c >= 0x80) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == '"' || c == '\\') {
        *o++ = '\\';
        *o++ = static_cast<char>(c);
    } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        std::memcpy(o, esc, 6);
        o += 6;
    }
}

} // namespace

void AppendJsonBytes(std::string& out, std::string_view bytes) {
    // Room for the longest form (every byte as \u00XX), written in place and cut to length: no check of the
    // room per byte, and plain ASCII goes eight bytes at a time.
    const std::size_t at = out.size();
    out.resize(at + 6 * bytes.size() + 2);
    char* o = out.data() + at;
    *o++ = '"';
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) {
            // Copies all eight; only the plain ones count.
            const std::size_t plain = PlainAsciiRun8(p);
            std::memcpy(o, p, 8);
            o += plain;
            p += plain;
            if (plain == 8) continue;
        }
        AppendJsonByte(o, static_cast<unsigned char>(*p++));
    }
    *o++ = '"';
    out.resize(static_cast<std::size_t>(o - out.data()));
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* const end = p + utf8.size();
    while (p < end) {
        const auto* run = p;
        while (p < end && IsPlainAscii(*p))
            ++p;
        out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(p - run));
        if (p == end) break;
        if (*p < 0x80) {
            AppendAsciiEscaped(out, *p++);
            continue;
        }
        // A byte sequence that is not UTF-8 (a file name on disk can hold one) becomes U+FFFD.
        char32_t cp = 0;
        const std::size_t taken = DecodeUtf8Char(p, end, cp);
        if (cp == 0xFFFD)
            AppendUtf8(out, cp);
        else
            out.append(reinterpret_cast<const char*>(p), taken);
        p += taken;
    }
    out += '"';
}

void AppendJsonInt(std::string& out, std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendJsonFloat(std::string& out, float value) {
    // JSON has no NaN or infinity (a binary .x file can hold them): such a value is written as null.
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

int ParseDirArgs(const CliArgs& args, const std::string& command, const char* help, DirSettings& settings) {
    bool haveDir = false;
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(help, stdout);
            return kExitOk;
        }
        if (a == "--json") {
            settings.json = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError(command, "unknown option '" + a + "'");
        } else if (haveDir) {
            return UsageError(command, "more than one DIR given");
        } else {
            settings.directory = a;
            haveDir = true;
        }
    }
    if (!haveDir) return UsageError(command, "no DIR given");
    return -1;
}
