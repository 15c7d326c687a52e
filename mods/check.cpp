// The check of a mod folder against a game directory.
#include "mods/mods.h"

#include "platform/sys/sys.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// The real path of a native path (links followed), or "" when it cannot be found.
std::string RealPath(const std::string& nativePath) {
    // Given a null buffer, realpath allocates the result; the unique_ptr hands it back to free.
    // Any failure, such as a missing part or no permission, gives "".
    std::unique_ptr<char, decltype(&std::free)> real(realpath(nativePath.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// Whether `inner` lies below `outer` (both real paths).
bool IsBelow(const std::string& inner, const std::string& outer) {
    // The root needs no extra '/'. Otherwise "/a" would wrongly hold "/ab", which the trailing
    // separator rules out. A path equal to outer is not below it, because of the strict size
    // check.
    const std::string prefix = outer == "/" ? outer : outer + "/";
    return inner.size() > prefix.size() && inner.compare(0, prefix.size(), prefix) == 0;
}

// Findings carry UTF-8 text, while catalogue file names are ANSI.
std::string U(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

// Whether two files hold the same bytes (both readable); files that cannot be read count as different.
bool SameBytes(const std::string& ansiA, const std::string& ansiB) {
    struct stat a {
    }, b{};
    // The stat calls come first so that files of different sizes are told apart without reading
    // either one.
    if (stat(DiskPath(ansiA).c_str(), &a) != 0 || stat(DiskPath(ansiB).c_str(), &b) != 0) return false;
    if (a.st_size != b.st_size) return false;
    const ReadResult ra = ReadWholeFile(ansiA), rb = ReadWholeFile(ansiB);
    return ra.failure == ReadFailure::None && rb.failure == ReadFailure::None && ra.bytes == rb.bytes;
}

// The game file that `ansiRel` (relative, '/' separators) would replace: its path relative to the game
// directory as spelled on disk, or "" when the game has no such file.
std::string GameFileFor(const std::string& ansiGameDir, const std::string& ansiRel) {
    if (!FileExists(ansiGameDir + ansiRel)) return {};
    // DiskPath gives the on-disk spelling. Cutting the game directory's part leaves the relative
    // name as the game spells it, and the whole path is kept when the prefixes differ.
    const std::string nativeDir = DiskPath(ansiGameDir), nativeFile = DiskPath(ansiGameDir + ansiRel);
    return nativeFile.compare(0, nativeDir.size(), nativeDir) == 0 ? nativeFile.substr(nativeDir.size())
                                                                   : nativeFile;
}

// The base file whose name checksum `checksum` is, for the reason's words.
const char* BaseFileName(std::int32_t checksum) {
    // Any checksum other than the first two gives base2.xli. This is only called for checksums
    // that IsGuardedNameChecksum accepted.
    return checksum == kGuardedNameChecksums[0]   ? "base_objects.xli"
           : checksum == kGuardedNameChecksums[1] ? "base_trains.xli"
                                                  : "base2.xli";
}

} // namespace

ModDirProblem GetModDirProblem(const std::string& nativeGameDir, const std::string& nativeModDir) {
    struct stat st {};
    if (nativeModDir.empty() || stat(nativeModDir.c_str(), &st) != 0)
        return errno == EACCES ? ModDirProblem::Unreadable : ModDirProblem::Missing;
    if (!S_ISDIR(st.st_mode)) return ModDirProblem::NotADirectory;
    // Real paths are compared, so a link to the game directory counts as the game directory
    // itself.
    const std::string game = RealPath(nativeGameDir), mod = RealPath(nativeModDir);
    if (mod.empty()) return ModDirProblem::Unreadable;
    if (mod == game) return ModDirProblem::SameAsGame;
    if (IsBelow(mod, game)) return ModDirProblem::InsideGame;
    if (IsBelow(game, mod)) return ModDirProblem::HoldsGame;
    std::error_code ec;
    fs::directory_iterator it(mod, ec);
    // Listing the folder needs both read and search permission on it.
    if (ec || access(mod.c_str(), R_OK | X_OK) != 0) return ModDirProblem::Unreadable;
    if (it == fs::directory_iterator()) return ModDirProblem::Empty;
    std::string ansiMod;
    std::vector<std::string> names;
    // ListFiles is filtered on ".xli", and every name is checked again with HasXliExtension. The
    // refusal text describes that check as an exact '.xli' ending.
    if (!NativeToAnsiPath(mod, ansiMod) || !ListFiles(ansiMod + "/", ".xli", names))
        return ModDirProblem::Unreadable;
    if (std::none_of(names.begin(), names.end(), [](const std::string& n) { return HasXliExtension(n); }))
        return ModDirProblem::NoXliFile;
    return ModDirProblem::None;
}

std::string DescribeModDirProblem(ModDirProblem problem, const std::string& nativeModDir) {
    const std::string q = "'" + nativeModDir + "'";
    switch (problem) {
    case ModDirProblem::None:
        return {};
    case ModDirProblem::Missing:
        return q + " does not exist";
    case ModDirProblem::NotADirectory:
        return q + " is not a folder";
    case ModDirProblem::Unreadable:
        return "cannot read the folder " + q;
    case ModDirProblem::Empty:
        return "the mod folder " + q + " is empty";
    case ModDirProblem::NoXliFile:
        return "the mod folder " + q + " holds no XLI file (a file ending in exactly '.xli')";
    case ModDirProblem::SameAsGame:
        return "the mod folder " + q + " is the game directory itself";
    case ModDirProblem::InsideGame:
        return "the mod folder " + q + " lies inside the game directory";
    case ModDirProblem::HoldsGame:
        // HoldsGame leaves the switch so that every path reaches a return.
        break;
    }
    return "the mod folder " + q + " holds the game directory";
}

std::vector<XliFinding> CheckModAgainstGame(const std::string& ansiGameDir, const std::string& ansiModDir) {
    std::int32_t numMod = 0, numGame = 0;
    std::vector<std::int32_t> modStored, gameStored;
    // Both catalogues are loaded with their stored entry counts. Only the mod's catalogue is
    // validated, and the game directory is passed so the validation can refer to it.
    const Catalogue mod = IniXLIModelsStruct(ansiModDir, numMod, &modStored);
    const Catalogue game = IniXLIModelsStruct(ansiGameDir, numGame, &gameStored);
    std::vector<XliFinding> findings = ValidateCatalogue(ansiModDir, mod, modStored, ansiGameDir);

    // Names are compared after folding, so a mod file differing from a game file only in letter
    // case still replaces it.
    const auto folded = [](const std::string& ansi) { return FoldAsciiLatin1(AnsiToUtf8(ansi)); };
    std::map<std::string, std::size_t> modNames; // folded name -> record
    for (std::size_t r = 0; r < mod.size(); ++r)
        modNames.emplace(folded(mod[r].xliFile), r);

    // The game's entries that stay, by ID in catalogue order; and the game's XLI files by name checksum.
    std::map<std::int32_t, std::vector<std::string>> gameIds;
    std::map<std::int32_t, std::string> gameByChecksum;
    for (std::size_t r = 0; r < game.size(); ++r) {
        // Every game file is indexed by checksum, including those the mod replaces. A later file
        // with the same checksum does not displace the first.
        gameByChecksum.emplace(CalcXLIChecksumFromPath(game[r].xliFile), U(game[r].xliFile));
        // The IDs of a game file that the mod replaces are left out, because they would no longer
        // be in the game.
        if (modNames.count(folded(game[r].xliFile))) continue;
        // The stored count is clamped to the range 0 to the number of models, and a record without
        // a stored count gives 0. For example, a stored 5 with 3 models checks 3, and a stored -1
        // checks none.
        const std::int32_t n = r < gameStored.size() ? std::max(gameStored[r], 0) : 0;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), game[r].Models.size());
        for (std::size_t k = 0; k < count; ++k)
            gameIds[game[r].Models[k].ID].push_back(U(game[r].xliFile) + ":" + std::to_string(k + 1));
    }

    for (std::size_t r = 0; r < mod.size(); ++r) {
        const xlimodels& rec = mod[r];
        const std::string file = U(rec.xliFile);
        const std::int32_t nameChecksum = CalcXLIChecksumFromPath(rec.xliFile);
        if (IsGuardedNameChecksum(nameChecksum)) {
            XliFinding f{file,
                         0,
                         XliFindingKind::BaseChecksum,
                         "its name checksum " + std::to_string(nameChecksum) +
                             " is the one of the game's base file " + BaseFileName(nameChecksum) +
                             ", which new files must not carry",
                         {}};
            // The game's file with the guarded checksum is attached when the game has one.
            if (const auto g = gameByChecksum.find(nameChecksum); g != gameByChecksum.end())
                f.game.push_back(g->second);
            findings.push_back(std::move(f));
        }
        const std::string replaced = GameFileFor(ansiGameDir, rec.xliFile);
        // A mod file with exactly the game file's bytes replaces nothing that matters, so it is
        // not reported.
        if (!replaced.empty() && !SameBytes(ansiModDir + rec.xliFile, ansiGameDir + rec.xliFile))
            findings.push_back({file,
                                0,
                                XliFindingKind::XliOverwrite,
                                "it would replace the game's " + replaced +
                                    " with other bytes, and the models of that file would be gone",
                                {replaced}});
        const std::int32_t n = r < modStored.size() ? std::max(modStored[r], 0) : 0;
        const std::size_t count = std::min<std::size_t>(static_cast<std::size_t>(n), rec.Models.size());
        for (std::size_t k = 0; k < count; ++k) {
            const auto taken = gameIds.find(rec.Models[k].ID);
            if (taken == gameIds.end()) continue;
            std::string where;
            // All of the game's places for the ID are joined with commas, in catalogue order.
            for (const std::string& w : taken->second)
                where += (where.empty() ? "" : ", ") + w;
            findings.push_back(
                {file, static_cast<int>(k) + 1, XliFindingKind::IdTaken,
                 "the ID " + std::to_string(rec.Models[k].ID) + " is taken by the game's " + where,
                 taken->second});
        }
    }

    // Every other file of the mod, by path.
    const std::string nativeMod = DiskPath(ansiModDir);
    std::vector<std::string> others; // relative, native
    std::error_code ec;
    // Folders that cannot be read are skipped. Any other error ends the walk, and only the files
    // found so far are checked.
    for (fs::recursive_directory_iterator it(nativeMod, fs::directory_options::skip_permission_denied, ec),
         end;
         !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec)) continue;
        const std::string rel = it->path().lexically_relative(nativeMod).string();
        // Only top-level .xli files are the mod's catalogue files. An .xli file in a subfolder is
        // checked here as an ordinary file.
        if (rel.find('/') == std::string::npos) {
            std::string ansiName;
            if (NativeToAnsiPath(rel, ansiName) && HasXliExtension(ansiName)) continue; // a mod XLI file
        }
        others.push_back(rel);
    }
    // Sorting fixes the order of the FileOverwrite findings, whatever order the directory walk
    // returned.
    std::sort(others.begin(), others.end());
    for (const std::string& rel : others) {
        std::string ansiRel;
        if (!NativeToAnsiPath(rel, ansiRel)) continue; // the game's paths cannot hold it: nothing to replace
        const std::string replaced = GameFileFor(ansiGameDir, ansiRel);
        if (replaced.empty() || SameBytes(ansiModDir + ansiRel, ansiGameDir + ansiRel)) continue;
        findings.push_back({rel,
                            0,
                            XliFindingKind::FileOverwrite,
                            "it would replace the game's " + replaced + " with other bytes",
                            {replaced}});
    }
    return findings;
}
