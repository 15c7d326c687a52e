// The recording backend of platform/ui: windows, dialogs and controls in memory, without a display. Tests
// drive the window and dialog procedures through it as a user would (click, select, type, keys, wheel, close
// box) and read back every control's text, the menu states, the message boxes and the choosers shown.
#pragma once

#include "platform/ui/ui.h"

#include <optional>
#include <string>
#include <vector>

struct UiRecMessageBox {
    UiHandle owner = 0;
    std::string text;    // ANSI
    std::string caption; // ANSI
    MsgIcon icon = MsgIcon::None;
};

struct UiRecFolderBrowse {
    std::string title;                    // ANSI
    std::string initialPath;              // native
    std::vector<UiFolderStatus> statuses; // what the callback said for each scripted selection
};

// A tile of a tile view as the user sees it.
struct UiRecTile {
    std::string text; // ANSI: the text under the picture and the accessible name
    std::string note; // ANSI: tooltip and accessible description
    bool hidden = false;
    int pictureWidth = 0, pictureHeight = 0; // 0 x 0: no picture
};

// Forgets every window, message box and scripted answer (call between tests).
void UiRecReset();

// What happened.
const std::vector<UiRecMessageBox>& UiRecMessageBoxes();
const std::vector<UiOpenFileRequest>& UiRecOpenFileRequests();
const std::vector<UiRecFolderBrowse>& UiRecFolderBrowses();
const std::vector<UiSaveFileRequest>& UiRecSaveFileRequests();
const std::vector<std::string>& UiRecOpenedUrls();
int UiRecFramesDrawn(); // frames drawn by UiRunMainLoop

// The answers of the next choosers: a chosen path, or none for a cancel (the default).
void UiRecSetOpenFileAnswer(std::optional<std::string> nativePath);
void UiRecSetSaveFileAnswer(std::optional<std::string> nativePath);
// The folder browser: the folders the user selects one after another (the callback runs for each), then the
// confirmed one (none: cancel). A confirmation the callback's last status forbids counts as a cancel.
void UiRecSetFolderAnswer(std::vector<std::string> selections, std::optional<std::string> confirmed);

// Live dialogs made from a template (the newest first); 0 when none.
UiHandle UiRecFindDialog(unsigned templateId);
bool UiRecIsVisible(UiHandle window);
int UiRecFocus(UiHandle dialog); // the ID of the control with the keyboard focus, -1 none
std::vector<int> UiRecTabStops(UiHandle dialog, int id);
std::vector<std::string> UiRecListLines(UiHandle dialog, int id);
bool UiRecIsLink(UiHandle dialog, int id);
std::vector<UiRecTile> UiRecTiles(UiHandle dialog, int id); // in insertion order, hidden ones too
int UiRecTilePictureSize(UiHandle dialog, int id);
std::intptr_t UiRecDialogResult(UiHandle dialog); // the result given to UiEndDialog

// A user's actions. Each goes to the procedure as the real window system would send it.
void UiRecClick(UiHandle dialog, int id); // button or link: kUiMsgCommand (id, clicked)
// A list line chosen: the selection set, then kUiMsgCommand (id, sel change).
void UiRecSelect(UiHandle dialog, int id, int index);
// An edit's text replaced; an edit with kUiStyleNotify then sends kUiMsgCommand (id, change).
void UiRecType(UiHandle dialog, int id, std::string_view ansiText);
// An edit's text replaced by UTF-8 text, which may hold characters that Windows-1252 lacks (shown as '?').
void UiRecTypeUnicode(UiHandle dialog, int id, std::string_view utf8Text);
void UiRecCloseBox(UiHandle window);          // dialog: kUiIdCancel; main window: kUiMsgClose
void UiRecKey(UiHandle window, unsigned key); // main window: kUiMsgKeyDown
void UiRecWheel(UiHandle window, int delta);  // main window: kUiMsgMouseWheel
// A menu item or accelerator: kUiMsgCommand (command, 0).
void UiRecMenuCommand(UiHandle window, unsigned command);
void UiRecSetMinimised(UiHandle window, bool minimised);
// A tile made current and activated (Enter or a double-click): kUiMsgCommand (id, activate). Nothing for a
// hidden tile.
void UiRecActivate(UiHandle dialog, int id, int index);
// Runs the work posted by UiPostToMainThread, then delivers the posted messages (as the event loop would).
void UiRecDeliverPosted();

// Called by UiRunMainLoop before each pass (pass counts from 0); the test's user acts there. Without a script
// the loop stops after 1000 passes so that a test never hangs.
void UiRecSetLoopScript(std::function<void(int pass)> script);

// Descriptors and timers: the test moves them on. Runs the callback of every watched descriptor that has
// something to read now (without waiting), and returns how many ran.
int UiRecPumpFds();
// Moves the recording's clock on by `ms` and fires the timers due by then, in the order of their time (a
// timer started by a callback fires in the same call when it is due by then).
void UiRecAdvanceTime(unsigned ms);
int UiRecRunningTimers(); // timers started and neither fired nor stopped
int UiRecWatchedFds();
