// resources: the program's fixed user-interface material in German, English and Brazilian Portuguese, as
// data: the string table, the dialog templates, the main menu with its accelerators, the icons and the
// version data. Texts are UTF-8. The layers below never include this header: a program registers the
// resources at start-up (RegisterResources); the system layer's LoadStringA and the windowing layer
// (platform/ui) read them through that registration, in the interface language.
#pragma once

#include "resources/ids.h"

#include "platform/sys/sys.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <string>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// strings.cpp

// The text of string-table entry `id` in `language` (UTF-8), or null for an unknown ID.
const char* GetResourceString(unsigned id, UiLanguage language);

// Makes the resources the ones the program reads: the string table for LoadStringA, and the templates, menu,
// accelerators, icons and version data for platform/ui (UiSetResources), each looked up in the interface
// language (GetUiLanguage) when it is read. Every program calls it first thing in main().
void RegisterResources();

// ---------------------------------------------------------------------------------------------------------------
// dialogs.cpp

// Dialog template 103, 1004, 1007 or 1020 (the gallery) in `language`; null for another ID. The template
// lives for the whole run. Controls stand in tab order; the layouts are the same in every language, only the
// texts differ.
const UiDialogTemplate* GetDialogTemplate(unsigned id, UiLanguage language);

// ---------------------------------------------------------------------------------------------------------------
// menus.cpp

// Menu 109 in `language`: the popups "File" and "XLI" and the item "Info..." on the bar; the four XLI
// commands and the gallery are created greyed. Empty for another ID.
std::vector<UiMenuItem> GetMenu(unsigned id, UiLanguage language);
// Accelerator table 109: Alt with the quit item's letter of `language` ("b", "q" or "f") and Alt+F4, both
// command 105. Empty for another ID.
std::vector<UiAccelerator> GetAccelerators(unsigned id, UiLanguage language);

// ---------------------------------------------------------------------------------------------------------------
// icons.cpp

// Icon 107 or 108 as the bytes of a PNG file (RGBA); empty for another ID.
std::vector<std::uint8_t> GetIcon(unsigned id);

// ---------------------------------------------------------------------------------------------------------------
// version.cpp

// An entry of the version data in `language` (UTF-8): "FileVersion" (the project's version, 1.0.0.7),
// "ProductVersion", "ProductName", "FileDescription", "CompanyName", "LegalCopyright", "Comments". Empty for
// another key.
std::string GetVersionString(const char* key, UiLanguage language);
