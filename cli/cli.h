// vekvoxa-cli: the headless companion. Each command parses its arguments into one settings struct and calls
// one work function; exit codes: 0 success, 1 failure (with "Error: reason" on stderr), 2 usage error.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum ExitCode { kExitOk = 0, kExitFailure = 1, kExitUsage = 2 };

using CliArgs = std::vector<std::string>; // the arguments after the command's name

struct CliCommand {
    const char* name;
    const char* synopsis; // one line, shown by "vekvoxa-cli --help"
    int (*run)(const CliArgs& args);
};

// One function per command, each in its own source file (cmd_<name>.cpp).
int RunListCommand(const CliArgs& args);
int RunChecksumCommand(const CliArgs& args);
int RunDupsCommand(const CliArgs& args);
int RunExportIdsCommand(const CliArgs& args);
int RunComposeCommand(const CliArgs& args);
int RunCheckCommand(const CliArgs& args);
int RunMeshInfoCommand(const CliArgs& args);
int RunRenderCommand(const CliArgs& args);
int RunThumbnailsCommand(const CliArgs& args);

// Shared helpers (cli_util.cpp).
bool IsHelpFlag(const std::string& arg);
int UsageError(const std::string& command, const std::string& message); // prints and returns kExitUsage

// The settings of the commands that take "DIR [--json]" (list, dups, check).
struct DirSettings {
    std::string directory; // as given (UTF-8)
    bool json = false;
};
// Reads "DIR [--json]" (and --help, which prints `help`). Returns -1 when the command should run, else the
// exit code to end with (0 after --help, kExitUsage after a usage error).
int ParseDirArgs(const CliArgs& args, const std::string& command, const char* help, DirSettings& settings);
int Failure(const std::string& message); // "Error: message", returns kExitFailure
// The JSON writer of every --json output, appending to one growing string: a string literal from UTF-8 text
// or from an 8-bit string (every byte b as U+00bb), quotes and escapes added; an integer; a float as the
// shortest decimal that reads back to the same 32-bit float, and null for NaN and the infinities, which JSON
// cannot hold.
void AppendJsonString(std::string& out, std::string_view utf8);
void AppendJsonBytes(std::string& out, std::string_view bytes);
void AppendJsonInt(std::string& out, std::int64_t value);
void AppendJsonFloat(std::string& out, float value);
// The side of a square thumbnail given as "N" (decimal, 16 to 1024), for render --thumbnail and thumbnails
// (cmd_thumbnails.cpp), and the usage message for a text that is not one.
bool ParseThumbnailSize(const std::string& text, int& n);
std::string ThumbnailSizeError(const std::string& text);
// A command-line argument (UTF-8) as the program's 8-bit ANSI string; false when it cannot be represented.
// Paths go through AbsolutePath and NativeToAnsiPath (platform/sys) instead, which give the refusal.
bool ArgToAnsi(const std::string& arg, std::string& ansi);
