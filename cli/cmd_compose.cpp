// vekvoxa-cli compose DIR NAME MODEL...: Create of the create-XLI dialog, headless.
#include "cli.h"
#include "cli_xli.h"

#include "compose/compose.h"

#include <charconv>
#include <cstdio>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli compose DIR NAME [MODEL...]\n"
    "\n"
    "Loads DIR as 'list' does, picks models as the create dialog's selection list does and writes DIR/NAME "
    "as\n"
    "Create does: the models copied with new checksums for NAME, never over an existing file, never under a\n"
    "base file's name checksum. NAME ends in exactly '.xli', the only names Vek reads. MODEL is one of\n"
    "  FILE:N   the N-th model (counting from 1) of the XLI file FILE, exactly that model\n"
    "  ID       the first model with that ID (files in catalogue order, models in file order)\n"
    "Every refusal (an empty or invalid NAME, the base-file guard, an existing file, more than 1024 models) "
    "and\n"
    "an unknown FILE, N or ID is an error: its message on stderr, exit 1, nothing written.\n";

struct ComposeSettings {
    std::string directory; // as given (UTF-8)
    std::string name;      // as given (UTF-8)
    std::vector<std::string> picks;
};

// Only a whole decimal text in int32 range passes: '12' and '-5' do, while '', '12x', '+3' and
// 99999999999 do not.
bool ParseInt(std::string_view text, std::int32_t& value) {
    const auto res = std::from_chars(text.data(), text.data() + text.size(), value);
    return !text.empty() && res.ec == std::errc() && res.ptr == text.data() + text.size();
}

// Finds the record and position a MODEL argument names; an error text when it names nothing.
bool ResolvePick(const Catalogue& c, const std::string& pick, int& xliIndex, int& modelIndex,
                 std::string& error) {
    // The last colon splits FILE from N, so 'a:b.xli:2' gives FILE 'a:b.xli' and N 2.
    const std::size_t colon = pick.rfind(':');
    std::int32_t number = 0;
    // Without a colon the whole argument must be an ID, and the first match in catalogue order,
    // then model order, wins.
    if (colon == std::string::npos) {
        if (!ParseInt(pick, number)) {
            error = "'" + pick + "' is neither FILE:N nor an ID";
            return false;
        }
        for (std::size_t r = 0; r < c.size(); ++r) {
            for (std::size_t k = 0; k < c[r].Models.size(); ++k) {
                if (c[r].Models[k].ID != number) continue;
                xliIndex = static_cast<int>(r);
                modelIndex = static_cast<int>(k);
                return true;
            }
        }
        error = "no model has the ID " + pick;
        return false;
    }
    std::string file;
    // A FILE with no Windows-1252 form can match no catalogue name, so it gets the same
    // unknown-file error.
    if (!ArgToAnsi(pick.substr(0, colon), file)) {
        error = "no XLI file '" + pick.substr(0, colon) + "' in the catalogue";
        return false;
    }
    for (std::size_t r = 0; r < c.size(); ++r) {
        // Names are compared as exact ANSI bytes, and only the first record with that name is
        // considered.
        if (c[r].xliFile != file) continue;
        // N is range-checked against that record: with 3 models, 'x.xli:0' and 'x.xli:4' fail,
        // while 'x.xli:3' gives modelIndex 2.
        if (!ParseInt(std::string_view(pick).substr(colon + 1), number) || number < 1 ||
            static_cast<std::size_t>(number) > c[r].Models.size()) {
            error = "'" + pick + "': " + pick.substr(0, colon) + " has " +
                    std::to_string(c[r].Models.size()) + " model(s); N counts from 1";
            return false;
        }
        xliIndex = static_cast<int>(r);
        modelIndex = number - 1;
        return true;
    }
    error = "no XLI file '" + pick.substr(0, colon) + "' in the catalogue";
    return false;
}

int Compose(const ComposeSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    const LoadedGame game = LoadGame(dir);

    // The selection list as the dialog fills it, one Add per MODEL argument.
    itemCnt = 0;
    // Picks are resolved and added in argument order, and any unknown pick returns before
    // CreateNewXli runs, so nothing is written.
    for (const std::string& pick : s.picks) {
        int xliIndex = -1, modelIndex = -1;
        if (!ResolvePick(game.catalogue, pick, xliIndex, modelIndex, error))
            return Failure(error + "; nothing written");
        std::string line;
        const SelectionResult added =
            AddToNewXLI(lbNewXLI, itemCnt, game.catalogue, xliIndex, modelIndex, line);
        // Full stops the run. A result other than Added or Full leaves itemCnt unchanged, so that
        // pick takes up no slot.
        if (added == SelectionResult::Full) return Failure("more than 1024 models; nothing written");
        if (added == SelectionResult::Added) ++itemCnt;
    }

    std::string name;
    // A NAME with no Windows-1252 form goes through RefuseNewXliName and then gets the same
    // message as the Refused case below.
    if (!ArgToAnsi(s.name, name)) {
        RefuseNewXliName();
        return Failure("'" + s.name + "' cannot be a new XLI file's name; nothing written");
    }
    switch (CreateNewXli(game.catalogue, lbNewXLI, itemCnt, name, dir)) {
    case CreateResult::Written:
        // The path printed is the ANSI directory converted back to UTF-8 followed by NAME as
        // given, and the count is gNewXLI[0].NumModels after writing.
        std::printf("%s%s\t%d model(s)\n", AnsiToUtf8(dir).c_str(), s.name.c_str(), gNewXLI[0].NumModels);
        // The selection count is reset only on success; every failure path leaves it as it was.
        itemCnt = 0;
        return kExitOk;
    case CreateResult::Refused:
        return Failure("'" + s.name + "' cannot be a new XLI file's name; nothing written");
    case CreateResult::Existed:
        return Failure("'" + s.name + "' exists; nothing written");
    case CreateResult::Failed:
        break;
    }
    // Failed, and any result the switch does not list, ends up with this generic message.
    return Failure("'" + s.name + "' was not written");
}

} // namespace

int RunComposeCommand(const CliArgs& args) {
    ComposeSettings s;
    std::vector<std::string> positional;
    for (const std::string& a : args) {
        if (IsHelpFlag(a)) {
            std::fputs(kHelp, stdout);
            return kExitOk;
        }
        // An ID may be negative, so only words that start with "--" are options.
        if (a.rfind("--", 0) == 0) return UsageError("compose", "unknown option '" + a + "'");
        positional.push_back(a);
    }
    // DIR and NAME are the first two words and every later word is a pick, so zero picks is
    // accepted.
    if (positional.empty()) return UsageError("compose", "no DIR given");
    if (positional.size() < 2) return UsageError("compose", "no NAME given");
    s.directory = positional[0];
    s.name = positional[1];
    s.picks.assign(positional.begin() + 2, positional.end());
    return Compose(s);
}
