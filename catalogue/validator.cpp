// The validator of a game directory's XLI files.
#include "catalogue/validator.h"

#include "formats/xfile/xfile.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <climits>
#include <map>
#include <utility>

namespace {

const char* const kXFilesDir = "scenes\\xfiles\\";

std::string U(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

// What the X-file of an entry holds for the check: whether it exists and reads, and its missing textures.
struct XFileCheck {
    bool exists = false;
    std::string error;                                                // UTF-8, when it cannot be read
    std::vector<std::pair<std::string, std::string>> missingTextures; // (name as written, resolved), ANSI
};

// The folders where X-files are looked up, in order: the directory's, then its fallback's (when given).
std::vector<std::string> XFilesDirs(const std::string& ansiDir, const std::string& fallbackDir) {
    std::vector<std::string> dirs{ansiDir + kXFilesDir};
    if (!fallbackDir.empty()) dirs.push_back(fallbackDir + kXFilesDir);
    return dirs;
}

XFileCheck CheckXFile(const std::vector<std::string>& xfilesDirs, const std::string& xFile) {
    XFileCheck c;
    std::string xfilesDir;
    for (const std::string& d : xfilesDirs) {
        if (FileExists(d + xFile)) {
            xfilesDir = d;
            c.exists = true;
            break;
        }
    }
    if (!c.exists) return c;
    XMesh mesh;
    XLoadError error;
    if (!LoadXFile(xfilesDir + xFile, mesh, error)) {
        c.error = error.describe();
        return c;
    }
    // Texture names resolve relative to the X-file's directory (the viewer makes it current; here it is put
    // in front), or stand alone when they start at the root.
    for (const XMaterial& m : mesh.materials) {
        if (m.textureFilename.empty()) continue;
        const std::string resolved = GetTexturePath(m.textureFilename);
        const auto seen = std::find_if(c.missingTextures.begin(), c.missingTextures.end(),
                                       [&](const auto& t) { return t.second == resolved; });
        if (seen != c.missingTextures.end()) continue;
        const bool found = std::any_of(xfilesDirs.begin(), xfilesDirs.end(), [&](const std::string& d) {
            return FileExists(GetTextureFileIn(d, m.textureFilename));
        });
        if (!found) c.missingTextures.emplace_back(m.textureFilename, resolved);
    }
    return c;
}

// The tokens of an XLI file that hold a character above U+00FF (bytes that are not UTF-8 included): the
// reader stores each as an empty field. Found on the reader's own walk, to the end of the file. Gives (entry
// from 1 or 0 outside entries, field name).
std::vector<std::pair<int, std::string>> EmptiedFields(const std::string& path) {
    std::vector<std::pair<int, std::string>> found;
    const ReadResult file = ReadWholeFile(path, kMaxXliFileBytes);
    if (file.failure != ReadFailure::None) return found;
    const std::string text = DecodeXliText(file.bytes.data(), file.bytes.size());
    int entry = 0;
    bool isObject = false;
    WalkXliEntries(text, [&](std::string_view token, std::int64_t, int field, VekClass cls) {
        if (field == 0) ++entry;
        if (cls != VekClass::None) isObject = cls == VekClass::Object;
        if (SysStringToLPCSTR(token).empty()) {
            if (field < 0)
                found.emplace_back(0, "a token outside the entries");
            else
                found.emplace_back(entry, GetXliFieldName(GetXliEntryFields(isObject)[field]));
        }
        return true;
    });
    return found;
}

// Whether the first two lines of the file are the two header numbers of an XLI file.
bool StartsWithXliHeader(const std::string& path) {
    const ReadResult file = ReadWholeFile(path, kMaxXliFileBytes);
    if (file.failure != ReadFailure::None) return false;
    // Two numbers fit in the first bytes; the rest of a file that is not a model list need not be decoded.
    const std::string text = DecodeXliText(file.bytes.data(), std::min<std::size_t>(file.bytes.size(), 1024));
    std::size_t pos = 0;
    for (int line = 0; line < 2; ++line) {
        const std::size_t end = std::min(text.find_first_of("\r\n", pos), text.size());
        std::string_view number = std::string_view(text).substr(pos, end - pos);
        while (!number.empty() && (number.front() == ' ' || number.front() == '\t'))
            number.remove_prefix(1);
        while (!number.empty() && (number.back() == ' ' || number.back() == '\t'))
            number.remove_suffix(1);
        std::int32_t value = 0;
        if (!ParseXliInteger(number, value)) return false;
        pos = end + (text.compare(end, 2, "\r\n") == 0 ? 2 : 1);
        if (pos > text.size()) pos = text.size();
    }
    return true;
}

// The extension of a name from its last '.', folded to lower case ("" without one).
std::string FoldedExtension(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    std::string ext(dot == std::string_view::npos ? std::string_view() : name.substr(dot));
    for (char& c : ext)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return ext;
}

const char kNeverRead[] = "so neither Vek nor Vek Voxa ever reads it";

// The files of the directory that look like model lists but are never read, on the loader's listing.
void CheckLeftOutFiles(const std::string& dir, std::vector<XliFinding>& findings) {
    std::vector<std::string> names, unrepresentable;
    if (!ListFiles(dir, "", names, &unrepresentable)) return;
    for (const std::string& name : unrepresentable) { // UTF-8, as on disk
        if (HasXliExtension(name))
            findings.push_back(
                {name, 0, XliFindingKind::UnlistedFile,
                 "its name cannot be written in Windows-1252, so the catalogue leaves it out"});
        else if (FoldedExtension(name) == ".xli")
            findings.push_back(
                {name, 0, XliFindingKind::ExtensionCase,
                 std::string("its extension is not exactly '.xli' (letter case counts), ") + kNeverRead});
    }
    for (const std::string& name : names) { // ANSI
        if (HasXliExtension(name)) continue;
        if (FoldedExtension(name) == ".xli")
            findings.push_back(
                {U(name), 0, XliFindingKind::ExtensionCase,
                 std::string("its extension is not exactly '.xli' (letter case counts), ") + kNeverRead});
        else if (name.find('.') == std::string::npos && StartsWithXliHeader(dir + name))
            findings.push_back({U(name), 0, XliFindingKind::NoExtension,
                                std::string("it starts with the two header numbers of an XLI file but has no "
                                            "extension '.xli', ") +
                                    kNeverRead});
    }
}

} // namespace

const char* GetXliFindingKindName(XliFindingKind kind) {
    switch (kind) {
    case XliFindingKind::HeaderMissing:
        return "header-missing";
    case XliFindingKind::HeaderCount:
        return "header-count";
    case XliFindingKind::NameChecksum:
        return "name-checksum";
    case XliFindingKind::LostEntry:
        return "lost-entry";
    case XliFindingKind::EmptiedField:
        return "emptied-field";
    case XliFindingKind::EntryChecksum:
        return "entry-checksum";
    case XliFindingKind::MissingXFile:
        return "missing-xfile";
    case XliFindingKind::BadXFile:
        return "bad-xfile";
    case XliFindingKind::MissingTexture:
        return "missing-texture";
    case XliFindingKind::DuplicateId:
        return "duplicate-id";
    case XliFindingKind::UnlistedFile:
        return "unlisted-file";
    case XliFindingKind::ExtensionCase:
        return "extension-case";
    case XliFindingKind::NoExtension:
        return "no-extension";
    case XliFindingKind::IdTaken:
        return "id-taken";
    case XliFindingKind::XliOverwrite:
        return "xli-overwrite";
    case XliFindingKind::FileOverwrite:
        return "file-overwrite";
    case XliFindingKind::BaseChecksum:
        break;
    }
    return "base-checksum";
}

std::vector<XliFinding> ValidateCatalogue(const std::string& ansiDir, const Catalogue& c,
                                          const std::vector<std::int32_t>& stored,
                                          const std::string& fallbackDir) {
    std::vector<XliFinding> findings;
    const std::vector<std::string> xfilesDirs = XFilesDirs(ansiDir, fallbackDir);
    // The entries the reader stored of record r.
    const auto readCount = [&](std::size_t r) {
        const std::int32_t n = r < stored.size() ? stored[r] : 0;
        return std::min<std::size_t>(static_cast<std::size_t>(std::max(n, 0)), c[r].Models.size());
    };

    // Every read entry by ID, in catalogue order, for the duplicate findings.
    std::map<std::int32_t, std::vector<std::pair<std::size_t, std::size_t>>> byId;
    for (std::size_t r = 0; r < c.size(); ++r)
        for (std::size_t k = 0; k < readCount(r); ++k)
            byId[c[r].Models[k].ID].emplace_back(r, k);

    std::map<std::string, XFileCheck> xfiles; // by X-file name (ANSI), each read once
    for (std::size_t r = 0; r < c.size(); ++r) {
        const xlimodels& rec = c[r];
        const std::string file = U(rec.xliFile);
        const std::int32_t count = r < stored.size() ? stored[r] : 0;
        if (!rec.HeaderSet[0] || !rec.HeaderSet[1]) {
            findings.push_back({file, 0, XliFindingKind::HeaderMissing,
                                "the file does not start with its two header numbers"});
        } else {
            if (rec.Header[1] != count)
                findings.push_back({file, 0, XliFindingKind::HeaderCount,
                                    "the header counts " + std::to_string(rec.Header[1]) + " entries, " +
                                        std::to_string(count) + " were found"});
            const std::int32_t name = CalcXLIChecksumFromPath(rec.xliFile);
            if (rec.Header[0] != name)
                findings.push_back({file, 0, XliFindingKind::NameChecksum,
                                    "the header holds " + std::to_string(rec.Header[0]) +
                                        ", the name gives " + std::to_string(name)});
        }
        // Emptied fields stand before the other findings of their entry.
        const auto emptied = EmptiedFields(ansiDir + rec.xliFile);
        auto nextEmptied = emptied.begin();
        const auto reportEmptied = [&](int upTo) {
            for (; nextEmptied != emptied.end() && nextEmptied->first <= upTo; ++nextEmptied)
                findings.push_back(
                    {file, nextEmptied->first, XliFindingKind::EmptiedField,
                     nextEmptied->second +
                         " was read as empty: its text holds a character above U+00FF, or bytes "
                         "that are not UTF-8"});
        };
        for (std::size_t k = 0; k < readCount(r); ++k) {
            const xlimodel& m = rec.Models[k];
            const int entry = static_cast<int>(k) + 1;
            reportEmptied(entry);
            // The X-file's size counts from where it would be found: the directory's own, else the
            // fallback's.
            const bool own = fallbackDir.empty() || FileExists(xfilesDirs[0] + m.XFile);
            const std::int32_t expected =
                CalcNewModelChecksum(rec.xliFile, m.XFile, own ? ansiDir : fallbackDir);
            if (m.Checksum != expected)
                findings.push_back({file, entry, XliFindingKind::EntryChecksum,
                                    "the entry holds " + std::to_string(m.Checksum) +
                                        ", this file's name and the X-file's size give " +
                                        std::to_string(expected)});
            if (!m.XFile.empty()) {
                auto it = xfiles.find(m.XFile);
                if (it == xfiles.end()) it = xfiles.emplace(m.XFile, CheckXFile(xfilesDirs, m.XFile)).first;
                const XFileCheck& x = it->second;
                if (!x.exists)
                    findings.push_back({file, entry, XliFindingKind::MissingXFile,
                                        "scenes/xfiles/" + U(m.XFile) + " does not exist"});
                else if (!x.error.empty())
                    findings.push_back({file, entry, XliFindingKind::BadXFile, U(m.XFile) + ": " + x.error});
                for (const auto& [written, resolved] : x.missingTextures)
                    findings.push_back({file, entry, XliFindingKind::MissingTexture,
                                        U(m.XFile) + " names the texture " + U(written) +
                                            ", which resolves to " + U(resolved) + " (not found)"});
            }
            const auto& sameId = byId[m.ID];
            if (sameId.size() > 1) {
                std::string others;
                for (const auto& [r2, k2] : sameId) {
                    if (r2 == r && k2 == k) continue;
                    others += (others.empty() ? "" : ", ") + U(c[r2].xliFile) + ":" + std::to_string(k2 + 1);
                }
                findings.push_back({file, entry, XliFindingKind::DuplicateId,
                                    "the ID " + std::to_string(m.ID) + " is also in " + others});
            }
        }
        reportEmptied(INT_MAX);
        for (std::int32_t k = count; k < rec.NumModels; ++k)
            findings.push_back(
                {file, k + 1, XliFindingKind::LostEntry,
                 "counted by its type word but not read (an incomplete entry, or a type word the "
                 "reader does not see)"});
    }
    CheckLeftOutFiles(ansiDir, findings);
    return findings;
}
