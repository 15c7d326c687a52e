// vekvoxa-cli list DIR [--json]: loads every XLI file of DIR as the program does and prints the catalogue.
#include "cli.h"
#include "cli_xli.h"

#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"

#include <cstdio>
#include <optional>

namespace {

const char kHelp[] =
    "usage: vekvoxa-cli list DIR [--json]\n"
    "\n"
    "Loads every XLI file directly in DIR (extension exactly .xli, in name order) as Vek Voxa does and "
    "prints\n"
    "the catalogue: per file its header, counted and stored entries, and every model with its values.\n"
    "Messages that loading shows go to stderr as 'caption: text'.\n"
    "\n"
    "  --json   print one JSON object instead: directory, NumObjects, catalogue, messages. 8-bit strings "
    "are\n"
    "           written with every byte b as U+00bb; messages appear only in the JSON.\n";

using ListSettings = DirSettings;

// An unset header slot gives null. The text table uses the same helper, so it also prints 'null'
// there.
std::string HeaderNumberJson(const xlimodels& r, int i) {
    return r.HeaderSet[i] ? std::to_string(r.Header[i]) : "null";
}

// Writes the JSON to standard output piece by piece: a catalogue of 100,000 models is some 30 MB of text,
// which is never held whole.
void WriteCatalogueJson(const ListSettings& s, std::int32_t numObjects, const Catalogue& catalogue,
                        const std::vector<std::int32_t>& stored, const std::vector<Message>& messages) {
    // The buffer is flushed once it reaches 1 MiB, and the reserve adds slack for the model that
    // crosses that mark.
    constexpr std::size_t kChunk = std::size_t{1} << 20;
    std::string out;
    out.reserve(kChunk + 4096);
    const auto flush = [&out] {
        std::fwrite(out.data(), 1, out.size(), stdout);
        out.clear();
    };
    out += "{\n  \"directory\": ";
    AppendJsonString(out, s.directory);
    out += ",\n  \"NumObjects\": ";
    AppendJsonInt(out, numObjects);
    out += ",\n  \"catalogue\": [";
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const xlimodels& r = catalogue[i];
        out += i ? ",\n    {\"xliFile\": " : "\n    {\"xliFile\": ";
        AppendJsonBytes(out, r.xliFile);
        out += ", \"NumXLI\": ";
        AppendJsonInt(out, r.NumXLI);
        out +=
            ", \"Header\": [" + HeaderNumberJson(r, 0) + ", " + HeaderNumberJson(r, 1) + "], \"NumModels\": ";
        AppendJsonInt(out, r.NumModels);
        out += ", \"stored\": ";
        // stored must hold one count per catalogue record, in the same order, as
        // IniXLIModelsStruct fills it.
        AppendJsonInt(out, stored[i]);
        out += ", \"Models\": [";
        for (std::size_t k = 0; k < r.Models.size(); ++k) {
            out += k ? ",\n      " : "\n      ";
            AppendModelJson(out, r.Models[k]);
            // Flushing happens only between models, so no model is split across writes, and the
            // concatenated chunks still form one valid JSON text.
            if (out.size() >= kChunk) flush();
        }
        out += r.Models.empty() ? "]}" : "\n    ]}";
    }
    out += catalogue.empty() ? "],\n  " : "\n  ],\n  ";
    AppendMessagesJson(out, messages, "  ");
    out += "\n}\n";
    // The final flush writes whatever is left, including the messages and the closing brace.
    flush();
}

// Empty fields print as '-' so every row keeps the same number of space-separated columns.
std::string Field(const std::string& ansi) {
    return ansi.empty() ? "-" : AnsiToUtf8(ansi);
}

void PrintTable(std::int32_t numObjects, const Catalogue& catalogue,
                const std::vector<std::int32_t>& stored) {
    for (std::size_t i = 0; i < catalogue.size(); ++i) {
        const xlimodels& r = catalogue[i];
        std::printf("%s  header %s %s  models %d (stored %d)\n", AnsiToUtf8(r.xliFile).c_str(),
                    HeaderNumberJson(r, 0).c_str(), HeaderNumberJson(r, 1).c_str(), r.NumModels, stored[i]);
        for (const xlimodel& m : r.Models) {
            // The ID column is 11 wide, which fits any int32 including its sign, for example
            // -2147483648.
            std::printf("  %-8s %-16s %11d  %-20s %-9s %-24s", m.isObject ? "object" : "vehicle",
                        Field(m.VekType).c_str(), m.ID, Field(m.XFile).c_str(),
                        FormatXliDecimal(m.Scale).c_str(), Field(m.DispName).c_str());
            // Objects show textures and colours, while vehicles show the reference model, NotUsed,
            // speed and wagon count.
            if (m.isObject) {
                std::printf("  tex %s %s  rgb %s %s", Field(m.TexturePath1).c_str(),
                            Field(m.TexturePath2).c_str(), Field(m.RGBValue1).c_str(),
                            Field(m.RGBValue2).c_str());
            } else {
                std::printf("  ref %s  notused %s  speed %d  wagons %d", Field(m.RefModel).c_str(),
                            FormatXliDecimal(m.NotUsed).c_str(), m.MaxSpeed, m.MaxWagons);
            }
            std::printf("  checksum %d\n", m.Checksum);
        }
    }
    // The summary line is printed even for an empty catalogue.
    std::printf("%zu XLI file(s), NumObjects %d\n", catalogue.size(), numObjects);
}

int ListCatalogue(const ListSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);

    // With --json the messages go into the JSON; otherwise the default sink writes them to stderr.
    std::optional<MessageRecorder> recorder;
    // The recorder has to exist before loading starts, or the loading messages would go to the
    // default sink and be missing from the JSON.
    if (s.json) recorder.emplace();
    std::int32_t numObjects = 0;
    std::vector<std::int32_t> stored;
    // This is the same call LoadGame makes, made here directly because list needs no LoadedGame.
    const Catalogue catalogue = IniXLIModelsStruct(dir, numObjects, &stored);
    if (s.json) {
        WriteCatalogueJson(s, numObjects, catalogue, stored, recorder->messages);
    } else {
        PrintTable(numObjects, catalogue, stored);
    }
    return kExitOk;
}

} // namespace

int RunListCommand(const CliArgs& args) {
    ListSettings s;
    const int code = ParseDirArgs(args, "list", kHelp, s);
    // Only a return of -1 from ParseDirArgs runs the listing; help or a usage error returns its
    // own exit code.
    return code >= 0 ? code : ListCatalogue(s);
}
