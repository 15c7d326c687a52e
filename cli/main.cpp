/*
 * Dispatches vekvoxa-cli. The first argument picks a command from a fixed table, and that
 * command's run function gets the remaining arguments; the first argument can instead ask for the
 * global help or version text. Every path that prints to stdout ends in CheckStandardOutput, so a
 * write that failed turns a successful exit into a failure. The viewer commands are in the table
 * only when built with VV_WITH_VIEWER.
 */
#include "cli.h"

#include "platform/sys/sys.h"
#include "resources/resources.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>

namespace {

// Each row holds a name, the synopsis line that PrintUsage prints, and the run function. The table
// order is the order of the usage listing, and argv[1] must equal a name exactly.
const CliCommand kCommands[] = {
    {"list", "list DIR [--json]          load every XLI file of DIR and print the catalogue", RunListCommand},
    {"checksum", "checksum NAME...           print the name checksum of each XLI file name",
     RunChecksumCommand},
    {"dups", "dups DIR [--json]          the duplicate-ID check on the catalogue of DIR", RunDupsCommand},
    {"export-ids", "export-ids DIR [-o FILE]   write the ID export (DIR/vek_id.vox)", RunExportIdsCommand},
    {"compose", "compose DIR NAME MODEL...  write a new XLI file from models of DIR (FILE:N or ID)",
     RunComposeCommand},
    {"check", "check DIR [--json]         report what is wrong with the XLI files of DIR", RunCheckCommand},
#ifdef VV_WITH_VIEWER
    {"mesh-info", "mesh-info XFILE [--json]   faces, vertices and materials of an .x file",
     RunMeshInfoCommand},
    {"render", "render XFILE -o OUT.png    draw one frame of an .x file into a PNG, headless",
     RunRenderCommand},
    {"thumbnails", "thumbnails DIR -o OUTDIR   one PNG per model of DIR, with index.json and index.html",
     RunThumbnailsCommand},
#endif
};

void PrintUsage(std::FILE* to) {
    std::fputs("usage: vekvoxa-cli COMMAND [ARGS...]\n"
               "       vekvoxa-cli --help | --version\n\ncommands:\n",
               to);
    for (const CliCommand& c : kCommands)
        std::fprintf(to, "  %s\n", c.synopsis);
    std::fputs("\n'vekvoxa-cli COMMAND --help' describes a command.\n", to);
}

// The name and version as the window program's --version prints them ("Vek Voxa 1.0.0.7").
void PrintVersion() {
    std::printf("%s %s\n", AnsiToUtf8(LoadStringA(40000)).c_str(),
                GetVersionString("FileVersion", GetUiLanguage()).c_str());
}

// Every command writes its standard output through stdio: a write that failed (a full disk, a closed pipe
// reader) leaves the stream's error flag or fails the last flush. Such a run has failed whatever the command
// returned.
int CheckStandardOutput(int code) {
    // errno is cleared first, so any value found after fflush comes from this flush and not from
    // an earlier call.
    errno = 0;
    const bool flushed = std::fflush(stdout) == 0;
    const int err = errno;
    // Both checks are needed. fflush reports a failure of the last buffered write, and the error
    // flag keeps a failure of an earlier write.
    if (flushed && !std::ferror(stdout)) return code;
    Failure(std::string("standard output: ") + (err != 0 ? std::strerror(err) : "write error"));
    // A command that already failed keeps its own code, and only a success becomes kExitFailure.
    // For example, list writing to /dev/full fails its flush with ENOSPC, prints "standard output:
    // No space left on device" and exits 1.
    return code == kExitOk ? kExitFailure : code;
}

} // namespace

int main(int argc, char** argv) {
    RegisterResources();
    // With no command the usage goes to stderr and the exit code is kExitUsage (2 in the tests).
    if (argc < 2) {
        PrintUsage(stderr);
        return kExitUsage;
    }
    const std::string name = argv[1];
    // Help and --version are recognised only as the first argument. Later on the command line they
    // are left to the command.
    if (IsHelpFlag(name)) {
        PrintUsage(stdout);
        return CheckStandardOutput(kExitOk);
    }
    if (name == "--version") {
        PrintVersion();
        return CheckStandardOutput(kExitOk);
    }
    for (const CliCommand& c : kCommands) {
        if (name != c.name) continue;
        int code = kExitOk;
        try {
            code = c.run(CliArgs(argv + 2, argv + argc));
        } catch (const std::bad_alloc&) {
            code = Failure("not enough memory");
        }
        return CheckStandardOutput(code);
    }
    // An unknown name prints the full usage after the message and exits with kExitUsage.
    std::fprintf(stderr, "vekvoxa-cli: unknown command '%s'\n\n", name.c_str());
    PrintUsage(stderr);
    return kExitUsage;
}
