#include "cli_xli.h"

#include "cli.h"

#include <bit>
#include <charconv>
#include <cstring>

bool GameDirectory(const std::string& given, std::string& ansiDir, std::string& error) {
    if (!ArgToAnsi(AbsolutePath(given), ansiDir)) {
        error = "'" + given + "' holds characters outside Windows-1252, which Vek Voxa's paths cannot hold";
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

// How many of the eight bytes at p, from the first, are plain ASCII in the sense of IsPlainAscii: 8 when all
// are. (The lowest flagged byte of the masks is exact; only bytes after it may be flagged wrongly.)
inline std::size_t PlainAsciiRun8(const char* p) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
    std::uint64_t v;
    std::memcpy(&v, p, sizeof v);
    const auto zeroBytes = [](std::uint64_t x) { return (x - kOnes) & ~x & kHigh; };
    const std::uint64_t below20 = (v - 0x20 * kOnes) & ~v & kHigh;
    const std::uint64_t flagged =
        (v & kHigh) | below20 | zeroBytes(v ^ ('"' * kOnes)) | zeroBytes(v ^ ('\\' * kOnes));
    return flagged == 0 ? 8 : static_cast<std::size_t>(std::countr_zero(flagged)) / 8;
}

// Writes byte `c` of an 8-bit string as U+00cc in JSON at `o` (at most six bytes) and moves `o` past it.
inline void AppendJsonByte(char*& o, unsigned char c) {
    if (IsPlainAscii(c)) {
        *o++ = static_cast<char>(c);
    } else if (c >= 0x80) {
        *o++ = static_cast<char>(0xC0 | (c >> 6));
        *o++ = static_cast<char>(0x80 | (c & 0x3F));
    } else if (c == '"' || c == '\\') {
        *o++ = '\\';
        *o++ = static_cast<char>(c);
    } else {
        const char esc[6] = {'\\', 'u', '0', '0', kHex[c >> 4], kHex[c & 15]};
        std::memcpy(o, esc, 6);
        o += 6;
    }
}

} // namespace

void AppendJsonBytes(std::string& out, std::string_view bytes) {
    // Room for the longest form (every byte as \u00XX), written in place and cut to length: no check of the
    // room per byte, and plain ASCII goes eight bytes at a time.
    const std::size_t at = out.size();
    out.resize(at + 6 * bytes.size() + 2);
    char* o = out.data() + at;
    *o++ = '"';
    const char* p = bytes.data();
    const char* const end = p + bytes.size();
    while (p < end) {
        if (end - p >= 8) {
            // Copies all eight; only the plain ones count.
            const std::size_t plain = PlainAsciiRun8(p);
            std::memcpy(o, p, 8);
            o += plain;
            p += plain;
            if (plain == 8) continue;
        }
        AppendJsonByte(o, static_cast<unsigned char>(*p++));
    }
    *o++ = '"';
    out.resize(static_cast<std::size_t>(o - out.data()));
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
