// vekvoxa-cli pack DIR XLINAME -o OUT: a mod ready to share, as a zip archive or a folder.
#include "cli.h"
#include "cli_xli.h"

#include "mods/mods.h"

#include <cstdio>

namespace {

// Printed as soon as a help flag is reached; an error found in an earlier argument is reported
// first.
const char kHelp[] =
    "usage: vekvoxa-cli pack DIR XLINAME -o OUT\n"
    "\n"
    "Writes XLINAME (an XLI file of DIR, such as one made by 'compose') and every file its models need, "
    "each\n"
    "at its path in DIR with the letter case it has on disk: the X-files (scenes/xfiles), every texture "
    "those\n"
    "X-files name (resolved as the viewer resolves them) and the textures the object entries name.\n"
    "OUT ending in '.zip' is a zip archive (entries sorted by path, file times kept); any other OUT is a\n"
    "folder. OUT must not exist; a failed pack leaves nothing behind.\n"
    "A needed file that is missing, or whose path leads outside DIR, is listed with the model that needs it\n"
    "on stderr ('Error: missing FILE, needed by XLIFILE:ENTRY (ID n, name)'), and nothing is written: exit "
    "1.\n";

// The three values are kept exactly as typed; Pack converts them and checks them only after
// parsing has succeeded.
struct PackSettings {
    std::string directory; // as given (UTF-8)
    std::string xliName;   // as given (UTF-8)
    std::string out;       // as given (UTF-8)
};

// Returns -1 when parsing succeeded and Pack should run; any other value is the final exit code,
// either kExitOk after help or the code from UsageError.
int ParsePackArgs(const CliArgs& args, PackSettings& s) {
    std::vector<std::string> positional;
    bool haveOut = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        if (a == "-o") {
            if (haveOut) return UsageError("pack", "more than one -o given");
            // Rejects an -o that is the last argument or is followed by an empty string; otherwise
            // the next argument becomes OUT as it stands, even when it begins with '-'.
            if (i + 1 >= args.size() || args[i + 1].empty()) return UsageError("pack", "-o needs OUT");
            s.out = args[++i];
            haveOut = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("pack", "unknown option '" + a + "'");
        } else {
            positional.push_back(a);
        }
    }
    // With one positional argument, for example just DIR, the message is "no XLINAME given"; with
    // none it is "no DIR given".
    if (positional.size() < 2)
        return UsageError("pack", positional.empty() ? "no DIR given" : "no XLINAME given");
    if (positional.size() > 2) return UsageError("pack", "unexpected argument '" + positional[2] + "'");
    if (!haveOut) return UsageError("pack", "no -o OUT given");
    s.directory = positional[0];
    s.xliName = positional[1];
    return -1;
}

int Pack(const PackSettings& s) {
    // Loading changes the current directory: OUT is made absolute before.
    const std::string out = AbsolutePath(s.out);
    std::string dir, error, name;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    if (!ArgToAnsi(s.xliName, name))
        return Failure("'" + s.xliName + "' is not an XLI file of the game directory");
    // A plan error stops the command at once; missing files are gathered so that all of them can
    // be listed before anything is written.
    const ModPackPlan plan = PlanModPack(dir, name);
    if (!plan.error.empty()) return Failure(plan.error);
    // Each missing file gets its own stderr line, then one summary; three missing files give "3
    // needed file(s) cannot be packed; nothing written".
    if (!plan.missing.empty()) {
        for (const ModPackMissing& m : plan.missing)
            std::fprintf(stderr, "Error: %s: %s, needed by %s\n", m.file.c_str(), m.why.c_str(),
                         m.model.c_str());
        return Failure(std::to_string(plan.missing.size()) +
                       " needed file(s) cannot be packed; nothing written");
    }
    // An empty string means the archive or folder was written; anything else is the reason for the
    // failure.
    const std::string why = WriteModPack(plan, out);
    if (!why.empty()) return Failure(why);
    // Reports OUT as the user typed it, not the absolute path that was written.
    std::printf("%s: %zu file(s)\n", s.out.c_str(), plan.files.size());
    return kExitOk;
}

} // namespace

int RunPackCommand(const CliArgs& args) {
    PackSettings s;
    const int code = ParsePackArgs(args, s);
    // A non-negative code from parsing ends the command; only -1 goes on to Pack.
    return code >= 0 ? code : Pack(s);
}
