// What the XLI commands of vekvoxa-cli share (list, dups, export-ids, compose, check): loading a game
// directory as list does, and the JSON text of models and messages, appended to one growing string.
#pragma once

#include "catalogue/catalogue.h"
#include "platform/sys/sys.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// The directory as the program holds VekDir: an absolute ANSI path ending with '/'. A relative DIR is made
// absolute first, since loading makes the game directory current for every file. False with `error` set when
// DIR cannot be a game directory.
bool GameDirectory(const std::string& given, std::string& ansiDir, std::string& error);

// A game directory loaded as list loads it: the catalogue, NumObjects, the reader's count per record.
struct LoadedGame {
    std::string dir; // ANSI, ending with '/'
    Catalogue catalogue;
    std::int32_t numObjects = 0;
    std::vector<std::int32_t> stored;
};
LoadedGame LoadGame(const std::string& ansiDir);

// One model as an object: the common fields, those of its class, Checksum (the form of list --json).
void AppendModelJson(std::string& out, const xlimodel& m);
// One message box as {"caption", "text", "icon"}.
void AppendMessageJson(std::string& out, const Message& m);
// A list `"messages": [...]` item per line at `indent`, closing with "]" (no trailing newline).
void AppendMessagesJson(std::string& out, const std::vector<Message>& messages, const char* indent);
