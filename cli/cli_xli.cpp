/*
 * Resolves a DIR argument to an absolute ANSI game directory, loads its catalogue, and appends
 * models and message lists as JSON to a caller's growing string. GameDirectory has to succeed
 * first, because LoadGame takes the slash-ended ANSI path it produces and keeps it in the
 * LoadedGame. AppendModelJson builds its key strings once and then writes the fields of the
 * model's class in the order GetXliEntryFields gives. AppendMessagesJson lays out
 * AppendMessageJson items, one per line.
 */
#include "cli_xli.h"

#include "cli.h"

#include <type_traits>

bool GameDirectory(const std::string& given, std::string& ansiDir, std::string& error) {
    // A path with no ANSI form is refused before any directory test, and PathRefusal's text names
    // DIR as it was given.
    if (!NativeToAnsiPath(AbsolutePath(given), ansiDir)) {
        error = PathRefusal(given);
        return false;
    }
    // An empty DIR is refused here even when its absolute form would name an existing directory.
    if (given.empty() || !DirectoryExists(ansiDir)) {
        error = "'" + given + "' is not a directory";
        return false;
    }
    // The listing is only a readability probe, and the names it collects are discarded.
    std::vector<std::string> probe;
    if (!ListFiles(ansiDir, ".xli", probe)) {
        error = "cannot read the directory '" + given + "'";
        return false;
    }
    // The '/' is added only after every error path, so callers can join file names directly, as
    // export-ids does with kIDFileName.
    if (ansiDir.back() != '/') ansiDir += '/';
    return true;
}

LoadedGame LoadGame(const std::string& ansiDir) {
    LoadedGame g;
    g.dir = ansiDir;
    g.catalogue = IniXLIModelsStruct(ansiDir, g.numObjects, &g.stored);
    return g;
}

void AppendModelJson(std::string& out, const xlimodel& m) {
    out += "{\"xliFile\": ";
    AppendJsonBytes(out, m.xliFile);
    // The keys `, "Name": ` of every field, made once.
    static const std::vector<std::string> keys = [] {
        std::vector<std::string> k;
        for (int f = 0; f <= static_cast<int>(XliField::Checksum); ++f)
            k.push_back(std::string(", \"") + GetXliFieldName(static_cast<XliField>(f)) + "\": ");
        return k;
    }();
    const XliField* fields = GetXliEntryFields(m.isObject);
    for (int i = 0; i < kXliEntryFields; ++i) {
        // fields[i] indexes keys directly, so every field GetXliEntryFields returns must be at
        // most Checksum.
        out += keys[static_cast<std::size_t>(fields[i])];
        VisitXliField(m, fields[i], [&](const auto& value) {
            using T = std::decay_t<decltype(value)>;
            // The visitor's value type picks the writer: strings as 8-bit bytes, floats with null
            // for non-finite values, and anything else as an integer.
            if constexpr (std::is_same_v<T, std::string>)
                AppendJsonBytes(out, value);
            else if constexpr (std::is_same_v<T, float>)
                AppendJsonFloat(out, value);
            else
                AppendJsonInt(out, value);
        });
        // isObject always follows the first field written, whichever class the model has.
        if (i == 0) out += m.isObject ? ", \"isObject\": true" : ", \"isObject\": false";
    }
    out += '}';
}

void AppendMessageJson(std::string& out, const Message& m) {
    out += "{\"caption\": ";
    AppendJsonBytes(out, m.caption);
    out += ", \"text\": ";
    AppendJsonBytes(out, m.text);
    out += ", \"icon\": \"";
    out += MsgIconName(m.icon);
    out += "\"}";
}

void AppendMessagesJson(std::string& out, const std::vector<Message>& messages, const char* indent) {
    out += "\"messages\": [";
    for (std::size_t i = 0; i < messages.size(); ++i) {
        // Each item begins on its own line, so an empty list stays `[]` and a filled one closes on
        // a line at `indent`.
        out += i ? ",\n" : "\n";
        out += indent;
        out += "  ";
        AppendMessageJson(out, messages[i]);
    }
    if (!messages.empty()) {
        out += '\n';
        out += indent;
    }
    out += ']';
}
