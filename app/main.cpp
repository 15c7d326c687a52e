// vekvoxa: the window program. main() reads the command line and starts the Qt backend; the run is WinMain's.
#include "resources/resources.h"
#include "app/shell.h"
#include "platform/ui/qt/ui_qt.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <unistd.h>

namespace {

constexpr int kExitUsage = 2;

void PrintUsage(std::FILE* to) {
    std::fputs(
        "usage: vekvoxa [--game-dir DIR] [XFILE]\n\n"
        "Shows Vek's models: browse the XLI catalogue of the game directory, view .x models, find duplicate\n"
        "IDs, compose new XLI files, export all IDs.\n\n"
        "  --game-dir DIR  use DIR as the game directory for this run (the settings file is not changed)\n"
        "  XFILE           an .x file to show at start\n"
        "  --help          this text\n"
        "  --version       the program's version\n",
        to);
}

// The directory of the program's own files: next to the executable in the build tree, else the installed
// <prefix>/share/vekvoxa.
std::string FindProgramDir() {
    std::error_code ec;
    const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
    if (ec) return std::filesystem::current_path(ec).string();
    const std::filesystem::path dir = exe.parent_path();
    if (std::filesystem::is_directory(dir / "scenes" / "xfiles", ec)) return dir.string();
    const std::filesystem::path shared = dir.parent_path() / "share" / "vekvoxa";
    if (std::filesystem::is_directory(shared, ec)) return shared.string();
    return dir.string();
}

std::string Absolute(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::absolute(path, ec);
    return ec ? path : p.lexically_normal().string();
}

} // namespace

int main(int argc, char** argv) {
    RegisterResources();
    ShellOptions options;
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
            if (i + 1 >= argc || !*argv[i + 1]) {
                std::fputs("vekvoxa: --game-dir needs a directory\n\n", stderr);
                PrintUsage(stderr);
                return kExitUsage;
            }
            options.gameDir = Absolute(argv[++i]);
            continue;
        }
        if (arg.rfind("--", 0) == 0 || !options.xFile.empty()) {
            std::fprintf(stderr, "vekvoxa: unexpected argument '%s'\n\n", arg.c_str());
            PrintUsage(stderr);
            return kExitUsage;
        }
        options.xFile = Absolute(arg);
    }
    std::error_code ec;
    options.startDir = std::filesystem::current_path(ec).string();
    options.programDir = FindProgramDir();

    UiQtStart(argc, argv, GetUiLanguage());
    UiRouteMessagesToBoxes();
    const int exitCode = WinMain(options);
    UiQtStop();
    return exitCode;
}
