// The command line and the directories the window program starts with. Each path comes in native (UTF-8) and
// is turned into the program's 8-bit form here, once; everything after this works on ANSI paths.
#include "app/shell.h"

#include "platform/sys/sys.h"

#include <cstdio>
#include <cstring>

namespace {

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: vekvoxa [--game-dir DIR] [XFILE | XLIFILE]\n\n"
        "Shows Vek's models: browse the XLI catalogue of the game directory, view .x models, find duplicate\n"
        "IDs, compose new XLI files, export all IDs.\n\n"
        "  --game-dir DIR  use DIR as the game directory for this run (the settings file is not changed)\n"
        "  XFILE           an .x file to show at start\n"
        "  XLIFILE         an XLI file: its folder is the game directory for this run\n"
        "  --help          this text\n"
        "  --version       the program's version\n",
        to);
}

int UsageError(const std::string& message) {
    std::fprintf(stderr, "vekvoxa: %s\n\n", message.c_str());
    PrintUsage(stderr);
    return kShellExitUsage;
}

} // namespace

int ReadCommandLine(int argc, const char* const* argv, ShellOptions& options) {
    bool haveXFile = false;
    std::string xliDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            PrintUsage(stdout);
            return 0;
        }
        if (arg == "--version") {
            std::printf("%s\n", AnsiToUtf8(LoadStringA(40000) + " " + GetFileVersion()).c_str());
            return 0;
        }
        if (arg == "--game-dir") {
            if (i + 1 >= argc || !*argv[i + 1]) return UsageError("--game-dir needs a directory");
            const std::string given = argv[++i];
            std::string ansi, refusal;
            if (!NativeToAnsiPath(AbsolutePath(given), ansi, &refusal)) return UsageError(refusal);
            if (!DirectoryExists(ansi)) return UsageError("--game-dir: '" + given + "' is not a directory");
            options.gameDir = ansi;
            continue;
        }
        if (arg.rfind("--", 0) == 0 || haveXFile) return UsageError("unexpected argument '" + arg + "'");
        std::string ansi, refusal;
        if (!NativeToAnsiPath(AbsolutePath(arg), ansi, &refusal)) return UsageError(refusal);
        haveXFile = true;
        // An XLI file (as the file manager hands one to "Open with") opens its game directory; a
        // --game-dir given too keeps the last word.
        if (ansi.size() > 4 && EqualsAsciiNoCase(std::string_view(ansi).substr(ansi.size() - 4), ".xli") &&
            FileExists(ansi)) {
            std::string name;
            SplitPath(ansi, xliDir, name);
            continue;
        }
        options.xFile = ansi;
    }
    if (!xliDir.empty() && !options.gameDir) options.gameDir = xliDir;
    return -1;
}

bool ReadStartDirectories(const std::string& nativeProgramDir, ShellOptions& options, std::string& problem) {
    if (!NativeToAnsiPath(nativeProgramDir, options.programDir, &problem)) return false;
    // The working directory is only where the game's executable is looked for: one that cannot be held is
    // left out of the search, with a note.
    const std::string cwd = GetNativeCurrentDir();
    std::string refusal;
    if (!NativeToAnsiPath(cwd, options.startDir, &refusal)) {
        options.startDir.clear();
        std::fprintf(stderr, "vekvoxa: %s\n", refusal.c_str());
    }
    return true;
}
