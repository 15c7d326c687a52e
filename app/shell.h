// The application shell of the window program: start-up, the main loop, the main window's procedure and its
// commands, the About box with its links. Qt-free: it talks to the windowing layer through platform/ui/ui.h
// only, so tests drive it on the recording backend.
#pragma once

#include "resources/resources.h"
#include "platform/ui/ui.h"

#include <cstdint>
#include <optional>
#include <string>

// The program's home page, which the About box's links open.
constexpr const char* kHomePage = "https://vekvoxa.example.org/";

// What the command line asks of a run, and the directories it starts with. Every path is absolute and ANSI.
struct ShellOptions {
    // --game-dir: the game directory for this run, never written to the settings.
    std::optional<std::string> gameDir;
    std::string xFile;      // a model to show at start, empty for none
    std::string programDir; // gVoxaDir: where the program's own files lie
    std::string startDir;   // the working directory at start; empty when Windows-1252 cannot hold it
};

// The exit codes of the window program besides 0: a usage error, and a run that could not go on (no memory,
// the program's own folder refused).
constexpr int kShellExitFailure = 1;
constexpr int kShellExitUsage = 2;

// ---------------------------------------------------------------------------------------------------------------
// command_line.cpp: the paths the program starts with, each made ANSI once

// Reads the command line into `options` (paths made absolute, then ANSI). -1 when the program should run;
// otherwise the exit code to end with: 0 after --help or --version, kShellExitUsage after a usage error (the
// message and the usage on stderr). A path that Windows-1252 cannot hold, and a --game-dir that is no
// directory, are usage errors.
int ReadCommandLine(int argc, const char* const* argv, ShellOptions& options);
// The program directory (`nativeProgramDir`, from ProgramDirectory()) and the working directory into
// `options`. False, with the refusal (UTF-8) in `problem`, when the program directory cannot be held in
// Windows-1252: the program cannot find its own files. A working directory that cannot be held is left empty
// (with a note on stderr), so the start-up search skips it.
bool ReadStartDirectories(const std::string& nativeProgramDir, ShellOptions& options, std::string& problem);

// ---------------------------------------------------------------------------------------------------------------
// shell_start.cpp: start-up and the main loop

// The main window. Written by InitInstance; read by the commands and the dialogs as their owner.
extern UiHandle g_hMainWindow;
// The main window's title, "Vek Voxa 1.0.0.7". Written by WinMain; read by InitInstance.
extern std::string szTitle;
// The window class name, string 109. Written by WinMain (kept for the string's sake; nothing reads it on
// Linux).
extern std::string szWindowClass;
// The main loop runs while this is nonzero. Written by WinMain (1) and WndProc (0 on Escape and destroy).
extern std::uint32_t MainLoop;
// The working directory at start, where the game's executable is looked for and where command 1002 looks when
// the chooser leaves no directory. Written by InitInstance; read by the command.
extern std::string gStartDir;
// True while VekDir is the one --game-dir gave: it is never written to the settings file. Written by
// InitInstance and by command 1002 when the user confirms a folder.
extern bool gVekDirFromCommandLine;

// The program's whole run: start-up, the main loop, the release of the viewer. Returns the exit code: 0, or
// kShellExitFailure after running out of memory (message 40032 shown; the program ends instead of aborting).
int WinMain(const ShellOptions& options);
// Start-up in the order of the original: main window (hidden), game directory, device, default model, font,
// catalogue, the command line's model, window shown. Returns 0 when the main window cannot be made.
int InitInstance(const ShellOptions& options);
// A text of the version data ("FileVersion", "LegalCopyright", ...) as an ANSI string of at most 99
// characters.
std::string GetVersionText(const char* key);
// The program's version ("1.0.0.7").
std::string GetFileVersion();

// ---------------------------------------------------------------------------------------------------------------
// shell_wndproc.cpp: the main window's procedure and its commands

std::intptr_t WndProc(UiHandle hWnd, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Enables (or greys) the XLI items 1005, 1008, 1006, 1013 and the gallery 1014, in this order.
void SetXLIMenuItems(bool enabled);
// Command 1002: the game directory chosen by the user, accepted when it holds XLI files.
void ChooseVekDir();
// Command 1003 and a model named on the command line or dropped on the window: shows the .x file at scale
// 0.5.
void ShowXFile(const std::string& ansiPath);
// The same for a native (UTF-8) path, a file dropped on the window: one that Windows-1252 cannot hold is
// refused with the path's refusal, and nothing else happens.
void ShowNativeXFile(const std::string& nativePath);

// ---------------------------------------------------------------------------------------------------------------
// about.cpp: the About box and its links

// The open About box, or a handle that names no live window. Written by OpenAboutBox and About.
extern UiHandle hwndAboutDlg;
void OpenAboutBox();
std::intptr_t About(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Turns the static control `id` of `hwndParent` into a link. Returns 1.
int ConvertStaticToHyperlink(UiHandle hwndParent, int id);

// ---------------------------------------------------------------------------------------------------------------
// xli_commands.cpp: the XLI menu's commands

void RunXLIInfoCommand();    // 1005
void RunDuplicatesCommand(); // 1006
void RunCreateXLICommand();  // 1008
void RunWriteIDsCommand();   // 1013
void RunCheckModCommand();   // 1101
void RunGalleryCommand();    // 1014
// After command 1002 accepted a directory: an open information dialog and an open gallery show the new
// catalogue.
void RefillXLIInfoDialog();
// After command 1002 rejected a directory: an open information dialog is emptied and closed, and so is an
// open gallery.
void CloseXLIInfoDialog();
// The end of the main window: the gallery's background work stops and the gallery closes.
void CloseGalleryWindow();
// After the catalogue was read again from disk: an open duplicate-ID dialog shows the duplicates of the new
// catalogue (none: its lists are empty).
void RefillDuplicatesDialog();
// After the game directory lost its last XLI file: an open duplicate-ID dialog closes.
void CloseDuplicatesDialog();

// ---------------------------------------------------------------------------------------------------------------
// shell_watch.cpp: what changes on disk shows at once
//
// The shown model is read again when its X-file or one of its textures changes (ReloadShownModel: zoom, turn
// and scale kept; a file that does not read keeps the picture and says why in the overlay); the catalogue is
// read again when an XLI file of the game directory is added, changed or removed. Each waits until the files
// have been quiet for a moment. Nothing runs while nothing changes.

// Starts watching the shown model and the game directory (end of InitInstance); from then on every model
// load watches its own files.
void StartWatching();
void StopWatching(); // end of the run
// VekDir changed (command 1002): its XLI files are watched from now on.
void WatchGameDirectory();
// Loads gAllXLI from VekDir. The messages of the load are shown, with `onlyNewMessages` only those that the
// last load did not show (a file broken in the same way is told about once, not at every save of another).
void LoadGameCatalogue(bool onlyNewMessages);
// The game directory's XLI files changed: the catalogue is taken in as after choosing the directory again
// (without the folder browser, the settings or a change of the current directory), and every open dialog on
// it refills; a directory left without XLI files is refused as then, its message shown once.
void ReloadCatalogue();
