// The validator: what is wrong with the XLI files of a game directory, judged by the rules of the game and of
// the loader (header numbers, checksums, entries the reader loses or empties, X-files and their textures,
// duplicate IDs, files that look like model lists but are never read). No Qt, no GL: it reads the X-files
// with formats/xfile and resolves their textures by the viewer's rule (GetTexturePath).
#pragma once

#include "catalogue/catalogue.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

enum class XliFindingKind {
    HeaderMissing,  // the file does not start with its two header numbers
    HeaderCount,    // the header's entry count differs from the entries found
    NameChecksum,   // the header's name checksum does not belong to the file's name
    LostEntry,      // an entry that was counted (a line with a type word) but not read
    EmptiedField,   // a field read as empty: its text holds a character above U+00FF
    EntryChecksum,  // the entry's checksum differs from CalcNewModelChecksum for this file
    MissingXFile,   // the entry's X-file is not in scenes/xfiles
    BadXFile,       // the X-file cannot be read
    MissingTexture, // a texture of the X-file does not exist where GetTexturePath puts it
    DuplicateId,    // another entry carries the same ID
    UnlistedFile,   // an XLI file whose name Windows-1252 cannot hold: the catalogue leaves it out
    ExtensionCase,  // ".xli" in another letter case ("PACOTE.XLI"): never read
    NoExtension,    // no extension, but the file starts with the two header numbers: never read
    // The findings of a mod checked against a game directory (mods/):
    IdTaken,       // an entry of the mod carries an ID that an entry of the game (one that stays) carries too
    XliOverwrite,  // a mod XLI file would replace a game XLI file with other bytes
    FileOverwrite, // another mod file would replace a game file with other bytes
    BaseChecksum,  // a mod XLI file's name checksum is one of the game's base files (kGuardedNameChecksums)
};
// The kind's name as the linter prints it ("header-missing", "no-extension").
const char* GetXliFindingKindName(XliFindingKind kind);

struct XliFinding {
    XliFinding() = default;
    XliFinding(std::string file_, int entry_, XliFindingKind kind_, std::string reason_,
               std::vector<std::string> game_ = {})
        : file(std::move(file_)), entry(entry_), kind(kind_), reason(std::move(reason_)),
          game(std::move(game_)) {}

    std::string file; // the XLI file's name (UTF-8)
    int entry = 0;    // from 1; 0 for the file as a whole
    XliFindingKind kind = XliFindingKind::HeaderMissing;
    std::string reason; // one sentence without a final stop (UTF-8)
    // The game's side of a mod finding (UTF-8): "FILE:ENTRY" of every game entry with the ID (IdTaken), or
    // the game file's path relative to the game directory (the overwrites, BaseChecksum: none). Empty
    // otherwise.
    std::vector<std::string> game;
};

// The findings of the game directory `ansiDir` (ANSI, ending with '/') whose catalogue the loader built as
// `catalogue`, with the reader's count of entries per record in `stored` (IniXLIModelsStruct). Per record in
// order: its header findings, then per read entry its emptied fields, checksum, X-file, textures and
// duplicates, then its lost entries; after the records, the files of the directory that are never read. Every
// X-file is read once. Shows no message and leaves the current directory as it is.
// With `fallbackDir` (ANSI, ending with '/'; a mod's game directory) an X-file or texture that `ansiDir` does
// not hold is looked up there too, as it would be found after copying `ansiDir` into it.
std::vector<XliFinding> ValidateCatalogue(const std::string& ansiDir, const Catalogue& catalogue,
                                          const std::vector<std::int32_t>& stored,
                                          const std::string& fallbackDir = "");
