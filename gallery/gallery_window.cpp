// The gallery window: tiles of every model, the search and the two choices that filter them, the count line,
// and the model shown in the main view on Enter or a double-click.
#include "gallery/gallery.h"

#include "install/gamedir.h"
#include "thumbnails/thumbnail_cache.h"
#include "thumbnails/thumbnails.h"
#include "viewer/viewer.h"

#include <charconv>
#include <map>
#include <optional>

UiHandle hwndGallery = 0; // the open gallery; see gallery.h

namespace {

// What a tile shows and filters by: a copy of its model's fields, since the catalogue may be replaced while
// the window is open.
struct Tile {
    std::string name; // DispName (ANSI)
    std::int32_t id = 0;
    std::string xFile;
    float scale = 0;
    bool isObject = false;
    int record = 0; // the catalogue record (XLI file) it came from
};

// The gallery's state on the UI thread. Written by the window's procedure and the commands; read by them.
struct GalleryState {
    std::vector<Tile> tiles;
    std::vector<std::vector<int>> tilesOfJob; // by job of the background work
    std::unique_ptr<GalleryPictureWork> work;
    std::optional<std::string> cacheDir; // unset: GetThumbnailCacheDir()
};
GalleryState gGallery;

std::string FormatScale(float value) {
    char buffer[64];
    const auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, static_cast<double>(value),
                                            std::chars_format::fixed, 6);
    return error == std::errc() ? std::string(buffer, end) : std::string();
}

std::string UpperAnsi(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = UpperWindows1252(c);
    return out;
}

// The file name of an X-file entry (the part after its last separator).
std::string_view FileNameOf(std::string_view path) {
    const std::size_t at = path.find_last_of("/\\");
    return at == std::string_view::npos ? path : path.substr(at + 1);
}

bool Matches(const Tile& t, const std::string& upperSearch, int classChoice, int fileChoice) {
    if (classChoice == 1 && t.isObject) return false;
    if (classChoice == 2 && !t.isObject) return false;
    if (fileChoice > 0 && t.record != fileChoice - 1) return false;
    if (upperSearch.empty()) return true;
    return UpperAnsi(t.name).find(upperSearch) != std::string::npos ||
           std::to_string(t.id).find(upperSearch) != std::string::npos ||
           UpperAnsi(FileNameOf(t.xFile)).find(upperSearch) != std::string::npos;
}

// "%d of %d models shown" with the two numbers.
std::string CountText(int shown, int total) {
    std::string text = LoadStringA(kStrGalleryCount);
    for (int value : {shown, total}) {
        const std::size_t at = text.find("%d");
        if (at == std::string::npos) break;
        text.replace(at, 2, std::to_string(value));
    }
    return text;
}

void ApplyFilter(UiHandle hDlg) {
    const std::string search = UpperAnsi(UiGetItemText(hDlg, kIdGallerySearch));
    const int classChoice = UiListGetSel(hDlg, kIdGalleryClass);
    const int fileChoice = UiListGetSel(hDlg, kIdGalleryFile);
    int shown = 0;
    for (std::size_t i = 0; i < gGallery.tiles.size(); ++i) {
        const bool match = Matches(gGallery.tiles[i], search, classChoice, fileChoice);
        UiTileSetHidden(hDlg, kIdGalleryTiles, static_cast<int>(i), !match);
        shown += match ? 1 : 0;
    }
    UiSetItemText(hDlg, kIdGalleryCount, CountText(shown, static_cast<int>(gGallery.tiles.size())));
}

void StopPictures() {
    gGallery.work.reset(); // stops the thread after the picture in hand and waits for it
}

void ShowPicture(UiHandle hDlg, GalleryPicture&& p) {
    if (!UiIsWindow(hDlg) || p.job >= gGallery.tilesOfJob.size()) return;
    std::string note;
    if (!p.error.empty()) {
        std::string reason;
        if (!Utf8ToAnsi(p.error, reason)) reason = p.error;
        note = LoadStringA(kStrGalleryNoPicture) + reason;
    }
    for (int tile : gGallery.tilesOfJob[p.job]) {
        if (note.empty())
            UiTileSetPicture(hDlg, kIdGalleryTiles, tile, static_cast<int>(p.picture.width),
                             static_cast<int>(p.picture.height), p.picture.rgba);
        else
            UiTileSetNote(hDlg, kIdGalleryTiles, tile, note);
    }
}

// Fills the window from the catalogue and starts the pictures' work.
void Fill(UiHandle hDlg, const Catalogue& catalogue) {
    StopPictures();
    gGallery.tiles.clear();
    gGallery.tilesOfJob.clear();
    UiListReset(hDlg, kIdGalleryTiles);
    UiListReset(hDlg, kIdGalleryFile);
    UiListAdd(hDlg, kIdGalleryFile, LoadStringA(kStrGalleryAllFiles));
    for (const xlimodels& record : catalogue)
        UiListAdd(hDlg, kIdGalleryFile, record.xliFile);
    UiListSetSel(hDlg, kIdGalleryFile, 0);

    // The X-files and their textures as the model switch finds them for Show Model.
    const std::string xfilesDir = VekDir + "scenes\\xfiles";
    std::vector<GalleryJob> jobs;
    std::map<std::string, std::size_t> jobOfFile; // by the path in upper case with '/' separators
    for (std::size_t r = 0; r < catalogue.size(); ++r) {
        for (const xlimodel& m : catalogue[r].Models) {
            const int index =
                UiListAdd(hDlg, kIdGalleryTiles, m.DispName + " (" + std::to_string(m.ID) + ")");
            gGallery.tiles.push_back(
                Tile{m.DispName, m.ID, m.XFile, m.Scale, m.isObject, static_cast<int>(r)});
            if (m.XFile.empty()) {
                UiTileSetNote(hDlg, kIdGalleryTiles, index,
                              LoadStringA(kStrGalleryNoPicture) + "the entry names no X-file");
                continue;
            }
            std::string key = UpperAnsi(GetPathIn(xfilesDir, m.XFile));
            for (char& c : key)
                if (c == '\\') c = '/';
            auto [it, added] = jobOfFile.emplace(key, jobs.size());
            if (added) {
                jobs.push_back(GalleryJob{xfilesDir, m.XFile});
                gGallery.tilesOfJob.emplace_back();
            }
            gGallery.tilesOfJob[it->second].push_back(index);
        }
    }
    ApplyFilter(hDlg);
    if (jobs.empty()) return;
    const std::string cacheDir = gGallery.cacheDir ? *gGallery.cacheDir : GetThumbnailCacheDir();
    gGallery.work =
        std::make_unique<GalleryPictureWork>(std::move(jobs), kGalleryPictureSize, cacheDir,
                                             [hDlg](GalleryPicture&& p) { ShowPicture(hDlg, std::move(p)); });
}

void ShowTileModel(UiHandle hDlg) {
    const int i = UiListGetSel(hDlg, kIdGalleryTiles);
    if (i < 0 || i >= static_cast<int>(gGallery.tiles.size())) return;
    const Tile& t = gGallery.tiles[static_cast<std::size_t>(i)];
    if (t.xFile.empty()) return;
    // As Show Model does: the X-file from the game's "scenes/xfiles" at the model's XLI scale.
    const std::string xFile = t.xFile, scale = FormatScale(t.scale);
    LoadModel(xFile, scale, VekDir + "scenes\\xfiles");
}

} // namespace

std::intptr_t GalleryProc(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t) {
    if (message == kUiMsgInitDialog) {
        UiTileSetPictureSize(hDlg, kIdGalleryTiles, kGalleryPictureSize);
        for (unsigned id : {kStrGalleryAllClasses, kStrGalleryVehicles, kStrGalleryObjects})
            UiListAdd(hDlg, kIdGalleryClass, LoadStringA(id));
        UiListSetSel(hDlg, kIdGalleryClass, 0);
        Fill(hDlg, gAllXLI);
        return 1;
    }
    if (message != kUiMsgCommand) return 0;
    const unsigned id = UiLoWord(wParam), notification = UiHiWord(wParam);
    if (id == kUiIdOk || id == kUiIdCancel) {
        StopPictures();
        hwndGallery = 0;
        UiEndDialog(hDlg, static_cast<std::intptr_t>(id));
        return 1;
    }
    if ((id == static_cast<unsigned>(kIdGallerySearch) && notification == kUiNotifyChange) ||
        ((id == static_cast<unsigned>(kIdGalleryClass) || id == static_cast<unsigned>(kIdGalleryFile)) &&
         notification == kUiNotifySelChange)) {
        ApplyFilter(hDlg);
        return 1;
    }
    if (id == static_cast<unsigned>(kIdGalleryTiles) && notification == kUiNotifyActivate) {
        ShowTileModel(hDlg);
        return 1;
    }
    return 0;
}

void OpenGallery(UiHandle owner) {
    if (!UiIsWindow(hwndGallery)) hwndGallery = UiCreateDialog(kResGalleryDialog, owner, GalleryProc);
    UiShowWindow(hwndGallery); // a second choice brings it to the front
}

void RefillGallery() {
    if (UiIsWindow(hwndGallery)) Fill(hwndGallery, gAllXLI);
}

void CloseGallery() {
    StopPictures();
    if (UiIsWindow(hwndGallery)) UiDestroyWindow(hwndGallery);
    hwndGallery = 0;
}

void SetGalleryCacheDir(std::string nativeDir) {
    gGallery.cacheDir = std::move(nativeDir);
}

void WaitForGalleryPictures() {
    if (gGallery.work) gGallery.work->Wait();
}
