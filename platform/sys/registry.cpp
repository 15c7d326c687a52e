// The registry of a Wine prefix: string values read from the text files system.reg and user.reg, without
// Wine.
//
// The file is a header line, then key sections: "[Key\\Path] <time>", metadata lines ("#time=..."), comments
// (";;") and value lines ("name"=value or @=value). Names and strings use backslash escapes; long hex values
// go on over lines that end with '\'.
#include "settings.h"
#include "sys.h"

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace {

// The first line must equal this exactly, apart from a trailing CR, or the whole query fails.
constexpr std::string_view kHeader = "WINE REGISTRY Version 2";

// Folds a code point for the comparison of key and value names (ASCII and Latin-1; the rest compares as is).
char32_t FoldCp(char32_t c) {
    // Folding works on code points rather than 8-bit bytes, so only ASCII and the Latin-1 capitals
    // from 0xC0 to 0xDE, apart from 0xD7, are folded.
    if (c >= 'A' && c <= 'Z') return c + 32;
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return c + 32;
    return c;
}

std::u32string Fold(std::u32string s) {
    for (char32_t& c : s)
        c = FoldCp(c);
    return s;
}

std::u32string DecodeAll(std::string_view utf8) {
    std::u32string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t cp = 0;
        p += DecodeUtf8Char(p, end, cp);
        out += cp;
    }
    return out;
}

int HexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads an escaped string from p up to the unescaped `close` character (not included). Returns false when the
// line ends first. p is left after the closing character.
bool ReadEscaped(const std::uint8_t*& p, const std::uint8_t* end, char close, std::u32string& out) {
    // Callers pass the line end as end, so a string left open at the end of the line returns false
    // rather than running into the next line.
    out.clear();
    while (p < end) {
        const std::uint8_t c = *p;
        if (c == '\n') return false;
        if (c == static_cast<std::uint8_t>(close)) {
            ++p;
            return true;
        }
        if (c != '\\') {
            char32_t cp = 0;
            p += DecodeUtf8Char(p, end, cp);
            out += cp;
            continue;
        }
        ++p;
        if (p == end) return false;
        const std::uint8_t e = *p++;
        switch (e) {
        case 'a':
            out += U'\a';
            break;
        case 'b':
            out += U'\b';
            break;
        case 'e':
            out += U'\x1B';
            break;
        case 'f':
            out += U'\f';
            break;
        case 'n':
            out += U'\n';
            break;
        case 'r':
            out += U'\r';
            break;
        case 't':
            out += U'\t';
            break;
        case 'v':
            out += U'\v';
            break;
        case 'x': {
            char32_t v = 0;
            int n = 0;
            // At most four hex digits are read, e.g. "\x41" gives 'A'. A "\x" with no digit stands
            // for the letter x itself.
            while (n < 4 && p < end && HexDigit(*p) >= 0) {
                v = v * 16 + static_cast<char32_t>(HexDigit(*p++));
                ++n;
            }
            out += n ? v : U'x';
            break;
        }
        default:
            // An octal escape takes up to three digits, e.g. "\101" gives 65.
            if (e >= '0' && e <= '7') {
                char32_t v = e - '0';
                for (int n = 1; n < 3 && p < end && *p >= '0' && *p <= '7'; ++n)
                    v = v * 8 + (*p++ - '0');
                out += v;
            } else if (e == '\n') {
                return false;
            } else {
                out += static_cast<char32_t>(e); // \\ \" \[ \] and anything else stand for themselves
            }
        }
    }
    return false;
}

std::string EncodeUtf8(const std::u32string& s) {
    std::string out;
    for (char32_t c : s)
        AppendUtf8(out, c);
    return out;
}

const std::uint8_t* LineEnd(const std::uint8_t* p, const std::uint8_t* end) {
    while (p < end && *p != '\n')
        ++p;
    return p;
}

bool EndsWithBackslash(const std::uint8_t* begin, const std::uint8_t* lineEnd) {
    while (lineEnd > begin && (lineEnd[-1] == '\r' || lineEnd[-1] == ' ' || lineEnd[-1] == '\t'))
        --lineEnd;
    return lineEnd > begin && lineEnd[-1] == '\\';
}

} // namespace

bool QueryWineRegistry(const std::uint8_t* data, std::size_t size, const std::vector<RegQuery>& queries,
                       std::vector<RegAnswer>& answers) {
    // Every answer is reset first, so a failed header check leaves all queries not found.
    answers.assign(queries.size(), RegAnswer{});
    const std::uint8_t* p = data;
    const std::uint8_t* const end = data + size;
    {
        const std::uint8_t* e = LineEnd(p, end);
        std::string_view first(reinterpret_cast<const char*>(p), static_cast<std::size_t>(e - p));
        if (!first.empty() && first.back() == '\r') first.remove_suffix(1);
        if (first != kHeader) return false;
        // Reading resumes after the header line, or at end when the file is that line alone.
        p = e < end ? e + 1 : end;
    }
    std::vector<std::u32string> keys, values;
    for (const RegQuery& q : queries) {
        // Query names are decoded and folded once here, so each section or value name needs only
        // one fold before comparison.
        keys.push_back(Fold(DecodeAll(q.key)));
        values.push_back(Fold(DecodeAll(q.value)));
    }
    // keySeen makes only the first section of a key count, and active lists every query that
    // section satisfies, so two queries on one key are answered together.
    std::vector<bool> keySeen(queries.size(), false); // the first section of a key counts
    std::vector<std::size_t> active;                  // the queries whose key the current section is
    std::u32string name, text;
    while (p < end) {
        const std::uint8_t* lineEnd = LineEnd(p, end);
        const std::uint8_t* q = p;
        while (q < lineEnd && (*q == ' ' || *q == '\t'))
            ++q;
        if (q < lineEnd && *q == '[') {
            ++q;
            // Any header, even a malformed one whose name cannot be read, ends the previous
            // section's active set.
            active.clear();
            if (ReadEscaped(q, lineEnd, ']', name)) {
                const std::u32string folded = Fold(name);
                for (std::size_t i = 0; i < queries.size(); ++i) {
                    if (!keySeen[i] && keys[i] == folded) {
                        keySeen[i] = true;
                        active.push_back(i);
                    }
                }
            }
        } else if (q < lineEnd && (*q == '"' || *q == '@') && !active.empty()) {
            bool named = true;
            // "@" is the default value, which has an empty name, so only a query with an empty
            // value name matches it.
            if (*q == '@') {
                name.clear();
                ++q;
            } else {
                ++q;
                named = ReadEscaped(q, lineEnd, '"', name);
            }
            if (named && q < lineEnd && *q == '=') {
                ++q;
                constexpr std::string_view kExpand = "str(2):";
                // The "str(2):" prefix is skipped so such values are read as strings. Lines whose
                // value is not a quoted string, such as dword or hex data, give no answer.
                if (static_cast<std::size_t>(lineEnd - q) >= kExpand.size() &&
                    std::string_view(reinterpret_cast<const char*>(q), kExpand.size()) == kExpand)
                    q += kExpand.size();
                if (q < lineEnd && *q == '"') {
                    ++q;
                    if (ReadEscaped(q, lineEnd, '"', text)) {
                        const std::u32string folded = Fold(name);
                        for (std::size_t i : active) {
                            // Within the section, the first matching value answers a query. The
                            // text is returned re-encoded as UTF-8 with its escapes resolved.
                            if (!answers[i].found && values[i] == folded) {
                                answers[i].found = true;
                                answers[i].data = EncodeUtf8(text);
                            }
                        }
                    }
                }
            }
        }
        // A value continued over lines ending with '\' (hex data): skip its further lines.
        while (lineEnd < end && EndsWithBackslash(p, lineEnd)) {
            p = lineEnd + 1;
            lineEnd = LineEnd(p, end);
        }
        p = lineEnd < end ? lineEnd + 1 : end;
    }
    return true;
}

bool QueryWineRegistryFile(const std::string& nativePath, const std::vector<RegQuery>& queries,
                           std::vector<RegAnswer>& answers) {
    // Answers are reset before opening, so an open or read failure returns false with every query
    // not found.
    answers.assign(queries.size(), RegAnswer{});
    const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::vector<std::uint8_t> bytes;
    std::uint8_t buf[65536];
    for (;;) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n == 0) break;
        if (n < 0) {
            // A read interrupted by a signal is retried; any other error closes the file and
            // fails.
            if (errno == EINTR) continue;
            close(fd);
            return false;
        }
        bytes.insert(bytes.end(), buf, buf + n);
    }
    close(fd);
    return QueryWineRegistry(bytes.data(), bytes.size(), queries, answers);
}
