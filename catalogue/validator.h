// The validator: what is wrong with the XLI files of a game directory, judged by the rules of the game and of
// the loader (header numbers, checksums, entries the reader loses or empties, X-files and their textures,
// duplicate IDs, files that look like model lists but are never read). No Qt, no GL: it reads the X-files
// with formats/xfile and resolves their textures by the viewer's rule (GetTexturePath).
#pragma once

#include "catalogue/catalogue.h"

#include <cstdint>
#include <string>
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
};
// The kind's name as the linter prints it ("header-missing", "no-extension").
const char* GetXliFindingKindName(XliFindingKind kind);

struct XliFinding {
    std::string file; // the XLI file's name (UTF-8)
    int entry = 0;    // from 1; 0 for the file as a whole
    XliFindingKind kind = XliFindingKind::HeaderMissing;
    std::string reason; // one sentence without a final stop (UTF-8)
};

// The findings of the game directory `ansiDir` (ANSI, ending with '/') whose catalogue the loader built as
// `catalogue`, with the reader's count of entries per record in `stored` (IniXLIModelsStruct). Per record in
// order: its header findings, then per read entry its emptied fields, checksum, X-file, textures and
// duplicates, then its lost entries; after the records, the files of the directory that are never read. Every
// X-file is read once. Shows no message and leaves the current directory as it is.
std::vector<XliFinding> ValidateCatalogue(const std::string& ansiDir, const Catalogue& catalogue,
                                          const std::vector<std::int32_t>& stored);
