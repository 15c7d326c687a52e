// The recording backend: every window is a record in memory; procedures are called directly.
#include "platform/ui/recording/ui_recording.h"

#include <algorithm>
#include <poll.h>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace {

// A tile view's item. It sits at the same index as its line in RecControl::lines.
struct RecTile {
    bool hidden = false;
    int pictureWidth = 0, pictureHeight = 0; // 0: no picture
    std::string note;
};

struct RecControl {
    UiControlKind kind = UiControlKind::Static;
    unsigned style = 0;
    std::string text;  // ANSI; a typed character that Windows-1252 lacks shows as '?'
    bool exact = true; // false after UiRecTypeUnicode typed such a character
    std::vector<std::string> lines;
    // Index into lines; -1 means no selection.
    int selection = -1;
    std::vector<int> tabStops;
    bool link = false;
    std::vector<RecTile> tiles; // a tile view: one per line
    // The picture size in pixels set by UiTileSetPictureSize. It is only stored and read back.
    int pictureSize = 0;
};

// One record serves both the main window and dialogs. Dialogs have templateId and owner; the main
// window has the menu.
struct RecWindow {
    bool mainWindow = false;
    unsigned templateId = 0;
    UiProc proc = nullptr;
    UiHandle owner = 0;
    std::string caption;
    bool visible = false;
    bool minimised = false;
    bool escapeCancels = false;
    // The id of the focused control, or -1 for none.
    int focus = -1;
    std::intptr_t result = 0;
    std::map<int, RecControl> controls;
    // Keyed by menu command. Only commands found in the menu resource are present.
    std::map<unsigned, UiMenuItemState> menu;
};

// A message queued by UiPostMessage. It is delivered, or dropped if its window has gone, by
// UiRecDeliverPosted.
struct Posted {
    UiHandle window;
    std::uint32_t message;
    std::uintptr_t wParam;
    std::intptr_t lParam;
};

// The recorded world. Written by the backend's functions and the test's actions; read by the inspection
// functions.
struct RecState {
    std::map<UiHandle, RecWindow> windows; // live windows only
    // Handles only grow and start at 1, so 0 can mean failure. Until UiRecReset, a handle is never
    // reused, and so results stay unambiguous.
    UiHandle nextHandle = 1;
    std::deque<Posted> posted;
    std::vector<UiRecMessageBox> boxes;
    std::vector<UiOpenFileRequest> openRequests;
    std::vector<UiSaveFileRequest> saveRequests;
    // Scripted chooser answers are used once. The chooser clears each one as it reads it.
    std::optional<std::string> saveAnswer;
    std::vector<UiRecFolderBrowse> folderBrowses;
    std::vector<std::string> urls;
    std::function<bool(std::string_view)> urlOpener;
    std::optional<std::string> openAnswer;
    std::vector<std::string> folderSelections;
    std::optional<std::string> folderAnswer;
    // When set, it is called before each pass of UiRunMainLoop. This is where a test acts.
    std::function<void(int)> loopScript;
    std::map<UiHandle, std::intptr_t> results; // of ended dialogs
    int frames = 0;
    std::map<unsigned, std::pair<int, std::function<void()>>> fdWatches; // id -> descriptor, callback
    unsigned nextFdWatch = 1;
    struct Timer {
        std::uint64_t due = 0;
        std::function<void()> fire;
    };
    std::map<unsigned, Timer> timers; // by id, which grows with the start
    unsigned nextTimer = 1;
    // The recording's clock in milliseconds. Only UiRecAdvanceTime moves it.
    std::uint64_t nowMs = 0;
};
// The single recorded state. Only gWork has a lock; everything in gRec belongs to the test's
// thread.
RecState gRec;

// Work posted by UiPostToMainThread, from any thread; run when the test delivers the posted messages.
std::mutex gWorkMutex;
std::deque<std::function<void()>> gWork;

// The pointer stays valid until that window is erased. Other inserts and erases in the std::map
// leave it valid.
RecWindow* Find(UiHandle h) {
    auto it = gRec.windows.find(h);
    return it == gRec.windows.end() ? nullptr : &it->second;
}

RecControl* Control(UiHandle dialog, int id) {
    RecWindow* w = Find(dialog);
    if (!w) return nullptr;
    auto it = w->controls.find(id);
    return it == w->controls.end() ? nullptr : &it->second;
}

std::string Ansi(const std::string& utf8) {
    std::string out;
    // A string that cannot be converted becomes empty.
    return Utf8ToAnsi(utf8, out) ? out : std::string();
}

void AddMenuItems(RecWindow& w, const std::vector<UiMenuItem>& items) {
    for (const UiMenuItem& item : items) {
        // An item with command 0 is not recorded, but its sub-items are still walked. A command
        // that appears twice keeps the state of its last occurrence.
        if (item.command != 0) w.menu[item.command] = UiMenuItemState{true, !item.grayed, false};
        AddMenuItems(w, item.items);
    }
}

std::intptr_t Send(UiHandle h, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    RecWindow* w = Find(h);
    // Returns 0 when the window is gone or has no procedure, just as it would for a procedure that
    // returned 0.
    if (!w || !w->proc) return 0;
    return w->proc(h, message, wParam, lParam);
}

// The main window's close: its procedure hears of it, then the window goes (as the real window system does).
void CloseMainWindow(UiHandle window) {
    Send(window, kUiMsgClose, 0, 0);
    UiDestroyWindow(window);
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// ui.h

UiHandle UiCreateMainWindow(const UiMainWindowDesc& desc) {
    const UiHandle h = gRec.nextHandle++;
    RecWindow& w = gRec.windows[h];
    w.mainWindow = true;
    w.proc = desc.proc;
    w.caption = desc.title;
    // The menu is recorded only when a menu resource lookup is installed. The main window starts
    // hidden, with visible false.
    if (const auto& menu = UiGetResources().menu) AddMenuItems(w, menu(desc.menuId));
    return h;
}

GfxWindowContext* UiGetRenderContext(UiHandle) {
    return nullptr;
}

bool UiIsMinimised(UiHandle window) {
    const RecWindow* w = Find(window);
    return w && w->minimised;
}

// `running` is read again on every pass, so a procedure or the loop script can stop the loop by
// clearing it. Without a script the loop stops after pass 999, so at most 1000 passes run.
void UiRunMainLoop(UiHandle mainWindow, const std::uint32_t& running, const std::function<void()>& frame) {
    for (int pass = 0; running != 0; ++pass) {
        if (gRec.loopScript) {
            gRec.loopScript(pass);
        } else if (pass >= 1000) {
            break;
        }
        UiRecDeliverPosted();
        // A posted close, or posted work, may have cleared `running`. The loop checks again so
        // that no frame is drawn after that.
        if (running == 0) break;
        const RecWindow* w = Find(mainWindow);
        // A frame is drawn only while the main window is visible and not minimised. Until
        // UiShowWindow is called, no frames are counted.
        if (w && w->visible && !w->minimised && frame) {
            frame();
            ++gRec.frames;
        }
    }
}

void UiReleaseRenderContexts() {}

void UiEnableMenuItem(UiHandle window, unsigned command, bool enabled) {
    RecWindow* w = Find(window);
    if (!w) return;
    auto it = w->menu.find(command);
    // An unknown command is ignored, so enabling or checking never creates a menu item.
    if (it != w->menu.end()) it->second.enabled = enabled;
}

void UiCheckMenuItem(UiHandle window, unsigned command, bool checked) {
    RecWindow* w = Find(window);
    if (!w) return;
    auto it = w->menu.find(command);
    if (it != w->menu.end()) it->second.checked = checked;
}

UiMenuItemState UiGetMenuItemState(UiHandle window, unsigned command) {
    RecWindow* w = Find(window);
    if (!w) return {};
    auto it = w->menu.find(command);
    // An unknown window or command gives a default state.
    return it == w->menu.end() ? UiMenuItemState{} : it->second;
}

UiHandle UiCreateDialog(unsigned templateId, UiHandle owner, UiProc proc, bool escapeCancels) {
    const auto& lookup = UiGetResources().dialog;
    const UiDialogTemplate* t = lookup ? lookup(templateId) : nullptr;
    // Without a template lookup, or for an unknown template, no dialog is made and 0 is returned.
    if (!t) return 0;
    const UiHandle h = gRec.nextHandle++;
    RecWindow& w = gRec.windows[h];
    w.templateId = templateId;
    w.proc = proc;
    w.owner = owner;
    w.caption = Ansi(t->caption);
    w.escapeCancels = escapeCancels;
    for (const UiControlTemplate& c : t->controls) {
        // Controls with id -1 are not recorded, because they cannot be addressed.
        if (c.id == -1) continue;
        RecControl& rc = w.controls[c.id];
        rc.kind = c.kind;
        rc.style = c.style;
        rc.text = Ansi(c.text);
        // The first control that can take the focus gets it; static text, icons and group boxes
        // are skipped.
        if (w.focus == -1 && c.kind != UiControlKind::Static && c.kind != UiControlKind::Icon &&
            c.kind != UiControlKind::GroupBox)
            w.focus = c.id;
    }
    // The procedure sees kUiMsgInitDialog before the dialog becomes visible.
    Send(h, kUiMsgInitDialog, 0, 0);
    // The dialog is looked up again because the procedure may have ended it during its init, and
    // the `w` reference would then be dangling. A template marked visible is shown right after
    // init.
    if (RecWindow* again = Find(h); again && t->visible) again->visible = true;
    return h;
}

void UiShowWindow(UiHandle window) {
    if (RecWindow* w = Find(window)) w->visible = true;
}

void UiEndDialog(UiHandle dialog, std::intptr_t result) {
    if (!Find(dialog)) return;
    // The result outlives the window, so UiRecDialogResult can read it after the dialog is gone.
    gRec.results[dialog] = result;
    gRec.windows.erase(dialog);
}

void UiDestroyWindow(UiHandle window) {
    RecWindow* w = Find(window);
    if (!w) return;
    // Owned dialogs are erased without any message to their procedures. Only the main window gets
    // kUiMsgDestroy, and its record still exists while that message is handled.
    if (w->mainWindow) {
        // The owned dialogs go with their owner.
        std::vector<UiHandle> owned;
        for (const auto& [h, other] : gRec.windows)
            if (other.owner == window) owned.push_back(h);
        for (UiHandle h : owned)
            gRec.windows.erase(h);
        Send(window, kUiMsgDestroy, 0, 0);
    }
    // A dialog or other window is erased without any message.
    gRec.windows.erase(window);
}

bool UiIsWindow(UiHandle window) {
    return Find(window) != nullptr;
}

void UiPostMessage(UiHandle window, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam) {
    // No check is made here; a message for a window that is gone by delivery time is dropped.
    gRec.posted.push_back(Posted{window, message, wParam, lParam});
}

void UiSetCaption(UiHandle window, std::string_view ansiText) {
    if (RecWindow* w = Find(window)) w->caption = std::string(ansiText);
}

std::string UiGetCaption(UiHandle window) {
    const RecWindow* w = Find(window);
    return w ? w->caption : std::string();
}

void UiSetItemText(UiHandle dialog, int id, std::string_view ansiText) {
    if (RecControl* c = Control(dialog, id)) c->text = std::string(ansiText);
}

std::string UiGetItemText(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? c->text : std::string();
}

bool UiGetItemTextExact(UiHandle dialog, int id, std::string& ansiText) {
    const RecControl* c = Control(dialog, id);
    // A missing control gives an empty string and true. Text with a replaced character gives an
    // empty string and false.
    ansiText = c && c->exact ? c->text : std::string();
    return !c || c->exact;
}

void UiSetFocus(UiHandle dialog, int id) {
    // Focus moves only to an existing control; an unknown id leaves the focus where it was.
    if (RecWindow* w = Find(dialog); w && w->controls.count(id)) w->focus = id;
}

int UiListAdd(UiHandle dialog, int id, std::string_view ansiText) {
    RecControl* c = Control(dialog, id);
    // Returns -1 when the control is not found; otherwise it returns the new line's index.
    if (!c) return -1;
    c->lines.emplace_back(ansiText);
    // A tile view keeps one tile per line, so the indices of tiles and lines agree.
    if (c->kind == UiControlKind::TileView) c->tiles.emplace_back();
    return static_cast<int>(c->lines.size()) - 1;
}

void UiListDelete(UiHandle dialog, int id, int index) {
    RecControl* c = Control(dialog, id);
    if (!c || index < 0 || index >= static_cast<int>(c->lines.size())) return;
    c->lines.erase(c->lines.begin() + index);
    if (c->kind == UiControlKind::TileView) c->tiles.erase(c->tiles.begin() + index);
    if (c->selection == index)
        c->selection = -1;
    else if (c->selection > index)
        --c->selection;
}

void UiListReset(UiHandle dialog, int id) {
    if (RecControl* c = Control(dialog, id)) {
        c->lines.clear();
        c->tiles.clear();
        c->selection = -1;
    }
}

int UiListCount(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? static_cast<int>(c->lines.size()) : 0;
}

int UiListGetSel(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? c->selection : -1;
}

void UiListSetSel(UiHandle dialog, int id, int index) {
    RecControl* c = Control(dialog, id);
    if (!c) return;
    // An out-of-range index clears the selection. So does a hidden tile, because a hidden tile
    // cannot be selected.
    c->selection = index >= 0 && index < static_cast<int>(c->lines.size()) ? index : -1;
    if (c->selection >= 0 && c->kind == UiControlKind::TileView &&
        c->tiles[static_cast<std::size_t>(c->selection)].hidden)
        c->selection = -1;
}

std::string UiListGetText(UiHandle dialog, int id, int index) {
    const RecControl* c = Control(dialog, id);
    if (!c || index < 0 || index >= static_cast<int>(c->lines.size())) return std::string();
    return c->lines[index];
}

void UiListSetTabStops(UiHandle dialog, int id, const std::vector<int>& dialogUnits) {
    if (RecControl* c = Control(dialog, id)) c->tabStops = dialogUnits;
}

namespace {
RecTile* Tile(UiHandle dialog, int id, int index) {
    RecControl* c = Control(dialog, id);
    // Bounds are checked against tiles, so a control that is not a tile view, and so has no tiles,
    // yields null.
    if (!c || index < 0 || index >= static_cast<int>(c->tiles.size())) return nullptr;
    return &c->tiles[static_cast<std::size_t>(index)];
}
} // namespace

void UiTileSetPictureSize(UiHandle dialog, int id, int pixels) {
    if (RecControl* c = Control(dialog, id)) c->pictureSize = pixels;
}

void UiTileSetPicture(UiHandle dialog, int id, int index, int width, int height,
                      const std::vector<std::uint8_t>& rgba) {
    RecTile* t = Tile(dialog, id, index);
    if (!t) return;
    // The picture is kept only if the size matches. For example, 2 x 3 needs exactly 24 bytes of
    // RGBA; any other size records no picture.
    const bool whole = width > 0 && height > 0 &&
                       rgba.size() == static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4;
    t->pictureWidth = whole ? width : 0;
    t->pictureHeight = whole ? height : 0;
}

void UiTileSetNote(UiHandle dialog, int id, int index, std::string_view ansiText) {
    RecTile* t = Tile(dialog, id, index);
    if (!t) return;
    t->note = std::string(ansiText);
    t->pictureWidth = t->pictureHeight = 0; // the note's sign, or nothing, takes the picture's place
}

void UiTileSetHidden(UiHandle dialog, int id, int index, bool hidden) {
    RecTile* t = Tile(dialog, id, index);
    if (!t) return;
    t->hidden = hidden;
    RecControl* c = Control(dialog, id);
    // `c` is not null here, because Tile found the control.
    if (hidden && c->selection == index) c->selection = -1;
}

// The only call that may come from another thread, so its queue is the only part guarded by the
// mutex.
void UiPostToMainThread(std::function<void()> work) {
    const std::lock_guard<std::mutex> lock(gWorkMutex);
    gWork.push_back(std::move(work));
}

void UiMakeLink(UiHandle dialog, int id) {
    if (RecControl* c = Control(dialog, id)) c->link = true;
}

bool UiOpenUrl(std::string_view url) {
    // The URL is recorded even when the opener reports a failure. Without an opener, opening
    // succeeds.
    gRec.urls.emplace_back(url);
    return gRec.urlOpener ? gRec.urlOpener(url) : true;
}

void UiSetUrlOpener(std::function<bool(std::string_view)> opener) {
    gRec.urlOpener = std::move(opener);
}

void UiMessageBox(UiHandle owner, std::string_view ansiText, std::string_view ansiCaption, MsgIcon icon) {
    gRec.boxes.push_back(UiRecMessageBox{owner, std::string(ansiText), std::string(ansiCaption), icon});
}

void UiRouteMessagesToBoxes() {
    // Messages become message boxes that have no owner.
    SetMessageSink([](const Message& m) { UiMessageBox(0, m.text, m.caption, m.icon); });
}

bool UiGetOpenFileName(const UiOpenFileRequest& request, std::string& chosenPath) {
    gRec.openRequests.push_back(request);
    // The request is recorded either way. The answer is used up, so a later chooser cancels unless
    // a new answer is set.
    std::optional<std::string> answer = std::exchange(gRec.openAnswer, std::nullopt);
    if (!answer) return false;
    chosenPath = *answer;
    return true;
}

bool UiGetSaveFileName(const UiSaveFileRequest& request, std::string& chosenPath) {
    gRec.saveRequests.push_back(request);
    std::optional<std::string> answer = std::exchange(gRec.saveAnswer, std::nullopt);
    if (!answer) return false;
    chosenPath = *answer;
    return true;
}

bool UiBrowseForFolder(UiHandle, std::string_view ansiTitle, std::string& nativePath,
                       const UiFolderCallback& onSelect) {
    UiRecFolderBrowse browse{std::string(ansiTitle), nativePath, {}};
    UiFolderStatus last;
    // Each scripted selection goes to the callback, and its status is recorded. Without a
    // callback, the previous status is repeated. The selections are used up.
    for (const std::string& s : std::exchange(gRec.folderSelections, {})) {
        if (onSelect) last = onSelect(s);
        browse.statuses.push_back(last);
    }
    gRec.folderBrowses.push_back(browse);
    std::optional<std::string> answer = std::exchange(gRec.folderAnswer, std::nullopt);
    // The browse is recorded with the path as it stood on entry. The path changes only when the
    // confirmation is allowed by the last status.
    if (!answer || !last.okEnabled) return false;
    nativePath = *answer;
    return true;
}

// ---------------------------------------------------------------------------------------------------------------
// ui_recording.h

void UiRecReset() {
    // Everything is replaced with a fresh state. Handles restart at 1, the clock restarts at 0,
    // and the work queue is emptied under its lock.
    gRec = RecState{};
    const std::lock_guard<std::mutex> lock(gWorkMutex);
    gWork.clear();
}

const std::vector<UiRecMessageBox>& UiRecMessageBoxes() {
    return gRec.boxes;
}
const std::vector<UiOpenFileRequest>& UiRecOpenFileRequests() {
    return gRec.openRequests;
}
const std::vector<UiSaveFileRequest>& UiRecSaveFileRequests() {
    return gRec.saveRequests;
}
const std::vector<UiRecFolderBrowse>& UiRecFolderBrowses() {
    return gRec.folderBrowses;
}
const std::vector<std::string>& UiRecOpenedUrls() {
    return gRec.urls;
}
int UiRecFramesDrawn() {
    return gRec.frames;
}

void UiRecSetOpenFileAnswer(std::optional<std::string> nativePath) {
    gRec.openAnswer = std::move(nativePath);
}

void UiRecSetSaveFileAnswer(std::optional<std::string> nativePath) {
    gRec.saveAnswer = std::move(nativePath);
}

void UiRecSetFolderAnswer(std::vector<std::string> selections, std::optional<std::string> confirmed) {
    gRec.folderSelections = std::move(selections);
    gRec.folderAnswer = std::move(confirmed);
}

UiHandle UiRecFindDialog(unsigned templateId) {
    // Handles only grow, so walking the map backwards finds the newest match first. The main
    // window never matches.
    for (auto it = gRec.windows.rbegin(); it != gRec.windows.rend(); ++it)
        if (!it->second.mainWindow && it->second.templateId == templateId) return it->first;
    return 0;
}

bool UiRecIsVisible(UiHandle window) {
    const RecWindow* w = Find(window);
    return w && w->visible;
}

int UiRecFocus(UiHandle dialog) {
    const RecWindow* w = Find(dialog);
    return w ? w->focus : -1;
}

std::vector<int> UiRecTabStops(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? c->tabStops : std::vector<int>{};
}

std::vector<std::string> UiRecListLines(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? c->lines : std::vector<std::string>{};
}

bool UiRecIsLink(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c && c->link;
}

std::intptr_t UiRecDialogResult(UiHandle dialog) {
    auto it = gRec.results.find(dialog);
    // Gives 0 for a dialog never ended through UiEndDialog.
    return it == gRec.results.end() ? 0 : it->second;
}

void UiRecClick(UiHandle dialog, int id) {
    // The control's kind is not checked; any existing control can be clicked.
    if (!Control(dialog, id)) return;
    Send(dialog, kUiMsgCommand, UiMakeWParam(static_cast<unsigned>(id), kUiNotifyClicked), 0);
}

void UiRecSelect(UiHandle dialog, int id, int index) {
    RecControl* c = Control(dialog, id);
    // An out-of-range index does nothing. A hidden tile can still be selected here, unlike in
    // UiListSetSel.
    if (!c || index < 0 || index >= static_cast<int>(c->lines.size())) return;
    c->selection = index;
    Send(dialog, kUiMsgCommand, UiMakeWParam(static_cast<unsigned>(id), kUiNotifySelChange), 0);
}

void UiRecType(UiHandle dialog, int id, std::string_view ansiText) {
    RecControl* c = Control(dialog, id);
    if (!c) return;
    c->text = std::string(ansiText);
    // Text typed through this function is always exact. Only edits with kUiStyleNotify send a
    // change notification.
    c->exact = true;
    if (c->kind == UiControlKind::Edit && (c->style & kUiStyleNotify))
        Send(dialog, kUiMsgCommand, UiMakeWParam(static_cast<unsigned>(id), kUiNotifyChange), 0);
}

// Each character is converted on its own, and an unconvertible one becomes '?'. For example, "a€Ж"
// keeps 'a' and the euro sign (Windows-1252 has it) and ends with '?', with exact set to false. No
// change notification is sent.
void UiRecTypeUnicode(UiHandle dialog, int id, std::string_view utf8Text) {
    RecControl* c = Control(dialog, id);
    if (!c) return;
    c->text.clear();
    c->exact = true;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8Text.data());
    const auto* end = p + utf8Text.size();
    while (p < end) {
        char32_t cp = 0;
        const std::size_t n = DecodeUtf8Char(p, end, cp);
        std::string one;
        if (Utf8ToAnsi(std::string_view(reinterpret_cast<const char*>(p), n), one)) {
            c->text += one;
        } else {
            c->text += '?';
            c->exact = false;
        }
        p += n;
    }
}

void UiRecCloseBox(UiHandle window) {
    RecWindow* w = Find(window);
    if (!w) return;
    if (w->mainWindow) {
        // The main window's close goes through the procedure, then the window is destroyed. A
        // dialog gets a Cancel command instead and decides for itself.
        CloseMainWindow(window);
    } else {
        Send(window, kUiMsgCommand, UiMakeWParam(kUiIdCancel, 0), 0);
    }
}

void UiRecKey(UiHandle window, unsigned key) {
    Send(window, kUiMsgKeyDown, key, 0);
}

void UiRecWheel(UiHandle window, int delta) {
    // The delta is kept as its low 16 bits in two's complement and passed as UiMakeWParam's second
    // part. For example, -120 becomes 0xFF88.
    Send(window, kUiMsgMouseWheel, UiMakeWParam(0, static_cast<unsigned>(delta) & 0xFFFFu), 0);
}

void UiRecMenuCommand(UiHandle window, unsigned command) {
    const UiMenuItemState s = UiGetMenuItemState(window, command);
    if (s.exists && !s.enabled) return; // a greyed item cannot be chosen
    // A command absent from the menu, such as an accelerator's, is still sent.
    Send(window, kUiMsgCommand, UiMakeWParam(command, 0), 0);
}

void UiRecSetMinimised(UiHandle window, bool minimised) {
    if (RecWindow* w = Find(window)) w->minimised = minimised;
}

// Posted work is taken one item at a time, and the lock is released before the item runs. Work may
// therefore post more work, and that is drained in the same call.
void UiRecDeliverPosted() {
    for (;;) {
        std::function<void()> work;
        {
            const std::lock_guard<std::mutex> lock(gWorkMutex);
            if (gWork.empty()) break;
            work = std::move(gWork.front());
            gWork.pop_front();
        }
        work();
    }
    // Messages posted while messages are being delivered are also delivered before this returns.
    while (!gRec.posted.empty()) {
        const Posted p = gRec.posted.front();
        gRec.posted.pop_front();
        RecWindow* w = Find(p.window);
        if (!w) continue;
        // A posted close to the main window destroys it, like the close box. Messages still queued
        // for it are then dropped.
        if (p.message == kUiMsgClose && w->mainWindow) {
            CloseMainWindow(p.window);
        } else {
            Send(p.window, p.message, p.wParam, p.lParam);
        }
    }
}

void UiRecSetLoopScript(std::function<void(int pass)> script) {
    gRec.loopScript = std::move(script);
}

void UiRecActivate(UiHandle dialog, int id, int index) {
    RecControl* c = Control(dialog, id);
    // Only a visible tile that exists in a tile view can be activated.
    if (!c || c->kind != UiControlKind::TileView || index < 0 || index >= static_cast<int>(c->tiles.size()) ||
        c->tiles[static_cast<std::size_t>(index)].hidden)
        return;
    c->selection = index;
    Send(dialog, kUiMsgCommand, UiMakeWParam(static_cast<unsigned>(id), kUiNotifyActivate), 0);
}

std::vector<UiRecTile> UiRecTiles(UiHandle dialog, int id) {
    std::vector<UiRecTile> out;
    const RecControl* c = Control(dialog, id);
    if (!c) return out;
    for (std::size_t i = 0; i < c->tiles.size(); ++i) {
        const RecTile& t = c->tiles[i];
        // The line at the same index gives the tile's text.
        out.push_back(UiRecTile{c->lines[i], t.note, t.hidden, t.pictureWidth, t.pictureHeight});
    }
    return out;
}

int UiRecTilePictureSize(UiHandle dialog, int id) {
    const RecControl* c = Control(dialog, id);
    return c ? c->pictureSize : 0;
}

unsigned UiWatchFd(int fd, std::function<void()> ready) {
    // A negative descriptor is refused with 0, so ids start at 1.
    if (fd < 0) return 0;
    const unsigned id = gRec.nextFdWatch++;
    gRec.fdWatches[id] = {fd, std::move(ready)};
    return id;
}

void UiUnwatchFd(unsigned id) {
    gRec.fdWatches.erase(id);
}

unsigned UiStartTimer(unsigned ms, std::function<void()> fire) {
    const unsigned id = gRec.nextTimer++;
    gRec.timers[id] = RecState::Timer{gRec.nowMs + ms, std::move(fire)};
    return id;
}

void UiStopTimer(unsigned id) {
    gRec.timers.erase(id);
}

// The ids are taken first so that callbacks may watch or unwatch descriptors. A watch added during
// the pump is not polled until the next call. The callback is copied, so it may unwatch itself.
int UiRecPumpFds() {
    int ran = 0;
    std::vector<unsigned> ids;
    for (const auto& [id, watch] : gRec.fdWatches)
        ids.push_back(id);
    for (unsigned id : ids) {
        auto it = gRec.fdWatches.find(id);
        if (it == gRec.fdWatches.end()) continue; // given up by an earlier callback
        pollfd p{it->second.first, POLLIN, 0};
        // poll has a zero timeout, so only a descriptor already readable now counts.
        if (poll(&p, 1, 0) != 1 || !(p.revents & POLLIN)) continue;
        const std::function<void()> ready = it->second.second;
        ready();
        ++ran;
    }
    return ran;
}

// Timers fire one at a time, earliest first, with ties broken by the lower id. Before each one
// fires, the clock is set to its due time. For example, from 0 with A due at 50 and B due at 20,
// advancing 100 fires B at 20, then A at 50. If B starts a 10 ms timer, that timer fires at 30,
// before A. The clock then ends at 100.
void UiRecAdvanceTime(unsigned ms) {
    const std::uint64_t until = gRec.nowMs + ms;
    for (;;) {
        auto next =
            std::min_element(gRec.timers.begin(), gRec.timers.end(), [](const auto& a, const auto& b) {
                return a.second.due != b.second.due ? a.second.due < b.second.due : a.first < b.first;
            });
        if (next == gRec.timers.end() || next->second.due > until) break;
        gRec.nowMs = std::max(gRec.nowMs, next->second.due);
        // The timer is erased before its callback runs, so the callback may stop it or start new
        // timers.
        const std::function<void()> fire = std::move(next->second.fire);
        gRec.timers.erase(next);
        fire();
    }
    gRec.nowMs = until;
}

int UiRecRunningTimers() {
    return static_cast<int>(gRec.timers.size());
}

int UiRecWatchedFds() {
    return static_cast<int>(gRec.fdWatches.size());
}
