// vekvoxa-cli export-ids DIR [-o FILE]: the ID export of command 1013.
#include "cli.h"
#include "cli_xli.h"

#include "duplicates/duplicates.h"

#include <cstdio>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli export-ids DIR [-o FILE]\n"
    "\n"
    "Loads DIR as 'list' does and writes Vek Voxa's ID export: per XLI file a section [name], one line "
    "ID=name\n"
    "per distinct ID, and a line of 19 '='. Lines end in CR LF, text is Windows-1252.\n"
    "\n"
    "  -o FILE  write to FILE instead of DIR/vek_id.vox; '-o -' writes to standard output.\n";

struct ExportSettings {
    std::string directory; // as given (UTF-8)
    std::string output;    // as given (UTF-8); empty: DIR/vek_id.vox
};

int ExportIds(const ExportSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    std::string target;
    // Without -o the export goes into the game directory under kIDFileName, which relies on dir
    // ending with '/'.
    if (s.output.empty()) {
        target = dir + kIDFileName;
    } else if (s.output != "-" && !NativeToAnsiPath(AbsolutePath(s.output), target)) {
        return Failure(PathRefusal(s.output));
    }
    const LoadedGame game = LoadGame(dir);
    // For '-' the bytes of FormatIDsFile reach standard output untouched, so CR LF and
    // Windows-1252 pass through as they are.
    if (s.output == "-") {
        const std::string bytes = FormatIDsFile(game.catalogue);
        std::fwrite(bytes.data(), 1, bytes.size(), stdout);
        return kExitOk;
    }
    // Only a false return from WriteIDsToFile is reported, and the text gives no further detail.
    if (!WriteIDsToFile(game.catalogue, target)) return Failure("the ID export was not written");
    return kExitOk;
}

} // namespace

int RunExportIdsCommand(const CliArgs& args) {
    ExportSettings s;
    bool haveDir = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        // -o takes the next word even when it starts with '-', which is how '-o -' gets through; a
        // missing or empty next word is a usage error.
        if (a == "-o") {
            if (i + 1 >= args.size() || args[i + 1].empty())
                return UsageError("export-ids", "-o needs a FILE");
            // A later -o replaces an earlier one, and the word after it is consumed so the loop
            // does not read it as DIR.
            s.output = args[++i];
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("export-ids", "unknown option '" + a + "'");
        } else if (haveDir) {
            return UsageError("export-ids", "more than one DIR given");
        } else {
            s.directory = a;
            haveDir = true;
        }
    }
    if (!haveDir) return UsageError("export-ids", "no DIR given");
    return ExportIds(s);
}
