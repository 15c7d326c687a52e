// vekvoxa-cli check DIR [--json]: a linter for modders. It loads DIR as 'list' does and judges what was read.
#include "cli.h"
#include "cli_xli.h"

#include "compose/compose.h"
#include "duplicates/duplicates.h"
#include "formats/xfile/xfile.h"
#include "viewer/viewer.h"

#include <dirent.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <optional>

namespace {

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
    "Messages of loading go to stderr as 'caption: text'. Exit 1 when there is any finding, else 0.\n"
    "\n"
    "  --json   print one JSON object instead: directory, findings (file, entry or null, kind, reason),\n"
    "           messages.\n";

using CheckSettings = DirSettings;

struct Finding {
    std::string file; // UTF-8
    int entry = 0;    // from 1; 0 for the file as a whole
    const char* kind = "";
    std::string reason; // UTF-8
};

std::string U(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

// What the X-file of an entry holds for the check: whether it exists and reads, and its missing textures.
struct XFileCheck {
    bool exists = false;
    std::string error;                                                // UTF-8, when it cannot be read
    std::vector<std::pair<std::string, std::string>> missingTextures; // (name as written, resolved), ANSI
};

XFileCheck CheckXFile(const std::string& xfilesDir, const std::string& xFile) {
    XFileCheck c;
    c.exists = FileExists(xfilesDir + xFile);
    if (!c.exists) return c;
    XMesh mesh;
    XLoadError error;
    if (!LoadXFile(xfilesDir + xFile, mesh, error)) {
        c.error = error.describe();
        return c;
    }
    // Texture names resolve relative to the X-file's directory, which the model switch makes current.
    const std::string before = GetCurrentDir();
    SetCurrentDir(xfilesDir);
    for (const XMaterial& m : mesh.materials) {
        if (m.textureFilename.empty()) continue;
        const std::string resolved = GetTexturePath(m.textureFilename);
        const auto seen = std::find_if(c.missingTextures.begin(), c.missingTextures.end(),
                                       [&](const auto& t) { return t.second == resolved; });
        if (seen == c.missingTextures.end() && !FileExists(resolved))
            c.missingTextures.emplace_back(m.textureFilename, resolved);
    }
    SetCurrentDir(before);
    return c;
}

// The tokens of an XLI file that hold a character above U+00FF (bytes that are not UTF-8 included): the
// reader stores each as an empty field. Found by walking the tokens as the reader opens its entries: an entry
// opens at a token with a type word and takes ten tokens. Gives (entry from 1 or 0 outside entries, field
// name).
std::vector<std::pair<int, std::string>> EmptiedFields(const std::string& path) {
    static const char* const kVehicleFields[10] = {"VekType",   "ID",       "XFile",   "Scale",
                                                   "DispName",  "RefModel", "NotUsed", "MaxSpeed",
                                                   "MaxWagons", "Checksum"};
    static const char* const kObjectFields[10] = {"VekType",   "ID",           "XFile",        "Scale",
                                                  "DispName",  "TexturePath1", "TexturePath2", "RGBValue1",
                                                  "RGBValue2", "Checksum"};
    std::vector<std::pair<int, std::string>> found;
    const ReadResult file = ReadWholeFile(path);
    if (file.failure != ReadFailure::None) return found;
    const std::string text = DecodeXliText(file.bytes.data(), file.bytes.size());
    int entry = 0, position = -1; // position in the open entry, -1 outside
    bool isObject = false;
    ForEachXliToken(text, [&](std::string_view token) {
        const VekClass cls = GetVekClass(token);
        if (position < 0 && cls != VekClass::None) {
            ++entry;
            position = 0;
        } else if (position >= 0) {
            ++position;
        }
        if (cls != VekClass::None) isObject = cls == VekClass::Object;
        if (SysStringToLPCSTR(token).empty()) {
            if (position < 0)
                found.emplace_back(0, "a token outside the entries");
            else
                found.emplace_back(entry, (isObject ? kObjectFields : kVehicleFields)[position]);
        }
        if (position == 9) position = -1;
        return true;
    });
    return found;
}

// XLI files of the directory whose names Windows-1252 cannot hold (the listing leaves them out).
std::vector<std::string> UnlistedXliFiles(const std::string& ansiDir) {
    std::vector<std::string> names;
    DIR* d = opendir(DiskPath(ansiDir).c_str());
    if (!d) return names;
    while (const dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        std::string ansi;
        if (name.size() < 4 || name.compare(name.size() - 4, 4, ".xli") != 0 || Utf8ToAnsi(name, ansi))
            continue;
        names.push_back(name);
    }
    closedir(d);
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<Finding> CheckGame(const LoadedGame& game) {
    std::vector<Finding> findings;
    const Catalogue& c = game.catalogue;
    const std::string xfilesDir = game.dir + "scenes\\xfiles\\";

    // Every read entry by ID, in catalogue order, for the duplicate findings.
    std::map<std::int32_t, std::vector<std::pair<std::size_t, std::size_t>>> byId;
    {
        IDList ids, all, single;
        for (std::size_t r = 0; r < c.size(); ++r) {
            const std::size_t read =
                std::min<std::size_t>(static_cast<std::size_t>(game.stored[r]), c[r].Models.size());
            for (std::size_t k = 0; k < read; ++k)
                ids.push_back(c[r].Models[k].ID);
        }
        GetIDListDoublets(ids, all, single);
        for (std::int32_t id : single)
            byId[id];
        for (std::size_t r = 0; r < c.size(); ++r) {
            const std::size_t read =
                std::min<std::size_t>(static_cast<std::size_t>(game.stored[r]), c[r].Models.size());
            for (std::size_t k = 0; k < read; ++k) {
                const auto it = byId.find(c[r].Models[k].ID);
                if (it != byId.end()) it->second.emplace_back(r, k);
            }
        }
    }

    std::map<std::string, XFileCheck> xfiles; // by X-file name (ANSI), each read once
    for (std::size_t r = 0; r < c.size(); ++r) {
        const xlimodels& rec = c[r];
        const std::string file = U(rec.xliFile);
        const std::int32_t stored = game.stored[r];
        if (!rec.HeaderSet[0] || !rec.HeaderSet[1]) {
            findings.push_back(
                {file, 0, "header-missing", "the file does not start with its two header numbers"});
        } else {
            if (rec.Header[1] != stored)
                findings.push_back({file, 0, "header-count",
                                    "the header counts " + std::to_string(rec.Header[1]) + " entries, " +
                                        std::to_string(stored) + " were found"});
            const std::int32_t name = CalcXLIChecksumFromPath(rec.xliFile);
            if (rec.Header[0] != name)
                findings.push_back({file, 0, "name-checksum",
                                    "the header holds " + std::to_string(rec.Header[0]) +
                                        ", the name gives " + std::to_string(name)});
        }
        // Emptied fields stand before the other findings of their entry.
        const auto emptied = EmptiedFields(game.dir + rec.xliFile);
        auto nextEmptied = emptied.begin();
        const auto reportEmptied = [&](int upTo) {
            for (; nextEmptied != emptied.end() && nextEmptied->first <= upTo; ++nextEmptied)
                findings.push_back({file, nextEmptied->first, "emptied-field",
                                    nextEmptied->second +
                                        " was read as empty: its text holds a character above "
                                        "U+00FF, or bytes that are not UTF-8"});
        };
        const std::size_t read = std::min<std::size_t>(static_cast<std::size_t>(stored), rec.Models.size());
        for (std::size_t k = 0; k < read; ++k) {
            const xlimodel& m = rec.Models[k];
            reportEmptied(static_cast<int>(k) + 1);
            const int entry = static_cast<int>(k) + 1;
            const std::int32_t expected = CalcNewModelChecksum(rec.xliFile, m.XFile, game.dir);
            if (m.Checksum != expected)
                findings.push_back({file, entry, "entry-checksum",
                                    "the entry holds " + std::to_string(m.Checksum) +
                                        ", this file's name and " + "the X-file's size give " +
                                        std::to_string(expected)});
            if (!m.XFile.empty()) {
                auto it = xfiles.find(m.XFile);
                if (it == xfiles.end()) it = xfiles.emplace(m.XFile, CheckXFile(xfilesDir, m.XFile)).first;
                const XFileCheck& x = it->second;
                if (!x.exists) {
                    findings.push_back(
                        {file, entry, "missing-xfile", "scenes/xfiles/" + U(m.XFile) + " does not exist"});
                } else if (!x.error.empty()) {
                    findings.push_back({file, entry, "bad-xfile", U(m.XFile) + ": " + x.error});
                }
                for (const auto& [written, resolved] : x.missingTextures)
                    findings.push_back({file, entry, "missing-texture",
                                        U(m.XFile) + " names the texture " + U(written) +
                                            ", which resolves to " + U(resolved) + " (not found)"});
            }
            const auto dup = byId.find(m.ID);
            if (dup != byId.end()) {
                std::string others;
                for (const auto& [r2, k2] : dup->second) {
                    if (r2 == r && k2 == k) continue;
                    others += (others.empty() ? "" : ", ") + U(c[r2].xliFile) + ":" + std::to_string(k2 + 1);
                }
                findings.push_back({file, entry, "duplicate-id",
                                    "the ID " + std::to_string(m.ID) + " is also in " + others});
            }
        }
        reportEmptied(INT32_MAX);
        for (std::int32_t k = stored; k < rec.NumModels; ++k)
            findings.push_back(
                {file, k + 1, "lost-entry",
                 "counted by its type word but not read (an incomplete entry, or a type word the "
                 "reader does not see)"});
    }
    for (const std::string& name : UnlistedXliFiles(game.dir))
        findings.push_back({name, 0, "unlisted-file",
                            "its name cannot be written in Windows-1252, so the catalogue leaves it out"});
    return findings;
}

int Check(const CheckSettings& s) {
    std::string dir, error;
    if (!GameDirectory(s.directory, dir, error)) return Failure(error);
    std::optional<MessageRecorder> recorder;
    if (s.json) recorder.emplace();
    const ResolverListingScope listings; // the check is one operation: each folder is listed once
    const LoadedGame game = LoadGame(dir);
    const std::vector<Finding> findings = CheckGame(game);
    if (s.json) {
        std::string out = "{\n  \"directory\": ";
        AppendJsonString(out, s.directory);
        out += ",\n  \"findings\": [";
        for (std::size_t i = 0; i < findings.size(); ++i) {
            const Finding& f = findings[i];
            out += i ? ",\n    {\"file\": " : "\n    {\"file\": ";
            AppendJsonString(out, f.file);
            out += ", \"entry\": ";
            if (f.entry > 0)
                AppendJsonInt(out, f.entry);
            else
                out += "null";
            out += ", \"kind\": ";
            AppendJsonString(out, f.kind);
            out += ", \"reason\": ";
            AppendJsonString(out, f.reason);
            out += '}';
        }
        out += findings.empty() ? "],\n  " : "\n  ],\n  ";
        AppendMessagesJson(out, recorder->messages, "  ");
        out += "\n}\n";
        std::fwrite(out.data(), 1, out.size(), stdout);
    } else {
        for (const Finding& f : findings) {
            if (f.entry > 0)
                std::printf("%s:%d: %s: %s\n", f.file.c_str(), f.entry, f.kind, f.reason.c_str());
            else
                std::printf("%s: %s: %s\n", f.file.c_str(), f.kind, f.reason.c_str());
        }
        std::printf("%zu finding(s)\n", findings.size());
    }
    return findings.empty() ? kExitOk : kExitFailure;
}

} // namespace

int RunCheckCommand(const CliArgs& args) {
    CheckSettings s;
    const int code = ParseDirArgs(args, "check", kHelp, s);
    return code >= 0 ? code : Check(s);
}
