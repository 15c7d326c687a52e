#include "cli.h"

#include "platform/sys/sys.h"

#include <charconv>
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

} // namespace

void AppendJsonBytes(std::string& out, std::string_view bytes) {
    out += '"';
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* run = p;
        while (p < end && IsPlainAscii(static_cast<unsigned char>(*p)))
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        if (c >= 0x80) {
            const char two[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            out.append(two, 2);
        } else {
            AppendAsciiEscaped(out, c);
        }
    }
    out += '"';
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
