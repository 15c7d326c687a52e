// vekvoxa-cli dups DIR [--json]: the duplicate-ID check of command 1006 on the catalogue of DIR.
#include "cli.h"
#include "cli_xli.h"

#include "duplicates/duplicates.h"

#include <cstdio>
#include <optional>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli dups DIR [--json]\n"
    "\n"
    "Loads DIR as 'list' does and runs Vek Voxa's duplicate-ID check: one group per ID that more than one "
    "model\n"
    "carries, in ascending order of the IDs, each with its models in catalogue order. Without duplicates "
    "the\n"
    "check's message 'No doublets found.' is shown. Messages go to stderr as 'caption: text'. Exit 0 either "
    "way.\n"
    "\n"
    "  --json   print one JSON object instead: directory, NumDupObjects, groups (xliFile \"ID n\", NumXLI,\n"
    "           NumModels, Models as in 'list --json'), messages.\n";

using DupsSettings = DirSettings;

// The JSON is built from the globals gDubXLI and NumDupObjects, so it is only meaningful after
// CheckDuplicatedIDs has filled them.
std::string DupsJson(const DupsSettings& s, const std::vector<Message>& messages) {
    std::string out = "{\n  \"directory\": ";
    AppendJsonString(out, s.directory);
    out += ",\n  \"NumDupObjects\": ";
    AppendJsonInt(out, NumDupObjects);
    out += ",\n  \"groups\": [";
    for (std::size_t i = 0; i < gDubXLI.size(); ++i) {
        const xlimodels& g = gDubXLI[i];
        // Groups are comma-joined the same way as items elsewhere: a comma before every group
        // except the first.
        out += i ? ",\n    {\"xliFile\": " : "\n    {\"xliFile\": ";
        AppendJsonBytes(out, g.xliFile);
        out += ", \"NumXLI\": ";
        AppendJsonInt(out, g.NumXLI);
        out += ", \"NumModels\": ";
        AppendJsonInt(out, g.NumModels);
        out += ", \"Models\": [";
        for (std::size_t k = 0; k < g.Models.size(); ++k) {
            out += k ? ",\n      " : "\n      ";
            AppendModelJson(out, g.Models[k]);
        }
        // A group without models closes inline as `[]}`; otherwise the bracket goes on its own
        // indented line.
        out += g.Models.empty() ? "]}" : "\n    ]}";
    }
    out += gDubXLI.empty() ? "],\n  " : "\n  ],\n  ";
    AppendMessagesJson(out, messages, "  ");
    out += "\n}\n";
    return out;
}

int CheckDuplicates(const DupsSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    // The recorder is created before loading so that messages from both loading and the check end
    // up in the JSON.
    std::optional<MessageRecorder> recorder;
    if (s.json) recorder.emplace();
    const LoadedGame game = LoadGame(dir);
    // The check fills gDubXLI and NumDupObjects, and its return value only decides whether the
    // text table is printed.
    const bool found = CheckDuplicatedIDs(game.catalogue);
    if (s.json) {
        const std::string json = DupsJson(s, recorder->messages);
        std::fwrite(json.data(), 1, json.size(), stdout);
        // With --json the exit code is 0 whether or not duplicates exist.
        return kExitOk;
    }
    // Nothing is printed when no duplicate was found, apart from whatever messages the check
    // itself sent to stderr.
    if (!found) return kExitOk;
    for (const xlimodels& g : gDubXLI) {
        // In a group the xliFile holds the group's label, and each model's own xliFile is printed
        // on the lines below it.
        std::printf("%s  %d model(s)\n", AnsiToUtf8(g.xliFile).c_str(), g.NumModels);
        for (const xlimodel& m : g.Models) {
            std::printf("  %-20s %-20s %s\n", AnsiToUtf8(m.xliFile).c_str(), AnsiToUtf8(m.XFile).c_str(),
                        AnsiToUtf8(m.DispName).c_str());
        }
    }
    // The group count comes from gDubXLI.size(), while NumDupObjects is whatever value the check
    // left there.
    std::printf("%zu duplicated ID(s), NumDupObjects %d\n", gDubXLI.size(), NumDupObjects);
    return kExitOk;
}

} // namespace

int RunDupsCommand(const CliArgs& args) {
    DupsSettings s;
    const int code = ParseDirArgs(args, "dups", kHelp, s);
    // Only a return of -1 from ParseDirArgs runs the check; any other value is already the exit
    // code.
    return code >= 0 ? code : CheckDuplicates(s);
}
