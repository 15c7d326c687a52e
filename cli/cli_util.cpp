#include "cli.h"

#include "platform/sys/sys.h"

#include <charconv>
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

std::string JsonString(std::string_view utf8) {
    std::string out = "\"";
    for (char c : utf8) {
        const auto b = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (b < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", b);
            out += buf;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string JsonBytes(std::string_view bytes) {
    return JsonString(Latin1ToUtf8(bytes));
}

std::string JsonFloat(float value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, res.ptr);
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
