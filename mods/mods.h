// mods/: a mod folder checked against a game directory before it goes in, and a mod packed to share. No Qt,
// no GL, no UI calls: the CLI prints what these return and the window shows it.
//
// A mod folder is a folder in the game directory's layout: XLI files at its root, X-files under
// scenes/xfiles/, textures where the X-files and the entries name them (any letter case, as in a game
// directory).
#pragma once

#include "catalogue/validator.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// check.cpp

// Why a folder cannot be checked as a mod of a game directory.
enum class ModDirProblem {
    None,
    Missing,       // nothing of that name
    NotADirectory, // a file, not a folder
    Unreadable,    // cannot be listed
    Empty,         // holds nothing
    NoXliFile,     // holds no file with the extension ".xli"
    SameAsGame,    // the game directory itself (a usage error)
    InsideGame,    // a folder inside the game directory (a usage error)
    HoldsGame,     // a folder that holds the game directory (a usage error)
};
// Whether the problem is a wrong pairing of the two folders rather than a bad folder.
constexpr bool IsModDirUsageProblem(ModDirProblem p) {
    return p == ModDirProblem::SameAsGame || p == ModDirProblem::InsideGame || p == ModDirProblem::HoldsGame;
}
// Judges the mod folder `nativeModDir` against the game directory `nativeGameDir` (both native, absolute; the
// game directory exists). Links are followed, so a link to the game directory counts as the game directory.
ModDirProblem GetModDirProblem(const std::string& nativeGameDir, const std::string& nativeModDir);
// The problem in English words with the folder's name in it (the CLI's message).
std::string DescribeModDirProblem(ModDirProblem problem, const std::string& nativeModDir);

// What would go wrong if the mod folder `ansiModDir` were copied into the game directory `ansiGameDir` (both
// ANSI, absolute, ending with '/', without a problem above). First the validator's findings on the mod's own
// XLI files (X-files and textures looked up in the mod, then in the game); then per mod XLI file in catalogue
// order its BaseChecksum, XliOverwrite and the IdTaken of its entries (against the game entries of the XLI
// files the mod leaves in place); then FileOverwrite per other mod file, by path. Paths in findings are
// relative (to the mod, `game` to the game directory), UTF-8, with '/'. Loading messages go to the message
// sink; the current directory changes as loading changes it.
std::vector<XliFinding> CheckModAgainstGame(const std::string& ansiGameDir, const std::string& ansiModDir);

// ---------------------------------------------------------------------------------------------------------------
// pack.cpp

// One file of a pack: where it is read and where it goes.
struct ModPackFile {
    std::string relPath;  // relative to the game directory, as spelled on disk, '/' separators (UTF-8)
    std::string diskPath; // native, absolute
};
// A needed file that cannot go into the pack.
struct ModPackMissing {
    std::string file;  // the path as the model names it, relative to the game directory (UTF-8)
    std::string model; // the model that needs it: "FILE:ENTRY (ID n, name)" (UTF-8)
    std::string why;   // "missing", "outside the game directory", "the X-file cannot be read: ..."
};
// What a pack of one XLI file holds: every file its models need, sorted by relPath, each once; or the files
// that cannot go in; or an `error` that stops it before (the XLI file is not there or not an XLI file).
struct ModPackPlan {
    std::vector<ModPackFile> files;
    std::vector<ModPackMissing> missing;
    std::string error; // UTF-8, empty when the plan was made
};
// The files that XLI file `xliName` (ANSI, a name in `ansiGameDir`; letter case ignored when no file has that
// exact name) of the game directory `ansiGameDir` (ANSI, absolute, ending with '/') needs: itself, its
// X-files (scenes/xfiles), every texture those X-files name (GetTexturePath, from the X-file's folder) and
// the textures its object entries name (TexturePath1/2, by the same rule; "-" names none). A path that
// resolves outside the game directory (rooted, a drive, ".." above it, or a link out of it) is refused as a
// missing file is. Loading messages go to the message sink; the current directory changes as loading changes
// it.
ModPackPlan PlanModPack(const std::string& ansiGameDir, const std::string& xliName);

// Whether `nativeOut` names a zip archive (ends in ".zip", letter case ignored) rather than a folder.
bool IsZipPackPath(const std::string& nativeOut);
// Writes the plan's files (a plan without missing files or error) to `nativeOut`, which must not exist: a zip
// archive (entries sorted by path, deflated, file times kept) or a folder (files at their paths, times kept).
// Everything goes to a temporary name beside `nativeOut` first and is moved into place at the end; a failure
// leaves nothing behind. Returns an empty string on success, else the reason (UTF-8).
std::string WriteModPack(const ModPackPlan& plan, const std::string& nativeOut);
