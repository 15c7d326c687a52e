// What changes on disk shows at once: the shown model's files and the game directory's XLI files are watched,
// and a change is taken in once its files have been quiet for a moment.
#include "app/shell.h"

#include "catalogue/catalogue.h"
#include "install/gamedir.h"
#include "viewer/viewer.h"

#include <algorithm>

namespace {

// One watched set of files: its changes wait until the files have been quiet for `quietMs` (a file being
// written is not read half-way), or `capMs` after the first change when they never are, and then `run`
// once. Timers run only while a change is pending.
struct Watcher {
    Watcher(unsigned quiet, unsigned cap, void (*work)()) : quietMs(quiet), capMs(cap), run(work) {}
    unsigned quietMs = 0, capMs = 0;
    void (*run)() = nullptr;
    FileWatch watch;
    unsigned fdId = 0, quietTimer = 0, capTimer = 0;
    bool running = false, again = false;
};

void Fire(Watcher& w);

void Schedule(Watcher& w) {
    UiStopTimer(w.quietTimer);
    w.quietTimer = UiStartTimer(w.quietMs, [&w] { Fire(w); });
    if (w.capTimer == 0) w.capTimer = UiStartTimer(w.capMs, [&w] { Fire(w); });
}

void Fire(Watcher& w) {
    UiStopTimer(w.quietTimer);
    UiStopTimer(w.capTimer);
    w.quietTimer = w.capTimer = 0;
    // A message box of the work runs the event loop, which may bring further changes: they wait for the end.
    if (w.running) {
        w.again = true;
        return;
    }
    w.running = true;
    w.run();
    w.running = false;
    if (w.again) {
        w.again = false;
        Schedule(w);
    }
}

void Start(Watcher& w) {
    w.fdId = UiWatchFd(w.watch.Fd(), [&w] {
        if (w.watch.ReadChanges().any()) Schedule(w);
    });
}

void Stop(Watcher& w) {
    UiUnwatchFd(w.fdId);
    UiStopTimer(w.quietTimer);
    UiStopTimer(w.capTimer);
    w.fdId = w.quietTimer = w.capTimer = 0;
    w.running = w.again = false;
    w.watch.Watch({});
}

void WatchModelFiles();

void ReloadModel() {
    ReloadShownModel();
    WatchModelFiles(); // the new picture may use other textures
}

// The model within a second of its save; the catalogue within two.
Watcher gModel{100, 600, ReloadModel};
Watcher gCatalogue{300, 1500, ReloadCatalogue};

void WatchModelFiles() {
    std::vector<FileWatchTarget> targets;
    for (std::string& path : ShownModelFiles())
        targets.push_back(FileWatchTarget{std::move(path), std::string()});
    gModel.watch.Watch(std::move(targets));
}

// The messages of the last catalogue load: a reload shows only the ones it did not.
std::vector<Message> gCatalogueMessages;

bool SameMessage(const Message& a, const Message& b) {
    return a.text == b.text && a.caption == b.caption && a.icon == b.icon;
}

void RememberMessages(std::vector<Message> messages, bool onlyNew) {
    for (const Message& m : messages) {
        const bool known = std::any_of(gCatalogueMessages.begin(), gCatalogueMessages.end(),
                                       [&](const Message& old) { return SameMessage(old, m); });
        if (!onlyNew || !known) ShowMessage(m.text, m.caption, m.icon);
    }
    gCatalogueMessages = std::move(messages);
}

} // namespace

void StartWatching() {
    StopWatching();
    SetModelShownListener(WatchModelFiles);
    WatchModelFiles();
    WatchGameDirectory();
    Start(gModel);
    Start(gCatalogue);
}

void StopWatching() {
    SetModelShownListener(nullptr);
    Stop(gModel);
    Stop(gCatalogue);
}

void WatchGameDirectory() {
    if (VekDir.empty())
        gCatalogue.watch.Watch({});
    else
        gCatalogue.watch.Watch({FileWatchTarget{VekDir, ".xli"}});
}

void LoadGameCatalogue(bool onlyNewMessages) {
    std::vector<Message> messages;
    {
        MessageRecorder recorder;
        gAllXLI = IniXLIModelsStruct(VekDir, NumObjects);
        messages = std::move(recorder.messages);
    }
    RememberMessages(std::move(messages), onlyNewMessages);
}

void ReloadCatalogue() {
    if (VekDir.empty()) return;
    if (CountXLIFiles(VekDir) > 0) {
        isVekDir = 1;
        // The load makes the game directory current; a change on disk moves nothing the user set.
        const std::string current = GetCurrentDir();
        LoadGameCatalogue(true);
        if (!current.empty()) SetCurrentDir(current);
        RefillXLIInfoDialog();
        RefillDuplicatesDialog();
        SetXLIMenuItems(true);
    } else {
        isVekDir = 0;
        CloseXLIInfoDialog();
        CloseDuplicatesDialog();
        SetXLIMenuItems(false);
        RememberMessages(
            {Message{LoadStringA(40014), LoadStringA(40031) + "\n" + VekDir, MsgIcon::Exclamation}}, true);
    }
}
