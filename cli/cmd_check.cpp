// vekvoxa-cli check DIR [--with MODDIR] [--json]: a linter for modders. It loads DIR as 'list' does and
// judges what was read; with a mod folder, what would go wrong if the mod were copied into DIR.
#include "cli.h"
#include "cli_xli.h"

#include "catalogue/validator.h"
#include "mods/mods.h"

#include <cstdio>
#include <optional>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli check DIR [--with MODDIR] [--json]\n"
    "\n"
    "Loads DIR as 'list' does and reports, one finding per line ('FILE[:ENTRY]: KIND: reason', entries "
    "counted\n"
    "from 1):\n"
    "  header-missing   the file does not start with its two header numbers\n"
    "  header-count     the header's entry count differs from the entries found\n"
    "  name-checksum    the header's name checksum does not belong to the file's name\n"
    "  lost-entry       an entry that was counted (a line with a type word) but not read\n"
    "  emptied-field    a field read as empty: its text holds a character above U+00FF\n"
    "  entry-checksum   the entry's checksum differs from the one for this file's name and its X-file's "
    "size\n"
    "  missing-xfile    the entry's X-file is not in scenes/xfiles\n"
    "  bad-xfile        the X-file cannot be read\n"
    "  missing-texture  a texture of the X-file, resolved as the viewer resolves it, does not exist\n"
    "  duplicate-id     another entry carries the same ID\n"
    "  unlisted-file    an XLI file left out of the catalogue: its name cannot be written in Windows-1252\n"
    "  extension-case   a file whose extension is '.xli' in other letters ('PACOTE.XLI'): never read\n"
    "  no-extension     a file without an extension that starts with the two header numbers: never read\n"
    "Messages of loading go to stderr as 'caption: text'. Exit 1 when there is any finding, else 0.\n"
    "\n"
    "  --with MODDIR  check the mod folder MODDIR (XLI files at its root, X-files in scenes/xfiles, "
    "textures\n"
    "           where they are named) against DIR as if it were copied in: the kinds above for the mod's "
    "own\n"
    "           XLI files (X-files and textures looked up in the mod, then in DIR; FILE is relative to\n"
    "           MODDIR), and\n"
    "  id-taken       an entry of the mod carries an ID that an entry of the game carries too (one of a\n"
    "                 game file that the mod leaves in place)\n"
    "  xli-overwrite  a mod XLI file would replace a game XLI file with other bytes (its models would be "
    "gone)\n"
    "  file-overwrite another mod file would replace a game file (same path, letter case ignored) with "
    "other\n"
    "                 bytes\n"
    "  base-checksum  a mod XLI file's name checksum is one of the game's base files\n"
    "           MODDIR must not be DIR, lie inside DIR or hold DIR (a usage error).\n"
    "  --json   print one JSON object instead: directory, mod (with --with), findings (file, entry or null,\n"
    "           kind, reason; with --with, game: the game's side of the four kinds above, 'FILE:ENTRY' of\n"
    "           every game entry with the ID, or the game file's path), messages.\n";

struct CheckSettings {
    std::string directory; // as given (UTF-8)
    std::string mod;       // --with, as given; empty without
    bool json = false;
};

int ParseCheckArgs(const CliArgs& args, CheckSettings& s) {
    bool haveDir = false, haveMod = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        if (a == "--json") {
            s.json = true;
        } else if (a == "--with") {
            if (haveMod) return UsageError("check", "more than one --with given");
            if (i + 1 >= args.size() || args[i + 1].empty())
                return UsageError("check", "--with needs MODDIR");
            s.mod = args[++i];
            haveMod = true;
        } else if (!a.empty() && a[0] == '-') {
            return UsageError("check", "unknown option '" + a + "'");
        } else if (haveDir) {
            return UsageError("check", "more than one DIR given");
        } else {
            s.directory = a;
            haveDir = true;
        }
    }
    if (!haveDir) return UsageError("check", "no DIR given");
    return -1;
}

int Check(const CheckSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    std::string modDir;
    if (!s.mod.empty()) {
        const std::string nativeMod = AbsolutePath(s.mod);
        const ModDirProblem problem = GetModDirProblem(AbsolutePath(s.directory), nativeMod);
        if (IsModDirUsageProblem(problem)) return UsageError("check", DescribeModDirProblem(problem, s.mod));
        if (problem != ModDirProblem::None) return Failure(DescribeModDirProblem(problem, s.mod));
        if (!NativeToAnsiPath(nativeMod, modDir)) return Failure(PathRefusal(s.mod));
        if (modDir.back() != '/') modDir += '/';
    }
    std::optional<MessageRecorder> recorder;
    if (s.json) recorder.emplace();
    // The check is one operation: each folder is listed once.
    const ResolverListingScope listings;
    std::vector<XliFinding> findings;
    if (modDir.empty()) {
        const LoadedGame game = LoadGame(dir);
        findings = ValidateCatalogue(game.dir, game.catalogue, game.stored);
    } else {
        findings = CheckModAgainstGame(dir, modDir);
    }
    if (s.json) {
        std::string out = "{\n  \"directory\": ";
        AppendJsonString(out, s.directory);
        if (!modDir.empty()) {
            out += ",\n  \"mod\": ";
            AppendJsonString(out, s.mod);
        }
        out += ",\n  \"findings\": [";
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const XliFinding& f = findings[i];
            out += i ? ",\n    {\"file\": " : "\n    {\"file\": ";
            AppendJsonString(out, f.file);
            out += ", \"entry\": ";
            if (f.entry > 0)
                AppendJsonInt(out, f.entry);
            else
                out += "null";
            out += ", \"kind\": ";
            AppendJsonString(out, GetXliFindingKindName(f.kind));
            out += ", \"reason\": ";
            AppendJsonString(out, f.reason);
            if (f.kind == XliFindingKind::IdTaken) {
                out += ", \"game\": [";
                for (std::size_t g = 0; g < f.game.size(); ++g) {
                    if (g) out += ", ";
                    AppendJsonString(out, f.game[g]);
                }
                out += ']';
            } else if (f.kind == XliFindingKind::XliOverwrite || f.kind == XliFindingKind::FileOverwrite ||
                       f.kind == XliFindingKind::BaseChecksum) {
                out += ", \"game\": ";
                if (f.game.empty())
                    out += "null";
                else
                    AppendJsonString(out, f.game.front());
            }
            out += '}';
        }
        out += findings.empty() ? "],\n  " : "\n  ],\n  ";
        AppendMessagesJson(out, recorder->messages, "  ");
        out += "\n}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
        for (const XliFinding& f : findings) {
            const char* kind = GetXliFindingKindName(f.kind);
            if (f.entry > 0)
                std::printf("%s:%d: %s: %s\n", f.file.c_str(), f.entry, kind, f.reason.c_str());
            else
                std::printf("%s: %s: %s\n", f.file.c_str(), kind, f.reason.c_str());
        }
        std::printf("%zu finding(s)\n", findings.size());
    }
    return findings.empty() ? kExitOk : kExitFailure;
}

} // namespace

int RunCheckCommand(const CliArgs& args) {
    CheckSettings s;
    const int code = ParseCheckArgs(args, s);
    return code >= 0 ? code : Check(s);
}
