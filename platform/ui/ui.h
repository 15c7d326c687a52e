// platform/ui: the windowing operations Vek Voxa relies on, without Qt.
//
// The window procedure of the main window (WndProc) and the dialog procedures of the modeless dialogs talk to
// this interface only. Two backends implement it, chosen when a program is linked: platform/ui/qt/ on Qt
// Widgets (the window program, widget tests) and platform/ui/recording/ (tests that drive the procedures
// without a display).
//
// Handles name windows (the main window, dialogs). 0 is no window. A handle stays unique for the whole run,
// so a handle of a closed dialog never names a live window again (UiIsWindow).
//
// Texts handed in and out are 8-bit ANSI strings (Windows-1252), as the program's globals hold them; texts of
// the resources (templates, menus) are UTF-8. Everything runs on the UI thread, the one that started the
// program; other threads reach it only through UiPostToMainThread.
#pragma once

#include "platform/sys/sys.h"

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct GfxWindowContext;

using UiHandle = std::uintptr_t;

// ---------------------------------------------------------------------------------------------------------------
// Messages to window and dialog procedures, with the numbers of the original platform.

constexpr std::uint32_t kUiMsgDestroy = 0x0002;
constexpr std::uint32_t kUiMsgClose = 0x0010;
constexpr std::uint32_t kUiMsgKeyDown = 0x0100;    // wParam: key code (kUiKey*)
constexpr std::uint32_t kUiMsgInitDialog = 0x0110; // to a dialog procedure before the dialog is shown
constexpr std::uint32_t kUiMsgCommand = 0x0111; // wParam: UiMakeWParam(command or control ID, notification)
constexpr std::uint32_t kUiMsgMouseWheel = 0x020A; // wParam: UiMakeWParam(0, signed vertical delta)

// Notifications in the high word of a command's wParam.
constexpr std::uint16_t kUiNotifyClicked = 0;   // button, link
constexpr std::uint16_t kUiNotifySelChange = 1; // combo or list box selection changed by the user
constexpr std::uint16_t kUiNotifyActivate = 2;  // a tile of a tile view activated (Enter, double-click)
// An edit with kUiStyleNotify: its text changed by the user.
constexpr std::uint16_t kUiNotifyChange = 0x0300;

// Command IDs that close a dialog: OK, and Cancel, which the dialog's close box and Escape send.
constexpr unsigned kUiIdOk = 1;
constexpr unsigned kUiIdCancel = 2;

// Key codes of kUiMsgKeyDown.
constexpr unsigned kUiKeyEscape = 27;
constexpr unsigned kUiKeyAdd = 107;      // plus on the numeric keypad
constexpr unsigned kUiKeySubtract = 109; // minus on the numeric keypad
constexpr unsigned kUiKeyF4 = 115;

constexpr std::uintptr_t UiMakeWParam(unsigned low, unsigned high) {
    return static_cast<std::uintptr_t>((low & 0xFFFFu) | ((high & 0xFFFFu) << 16));
}
constexpr unsigned UiLoWord(std::uintptr_t w) {
    return static_cast<unsigned>(w & 0xFFFFu);
}
constexpr unsigned UiHiWord(std::uintptr_t w) {
    return static_cast<unsigned>((w >> 16) & 0xFFFFu);
}
// The signed wheel delta of a kUiMsgMouseWheel message (positive: turned away from the user).
constexpr int UiWheelDelta(std::uintptr_t w) {
    return static_cast<std::int16_t>(UiHiWord(w));
}

// A window or dialog procedure: returns nonzero when it handled the message (dialogs) or the message's
// result.
using UiProc = std::intptr_t (*)(UiHandle window, std::uint32_t message, std::uintptr_t wParam,
                                 std::intptr_t lParam);

// ---------------------------------------------------------------------------------------------------------------
// Resources: dialog templates, menus, accelerators and icons, as data (resources registers them).

enum class UiControlKind {
    Static,        // a text
    Icon,          // a static showing icon `iconId`
    GroupBox,      // a frame with a title
    Button,        // a push button
    DefaultButton, // the push button Enter presses
    Edit,          // a one-line text edit
    ComboList,     // a drop-down list (no typing)
    ListBox,       // a list of lines
    TileView,      // a grid of tiles, each a picture with its text under it (UiTileSet*)
};

// Control styles, combined.
enum UiControlStyle : unsigned {
    kUiStyleCentre = 1u << 0,            // text centred
    kUiStyleRight = 1u << 1,             // text right-aligned
    kUiStyleSunken = 1u << 2,            // sunken border (value fields)
    kUiStyleNoPrefix = 1u << 3,          // '&' is shown as it is
    kUiStyleMultiline = 1u << 4,         // a button's text on several lines
    kUiStyleVScroll = 1u << 5,           // vertical scroll bar
    kUiStyleBorder = 1u << 6,            // plain border
    kUiStyleAutoHScroll = 1u << 7,       // an edit scrolls horizontally as the user types
    kUiStyleNotify = 1u << 8,            // a list box reports selection changes, an edit every change
    kUiStyleTabStops = 1u << 9,          // a list box expands tabs in its lines (UiListSetTabStops)
    kUiStyleNoIntegralHeight = 1u << 10, // a list box keeps its exact height
    // In a resizable dialog: the control's right edge keeps its distance from the dialog's right edge, its
    // bottom edge from the dialog's bottom edge, or the whole control keeps its distance from the bottom.
    kUiStyleGrowRight = 1u << 11,
    kUiStyleGrowDown = 1u << 12,
    kUiStyleStickBottom = 1u << 13,
};

struct UiControlTemplate {
    int id = -1; // -1: a static without ID
    UiControlKind kind = UiControlKind::Static;
    std::string text;   // UTF-8; '&' marks a mnemonic unless kUiStyleNoPrefix; "\n" breaks a line
    unsigned style = 0; // UiControlStyle bits
    int x = 0, y = 0, cx = 0, cy = 0; // dialog units
    unsigned iconId = 0;              // UiControlKind::Icon
};

// A dialog: its size in dialog units and its controls in tab order.
struct UiDialogTemplate {
    unsigned id = 0;
    std::string caption;  // UTF-8
    int cx = 0, cy = 0;   // dialog units
    bool visible = false; // shown right after creation (else by UiShowWindow)
    // The user may resize it (not below the template's size; controls follow their kUiStyleGrow* and
    // kUiStyleStickBottom styles) and minimise and maximise it.
    bool resizable = false;
    std::vector<UiControlTemplate> controls;
};

// A menu bar: popups with items, or a command item on the bar itself.
struct UiMenuItem {
    unsigned command = 0; // 0 for a popup or a separator
    std::string text;     // UTF-8; '&' marks the mnemonic
    bool separator = false;
    bool grayed = false;           // created greyed
    std::vector<UiMenuItem> items; // a popup's items
};

// One keyboard shortcut: Alt with a character (`character`), or a virtual key (`virtualKey`, with Alt when
// `alt`).
struct UiAccelerator {
    char32_t character = 0;
    unsigned virtualKey = 0;
    bool alt = false;
    unsigned command = 0;
};

// The resources in the interface language. Registered once at start-up.
struct UiResources {
    std::function<const UiDialogTemplate*(unsigned id)> dialog;
    std::function<std::vector<UiMenuItem>(unsigned id)> menu;
    std::function<std::vector<UiAccelerator>(unsigned id)> accelerators;
    std::function<std::vector<std::uint8_t>(unsigned id)> icon; // PNG bytes, empty when unknown
    std::function<std::string(const char* key)> version;        // "FileVersion", "LegalCopyright", ...
};
void UiSetResources(UiResources resources);
const UiResources& UiGetResources();

// ---------------------------------------------------------------------------------------------------------------
// The main window

struct UiMainWindowDesc {
    std::string title;     // ANSI
    int clientWidth = 640; // the window's size (the render area is its client area below the menu)
    int clientHeight = 480;
    std::uint32_t background = 0; // 0x00BBGGRR, what shows where nothing is drawn
    unsigned menuId = 0;          // UiResources::menu
    unsigned acceleratorsId = 0;  // UiResources::accelerators; they act while the main window is active
    unsigned iconId = 0, smallIconId = 0;
    UiProc proc = nullptr; // receives keys, wheel, commands, kUiMsgDestroy
    // A file dropped on the window (may be empty).
    std::function<void(const std::string& ansiPath)> fileDropped;
};

// Creates the main window, hidden. 0 when it cannot be created.
UiHandle UiCreateMainWindow(const UiMainWindowDesc& desc);
// The GL context of the main window's render area, which a graphics device can draw on; usable before the
// window is shown. Null when the platform has no OpenGL.
GfxWindowContext* UiGetRenderContext(UiHandle mainWindow);
bool UiIsMinimised(UiHandle window);

// Runs the program's events until `running` reads 0. While the main window is visible and not minimised
// `frame` is called once per display refresh (at most about 60 times a second); never while it is minimised.
void UiRunMainLoop(UiHandle mainWindow, const std::uint32_t& running, const std::function<void()>& frame);
// Events from outside the windows, delivered on the program's thread by the same event loop (nothing polls).
// A descriptor's readiness: `ready` runs whenever `fd` has something to read, until UiUnwatchFd. The callback
// must read what is there (or the descriptor stays ready). Returns an id, 0 when `fd` is negative.
unsigned UiWatchFd(int fd, std::function<void()> ready);
void UiUnwatchFd(unsigned id); // 0 or an id already given up: nothing
// A one-shot timer: `fire` runs once, `ms` milliseconds from now, unless UiStopTimer comes first. Returns its
// id (never 0).
unsigned UiStartTimer(unsigned ms, std::function<void()> fire);
void UiStopTimer(unsigned id); // 0, or a timer that has fired or stopped: nothing
// Gives up the render areas' GL contexts at the end of the run, after the graphics objects made on them.
void UiReleaseRenderContexts();

// Menu items of a window's menu bar by command.
void UiEnableMenuItem(UiHandle window, unsigned command, bool enabled);
void UiCheckMenuItem(UiHandle window, unsigned command, bool checked);
struct UiMenuItemState {
    bool exists = false, enabled = false, checked = false;
};
UiMenuItemState UiGetMenuItemState(UiHandle window, unsigned command);

// ---------------------------------------------------------------------------------------------------------------
// Windows and dialogs

// A modeless dialog from template `templateId`, owned by `owner`. The procedure receives kUiMsgInitDialog
// before the dialog is shown, then a kUiMsgCommand for every button click, link click and list selection
// change by the user. Tab and Shift+Tab move between its controls; Escape sends kUiIdCancel only when
// `escapeCancels`. Returns 0 when the template is unknown.
UiHandle UiCreateDialog(unsigned templateId, UiHandle owner, UiProc proc, bool escapeCancels = false);
void UiShowWindow(UiHandle window);
// Ends a dialog: it disappears and its handle no longer names a live window.
void UiEndDialog(UiHandle dialog, std::intptr_t result);
// Destroys a window: the main window's procedure gets kUiMsgDestroy; a dialog goes as by UiEndDialog.
void UiDestroyWindow(UiHandle window);
bool UiIsWindow(UiHandle window);
// Queues a message for the window's procedure; kUiMsgClose to the main window destroys it.
void UiPostMessage(UiHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
void UiSetCaption(UiHandle window, std::string_view ansiText);
std::string UiGetCaption(UiHandle window);

// Controls by ID. Texts of statics, buttons and edits:
void UiSetItemText(UiHandle dialog, int id, std::string_view ansiText);
std::string UiGetItemText(UiHandle dialog, int id);
// The text as typed, for a text that becomes a file name: false (and `ansiText` empty) when it holds a
// character that Windows-1252 cannot represent. Nothing is replaced by '?', as UiGetItemText does for
// display.
bool UiGetItemTextExact(UiHandle dialog, int id, std::string& ansiText);
void UiSetFocus(UiHandle dialog, int id);
// Combo and list boxes: lines in insertion order; an empty list has no selection (-1).
int UiListAdd(UiHandle dialog, int id, std::string_view ansiText); // the new line's index
void UiListDelete(UiHandle dialog, int id, int index);
void UiListReset(UiHandle dialog, int id);
int UiListCount(UiHandle dialog, int id);
int UiListGetSel(UiHandle dialog, int id);
void UiListSetSel(UiHandle dialog, int id, int index); // -1 clears the selection
std::string UiListGetText(UiHandle dialog, int id, int index);
// Tab stops of a list box with kUiStyleTabStops, in dialog units from the line's start.
void UiListSetTabStops(UiHandle dialog, int id, const std::vector<int>& dialogUnits);

// Tile views. UiListAdd adds a tile with its text, which is also its accessible name; UiListReset,
// UiListCount, UiListGetSel (the current tile, -1 none), UiListSetSel and UiListGetText work on tiles by
// their index in insertion order, hidden or not. Enter or a double-click on a tile sends kUiMsgCommand (id,
// kUiNotifyActivate) to the dialog, with the tile current.
// The side of the square in which every tile's picture is shown, in pixels.
void UiTileSetPictureSize(UiHandle dialog, int id, int pixels);
// A tile's picture: `width` x `height` RGBA pixels, rows top to bottom (width * height * 4 bytes), scaled
// to the picture size with its proportions kept. An empty `rgba` takes the picture away.
void UiTileSetPicture(UiHandle dialog, int id, int index, int width, int height,
                      const std::vector<std::uint8_t>& rgba);
// A note on a tile (why it has no picture): its tooltip and accessible description, and a warning sign in
// place of its picture; empty for none (and no picture).
void UiTileSetNote(UiHandle dialog, int id, int index, std::string_view ansiText);
// Hides or shows a tile; a hidden tile takes no place in the grid and cannot become current.
void UiTileSetHidden(UiHandle dialog, int id, int index, bool hidden);

// Turns a static of a dialog into a link: drawn in RGB 0, 0, 192, underlined while the mouse is over it, the
// hand cursor, reachable by Tab. A click, Enter or Space sends kUiMsgCommand (id, kUiNotifyClicked) to the
// dialog.
void UiMakeLink(UiHandle dialog, int id);
// Opens a web page in the desktop's browser; false when that cannot be started.
bool UiOpenUrl(std::string_view url);
// Replaces how UiOpenUrl opens a page (tests); an empty function restores the desktop's browser.
void UiSetUrlOpener(std::function<bool(std::string_view url)> opener);

// ---------------------------------------------------------------------------------------------------------------
// Threads

// Runs `work` on the UI thread in its event loop, after what is queued before it. Callable from any thread;
// the one call of ui.h that is.
void UiPostToMainThread(std::function<void()> work);

// ---------------------------------------------------------------------------------------------------------------
// Modal boxes and choosers

// A message box with an OK button; returns when it is dismissed. Owner 0: none.
void UiMessageBox(UiHandle owner, std::string_view ansiText, std::string_view ansiCaption, MsgIcon icon);
// Makes UiMessageBox (without owner) the sink of ShowMessage: every message of the program becomes a box.
void UiRouteMessagesToBoxes();

struct UiOpenFileRequest {
    UiHandle owner = 0;
    std::string title;                 // ANSI
    std::string filterName;            // ANSI, e.g. "Vek X-file (.x)"
    std::vector<std::string> patterns; // e.g. {"*.x", "*.X"}
    std::string initialDir;            // native directory (UTF-8)
};
// The open-file chooser for one existing file. True with `chosenPath` (native, UTF-8, absolute) when the user
// chose one; false on cancel.
bool UiGetOpenFileName(const UiOpenFileRequest& request, std::string& chosenPath);

struct UiSaveFileRequest {
    UiHandle owner = 0;
    std::string title;                 // ANSI
    std::string filterName;            // ANSI, e.g. "Zip archive (.zip)"
    std::vector<std::string> patterns; // e.g. {"*.zip"}
    std::string initialDir;            // native directory (UTF-8)
    std::string initialName;           // native file name (UTF-8) offered in the name field; may be empty
};
// The save-file chooser for a new file. True with `chosenPath` (native, UTF-8, absolute) when the user chose
// one; false on cancel. The chooser does not ask about an existing file: the caller decides what it does.
bool UiGetSaveFileName(const UiSaveFileRequest& request, std::string& chosenPath);

// What the folder browser shows for the folder the user has selected: a status text, and whether OK may
// confirm it.
struct UiFolderStatus {
    std::string statusText; // native (UTF-8)
    bool okEnabled = true;
};
using UiFolderCallback = std::function<UiFolderStatus(const std::string& nativePath)>;
// The folder chooser, opened on `nativePath` (native, UTF-8). `onSelect` runs for every folder the user
// selects. True with `nativePath` set to the confirmed folder (absolute, no trailing '/' except for "/");
// false on cancel.
bool UiBrowseForFolder(UiHandle owner, std::string_view ansiTitle, std::string& nativePath,
                       const UiFolderCallback& onSelect);
