#include "cli_xli.h"

#include "cli.h"

#include <charconv>

bool GameDirectory(const std::string& given, std::string& ansiDir, std::string& error) {
    if (!NativeToAnsiPath(AbsolutePath(given), ansiDir)) {
        error = PathRefusal(given);
        return false;
    }
    if (given.empty() || !DirectoryExists(ansiDir)) {
        error = "'" + given + "' is not a directory";
        return false;
    }
    std::vector<std::string> probe;
    if (!ListFiles(ansiDir, ".xli", probe)) {
        error = "cannot read the directory '" + given + "'";
        return false;
    }
    if (ansiDir.back() != '/') ansiDir += '/';
    return true;
}

LoadedGame LoadGame(const std::string& ansiDir) {
    LoadedGame g;
    g.dir = ansiDir;
    g.catalogue = IniXLIModelsStruct(ansiDir, g.numObjects, &g.stored);
    return g;
}

namespace {

constexpr char kHex[] = "0123456789abcdef";

// Appends `c` (< 0x80) with JSON escaping.
inline void AppendAsciiEscaped(std::string& out, unsigned char c) {
    if (c == '"' || c == '\\') {
        out += '\\';
        out += static_cast<char>(c);
    } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        out.append(esc, 6);
    }
}

inline bool IsPlainAscii(unsigned char c) {
    return c >= 0x20 && c < 0x80 && c != '"' && c != '\\';
}

} // namespace

void AppendJsonBytes(std::string& out, std::string_view bytes) {
    out += '"';
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        const char* run = p;
        while (p < end && IsPlainAscii(static_cast<unsigned char>(*p)))
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        const auto c = static_cast<unsigned char>(*p++);
        if (c >= 0x80) {
            const char two[2] = {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
            out.append(two, 2);
        } else {
            AppendAsciiEscaped(out, c);
        }
    }
    out += '"';
}

void AppendJsonString(std::string& out, std::string_view utf8) {
    out += '"';
    const char* p = utf8.data();
    const char* const end = p + utf8.size();
    while (p < end) {
        const char* run = p;
        while (p < end &&
               (IsPlainAscii(static_cast<unsigned char>(*p)) || static_cast<unsigned char>(*p) >= 0x80))
            ++p;
        out.append(run, static_cast<std::size_t>(p - run));
        if (p == end) break;
        AppendAsciiEscaped(out, static_cast<unsigned char>(*p++));
    }
    out += '"';
}

void AppendJsonInt(std::string& out, std::int64_t value) {
    char buf[24];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendJsonFloat(std::string& out, float value) {
    char buf[32];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    out.append(buf, res.ptr);
}

void AppendModelJson(std::string& out, const xlimodel& m) {
    out += "{\"xliFile\": ";
    AppendJsonBytes(out, m.xliFile);
    out += ", \"VekType\": ";
    AppendJsonBytes(out, m.VekType);
    out += m.isObject ? ", \"isObject\": true, \"ID\": " : ", \"isObject\": false, \"ID\": ";
    AppendJsonInt(out, m.ID);
    out += ", \"XFile\": ";
    AppendJsonBytes(out, m.XFile);
    out += ", \"Scale\": ";
    AppendJsonFloat(out, m.Scale);
    out += ", \"DispName\": ";
    AppendJsonBytes(out, m.DispName);
    if (m.isObject) {
        out += ", \"TexturePath1\": ";
        AppendJsonBytes(out, m.TexturePath1);
        out += ", \"TexturePath2\": ";
        AppendJsonBytes(out, m.TexturePath2);
        out += ", \"RGBValue1\": ";
        AppendJsonBytes(out, m.RGBValue1);
        out += ", \"RGBValue2\": ";
        AppendJsonBytes(out, m.RGBValue2);
    } else {
        out += ", \"RefModel\": ";
        AppendJsonBytes(out, m.RefModel);
        out += ", \"NotUsed\": ";
        AppendJsonFloat(out, m.NotUsed);
        out += ", \"MaxSpeed\": ";
        AppendJsonInt(out, m.MaxSpeed);
        out += ", \"MaxWagons\": ";
        AppendJsonInt(out, m.MaxWagons);
    }
    out += ", \"Checksum\": ";
    AppendJsonInt(out, m.Checksum);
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
