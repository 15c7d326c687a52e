// The game directory and the program directory: the globals that the rest of the program reads, the lookups
// that find the game directory at start-up, the settings file that keeps it, and the folder browser that lets
// the user choose it.
//
// Directories are 8-bit ANSI strings (Windows-1252) of native absolute paths, as sys.h describes.
#pragma once

#include "platform/sys/settings.h"
#include "platform/ui/ui.h"

#include <string>
#include <string_view>

// The game's installation directory: a native absolute path ending with '/', empty while unknown. Written by
// the game-directory search at start-up and by the folder chooser; read by the catalogue loader, the dialogs,
// the X-file chooser and the viewer's overlay.
extern std::string VekDir;
// 1 while VekDir names a game directory, else 0. Written with VekDir; read by the menu and the viewer's
// overlay.
extern int isVekDir;
// The program directory (no trailing separator): where the program's own files lie, the default model's
// "scenes/xfiles" among them. Written once at start-up; read by the viewer's fallback to the default model.
extern std::string gVoxaDir;

// ---------------------------------------------------------------------------------------------------------------
// discovery.cpp: the lookups, the settings file and the search at start-up

// The settings file: VekVoxa.ini in $XDG_CONFIG_HOME/vekvoxa/ (default ~/.config/vekvoxa/). Empty when no
// home folder is known or its path cannot be held in Windows-1252; `problem`, when given, then says which
// (UTF-8, the path's refusal for the second).
std::string GetSettingsPath(std::string* problem = nullptr);

// `dir` as a game directory: made absolute (against the current directory), letters matched to the folders on
// disk where the spelling differs only in case, and ending with '/'.
std::string GetGameDirPath(std::string_view dir);

// Key "VekDir" of section "setup" of the settings file into vekDir (made a game directory path). 1 when the
// value is not empty; otherwise vekDir is empty and the result 0.
int getVekDirFromIni(std::string& vekDir, const std::string& settingsPath);
// 1 when "vek.exe" or "Tessarin.exe" (either spelled in any case) lies in `startDir`; vekDir is then
// `startDir` ending with '/'. Otherwise (an empty `startDir` too) 0 and vekDir is untouched.
int getVekDirFromgVoxaDir(std::string& vekDir, const std::string& startDir);

// The directory named by an installer's uninstall text: the path after the marker "ISUNINST.EXE -F"
// (upper-cased, trimmed, without its quotes) cut at its last separator, ending with '\'. False when the text
// lacks the marker or the path has no folder.
bool GetUninstallDirectory(std::string_view uninstallText, std::string& dosDir);
// A Windows path "X:\..." of the Wine prefix `nativePrefix` as a game directory path, through the prefix's
// dosdevices links. False when it names no drive of the prefix, or when the drive's folder cannot be held in
// Windows-1252 (`refusal`, when given, then holds the refusal).
bool GetPrefixPath(const std::string& nativePrefix, std::string_view dosPath, std::string& ansiDir,
                   std::string* refusal = nullptr);
// The installers' entries in the registry of the Wine prefix `nativePrefix` ("Vek!" uninstall text, then the
// "InstallLocation" of "Tessarin_is1" and of "Vek_is1"; each under its own key, else under Wow6432Node). 1
// when at least one gives a directory; vekDir then holds the last one's. 0 when none does; vekDir untouched.
// An entry that Windows-1252 cannot hold counts as absent; `refusal`, when given, holds its refusal.
int GetInstallPathFromPrefix(std::string& vekDir, const std::string& nativePrefix,
                             std::string* refusal = nullptr);
// The same in the prefix of $WINEPREFIX, else ~/.wine.
int GetInstallPathFromReg(std::string& vekDir, std::string* refusal = nullptr);

// Writes `vekDir` as key "VekDir" of section "setup", creating the settings folder first. "" on success, else
// the system's reason (UTF-8); for an empty `settingsPath`, why there is none.
std::string WriteVekDirToSettings(const std::string& settingsPath, const std::string& vekDir);
// Command 1002's write of VekDir: on failure shows "Problem writing file!" with the path and the reason. 1 on
// success, else 0.
int WriteVekDirSettings(const std::string& settingsPath);

enum class VekDirSource { None, CommandLine, Settings, StartDir, Registry };

struct VekDirStartOptions {
    std::string startDir;     // the working directory at start (where vek.exe is looked for); "" for none
    std::string settingsPath; // the settings file (GetSettingsPath())
    bool hasGameDirOverride = false;
    std::string gameDirOverride; // --game-dir: taken as a settings value would be, never written
};

struct VekDirStartResult {
    VekDirSource source = VekDirSource::None;
    std::string settingsError; // the reason when writing the settings file failed; "" otherwise
    std::string pathRefusal;   // nothing found, and a registry entry was refused as a path: the refusal
};

// The search at start-up: --game-dir, the settings file, the start directory, the registry, in this order;
// the first that gives a directory sets VekDir and isVekDir to 1; the second and third write it to the
// settings file (a failure there is returned, not shown). When none does: message 40013 with caption 40014,
// and isVekDir 0.
VekDirStartResult GetVekDirAtStartUp(const VekDirStartOptions& options);

// ---------------------------------------------------------------------------------------------------------------
// browse.cpp: the folder browser's callback

// What the folder browser shows for the selected folder `nativePath` on a drive of type `type`: the path as
// its status text; OK only for a folder on a fixed drive whose path, with the separator the game directory
// adds, stays within the system's path limit and can be held in Windows-1252 (else the status text is the
// path's refusal).
UiFolderStatus GetFolderStatus(const std::string& nativePath, DriveType type);
// The same with the drive type from the mount table.
UiFolderStatus GetInstallPathByUserCB(const std::string& nativePath);

// ---------------------------------------------------------------------------------------------------------------
// browse_user.cpp: the folder browser (needs a UI backend)

// Shows the folder browser (title 40001) on the folder in InstallDir. 1 when the user confirmed a folder:
// InstallDir then holds it ending with '/' ("/" for the root). 0 on cancel, InstallDir unchanged.
int GetInstallPathByUser(std::string& InstallDir, UiHandle owner);
