// Private-profile (INI) files: a parser and a formatter of the text, lookups and updates without regard to
// case, and the wrappers that read a file and write it whole through WriteFileAtomic.
#include "settings.h"
#include "sys.h"

namespace {

// One 8-bit ANSI byte folded to lower case: ASCII letters and the Latin-1 capitals of Windows-1252, plus the
// three capitals that Windows-1252 puts below 0xA0.
unsigned char FoldAnsi(unsigned char b) {
    // Example: 'Q' (0x51) becomes 'q' (0x71) and 0xC9 becomes 0xE9; the three bytes on the next
    // line move up by 16, and 0x9F maps to 0xFF. Every other byte is returned unchanged, so
    // folding never changes a string's length.
    if (b >= 'A' && b <= 'Z') return static_cast<unsigned char>(b + 32);
    if (b >= 0xC0 && b <= 0xDE && b != 0xD7) return static_cast<unsigned char>(b + 32);
    if (b == 0x8A || b == 0x8C || b == 0x8E) return static_cast<unsigned char>(b + 16);
    if (b == 0x9F) return 0xFF;
    return b;
}

// Because folding maps one byte to one byte, names of unequal length can be rejected at once. Two
// empty names compare equal.
bool SameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (FoldAnsi(static_cast<unsigned char>(a[i])) != FoldAnsi(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t';
}

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back()))
        s.remove_suffix(1);
    return s;
}

// Returns the first section whose name matches without regard to case, so a later duplicate
// section is never found. The return type follows the constness of Doc, so one search serves both
// GetIniValue and SetIniValue.
template <class Doc> auto FindSection(Doc& doc, std::string_view name) -> decltype(&doc.sections.front()) {
    for (auto& s : doc.sections)
        if (SameName(s.name, name)) return &s;
    return nullptr;
}

bool HasLineBreak(std::string_view s) {
    // The explicit length 3 makes the NUL byte part of the set; a plain literal would end the set
    // before the NUL.
    return s.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}

} // namespace

IniDocument ParseIniText(std::string_view text) {
    IniDocument doc;
    std::vector<IniLine>* current = &doc.leading;
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        // Byte-order marks that some editors add (also where files were joined) are no part of the line.
        for (std::string_view before; before != line;) {
            before = line;
            line = Trim(line);
            if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        }
        if (line.empty()) continue;
        if (line.front() == '[') {
            // Text after the closing bracket is dropped. Without a closing bracket, the rest of
            // the line is the name. A repeated header makes a second section.
            const std::size_t close = line.find(']');
            const std::string_view name =
                Trim(close == std::string_view::npos ? line.substr(1) : line.substr(1, close - 1));
            doc.sections.push_back(IniSection{std::string(name), {}});
            current = &doc.sections.back().lines;
            continue;
        }
        IniLine entry;
        const std::size_t eq = line.find('=');
        // Comments, lines without '=' and lines starting with '=' are kept whole in key with raw
        // set. They survive a rewrite but are never matched as keys. Empty lines were already
        // dropped and are not written back.
        if (line.front() == ';' || line.front() == '#' || eq == std::string_view::npos || eq == 0) {
            entry.key = std::string(line);
            entry.raw = true;
        } else {
            entry.key = std::string(Trim(line.substr(0, eq)));
            entry.value = std::string(Trim(line.substr(eq + 1)));
        }
        current->push_back(std::move(entry));
    }
    return doc;
}

std::string FormatIniText(const IniDocument& doc) {
    std::string out;
    // Every line ends in CRLF. An entry is written as key=value with no blanks, and ParseIniText
    // reads that back to the same trimmed key and value.
    auto add = [&out](const IniLine& l) { out += l.raw ? l.key + "\r\n" : l.key + "=" + l.value + "\r\n"; };
    for (const IniLine& l : doc.leading)
        add(l);
    for (const IniSection& s : doc.sections) {
        out += "[" + s.name + "]\r\n";
        for (const IniLine& l : s.lines)
            add(l);
    }
    return out;
}

const std::string* GetIniValue(const IniDocument& doc, std::string_view section, std::string_view key) {
    const IniSection* s = FindSection(doc, section);
    if (!s) return nullptr;
    for (const IniLine& l : s->lines)
        if (!l.raw && SameName(l.key, key)) return &l.value;
    return nullptr;
}

void SetIniValue(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value) {
    // A missing section is appended with the name as given. An existing key keeps its position and
    // spelling, and only its value changes; otherwise the entry is appended to the section.
    IniSection* s = FindSection(doc, section);
    if (!s) {
        doc.sections.push_back(IniSection{std::string(section), {}});
        s = &doc.sections.back();
    }
    for (IniLine& l : s->lines) {
        if (!l.raw && SameName(l.key, key)) {
            l.value = std::string(value);
            return;
        }
    }
    s->lines.push_back(IniLine{std::string(key), std::string(value), false});
}

IniLoadResult LoadIniFile(std::string_view ansiPath) {
    IniLoadResult r;
    ReadResult file = ReadWholeFile(ansiPath);
    // A missing file or directory is not an error: exists stays false and doc stays empty, so a
    // later write starts a new file.
    if (file.failure == ReadFailure::FileNotFound || file.failure == ReadFailure::DirectoryNotFound) return r;
    r.exists = true;
    if (file.failure != ReadFailure::None) {
        r.error = file.reason;
        return r;
    }
    r.doc =
        ParseIniText(std::string_view(reinterpret_cast<const char*>(file.bytes.data()), file.bytes.size()));
    return r;
}

std::string WriteIniFile(std::string_view ansiPath, const IniDocument& doc) {
    // Refuses text that would not read back as written: a line break would split a line, ']' would
    // cut a section name, and '=' in a key would move the split point. Nothing is written when any
    // check fails.
    for (const IniLine& l : doc.leading)
        if (HasLineBreak(l.key) || HasLineBreak(l.value))
            return "the line \"" + l.key + "\" cannot be written";
    for (const IniSection& s : doc.sections) {
        if (HasLineBreak(s.name) || s.name.find(']') != std::string::npos)
            return "the section name \"" + s.name + "\" cannot be written";
        for (const IniLine& l : s.lines) {
            if (HasLineBreak(l.key) || HasLineBreak(l.value) ||
                (!l.raw && l.key.find('=') != std::string::npos))
                return "the entry \"" + l.key + "\" cannot be written on one line";
        }
    }
    return WriteFileAtomic(ansiPath, FormatIniText(doc), false);
}

std::string GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                     std::string_view defaultValue, std::string_view ansiPath) {
    const IniLoadResult file = LoadIniFile(ansiPath);
    const std::string* value = GetIniValue(file.doc, section, key);
    if (!value) return std::string(defaultValue);
    std::string_view v = *value;
    // A matching pair of double or single quotes around the value is removed, so 'a b' gives a b.
    // A single quote character alone is kept.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

std::string WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                       std::string_view ansiPath) {
    IniLoadResult file = LoadIniFile(ansiPath);
    // An existing file that cannot be read is left untouched and its error returned. A missing
    // file is created holding only this section and entry.
    if (!file.error.empty()) return file.error;
    SetIniValue(file.doc, section, key, value);
    return WriteIniFile(ansiPath, file.doc);
}
