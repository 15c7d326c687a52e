// vekvoxa-cli check DIR [--json]: a linter for modders. It loads DIR as 'list' does and judges what was read.
#include "cli.h"
#include "cli_xli.h"

#include "catalogue/validator.h"

#include <cstdio>
#include <optional>

namespace {

// The kind words actually printed come from GetXliFindingKindName, so this text and that function
// have to be kept in step by hand.
const char kHelp[] =
    "usage: vekvoxa-cli check DIR [--json]\n"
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
    "  --json   print one JSON object instead: directory, findings (file, entry or null, kind, reason),\n"
    "           messages.\n";

using CheckSettings = DirSettings;

int Check(const CheckSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    // The recorder exists only with --json and collects loading's messages for the JSON; without
    // it those messages reach the default sink.
    std::optional<MessageRecorder> recorder;
    if (s.json) recorder.emplace();
    const ResolverListingScope listings; // the check is one operation: each folder is listed once
    const LoadedGame game = LoadGame(dir);
    // Validation runs while `listings` is still alive, so its folder lookups share the scope's
    // listings along with those of loading.
    const std::vector<XliFinding> findings = ValidateCatalogue(game.dir, game.catalogue, game.stored);
    if (s.json) {
        std::string out = "{\n  \"directory\": ";
        AppendJsonString(out, s.directory);
        out += ",\n  \"findings\": [";
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const XliFinding& f = findings[i];
            // The comma goes before every item except the first, so the array never ends with a
            // trailing comma.
            out += i ? ",\n    {\"file\": " : "\n    {\"file\": ";
            AppendJsonString(out, f.file);
            out += ", \"entry\": ";
            // An entry of 0 or less means the finding concerns the whole file and is written as
            // null, because entries count from 1.
            if (f.entry > 0)
                AppendJsonInt(out, f.entry);
            else
                out += "null";
            out += ", \"kind\": ";
            AppendJsonString(out, GetXliFindingKindName(f.kind));
            out += ", \"reason\": ";
            AppendJsonString(out, f.reason);
            out += '}';
        }
        // An empty array closes as `[]` on the same line, while a filled one gets its closing
        // bracket on a line of its own.
        out += findings.empty() ? "],\n  " : "\n  ],\n  ";
        // Dereferencing is sound here because the recorder was emplaced under the same s.json test
        // above.
        AppendMessagesJson(out, recorder->messages, "  ");
        out += "\n}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
        for (const XliFinding& f : findings) {
            const char* kind = GetXliFindingKindName(f.kind);
            // With an entry the text form is 'FILE:ENTRY: KIND: reason', and without one it is
            // 'FILE: KIND: reason'.
            if (f.entry > 0)
                std::printf("%s:%d: %s: %s\n", f.file.c_str(), f.entry, kind, f.reason.c_str());
            else
                std::printf("%s: %s: %s\n", f.file.c_str(), kind, f.reason.c_str());
        }
        // The count line is printed even when it is zero.
        std::printf("%zu finding(s)\n", findings.size());
    }
    // Any finding of any kind gives kExitFailure, in both the text and JSON forms.
    return findings.empty() ? kExitOk : kExitFailure;
}

} // namespace

int RunCheckCommand(const CliArgs& args) {
    CheckSettings s;
    const int code = ParseDirArgs(args, "check", kHelp, s);
    // ParseDirArgs returns -1 only when parsing succeeded and no help was asked for, so any other
    // value is already the exit code.
    return code >= 0 ? code : Check(s);
}
