// vekvoxa-cli checksum NAME...: the name checksum that an XLI file of that name carries in its header.
#include "cli.h"

#include "catalogue/catalogue.h"

#include <cstdio>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli checksum NAME...\n"
    "\n"
    "Prints one line per NAME: the name checksum of an XLI file of that name (the first header\n"
    "number), a tab, and the name. Directories and the extension do not count: abc.xli, abc and\n"
    "dir/abc.xli give the same number.\n";

} // namespace

int RunChecksumCommand(const CliArgs& args) {
    // Help is recognised only as the first argument, and a later --help is taken as a NAME.
    if (!args.empty() && IsHelpFlag(args.front())) {
        std::fputs(kHelp, stdout);
        return kExitOk;
    }
    if (args.empty()) return UsageError("checksum", "no NAME given");
    int result = kExitOk;
    for (const std::string& name : args) {
        std::string ansi;
        // A name with no Windows-1252 form is reported and skipped while the rest are still
        // printed, and the exit code stays a failure.
        if (!ArgToAnsi(name, ansi)) {
            result = Failure("'" + name +
                             "' holds characters that an XLI file name cannot hold (Windows-1252 only)");
            continue;
        }
        // The checksum is computed from the ANSI name, but the echoed name is the UTF-8 argument
        // exactly as given.
        std::printf("%d\t%s\n", CalcXLIChecksumFromPath(ansi), name.c_str());
    }
    return result;
}
