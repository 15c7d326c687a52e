// gallery/: the gallery window, every model of the catalogue as a tile with its picture, on platform/ui/ui.h
// (Qt-free; tests drive it on the recording backend). The pictures are drawn by background work on its own
// headless graphics device (gallery_pictures.cpp) and handed to the UI thread through its event loop.
#pragma once

#include "catalogue/catalogue.h"
#include "formats/image/image.h"
#include "platform/ui/ui.h"
#include "resources/ids.h"

#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

// The side of a tile's picture in pixels.
constexpr int kGalleryPictureSize = 96;

// ---------------------------------------------------------------------------------------------------------------
// gallery_window.cpp: the window (template 1020) on gAllXLI

// The open gallery, or a handle that names no live window. Written by command 1014 and the window.
extern UiHandle hwndGallery;
std::intptr_t GalleryProc(UiHandle hDlg, std::uint32_t message, std::uintptr_t wParam, std::intptr_t lParam);
// Command 1014: opens the gallery on gAllXLI, or brings the open one to the front.
void OpenGallery(UiHandle owner);
// Command 1002 accepted a directory: an open gallery shows the new gAllXLI (the search text stays).
void RefillGallery();
// Command 1002 rejected a directory, or the program ends: the pictures' work stops and the gallery closes.
void CloseGallery();
// Where the pictures are kept (native); by default GetThumbnailCacheDir(). Empty: no cache. For tests.
void SetGalleryCacheDir(std::string nativeDir);
// Waits until the pictures' work has finished by itself (tests; the UI thread then receives the pictures
// when it runs its posted work).
void WaitForGalleryPictures();

// ---------------------------------------------------------------------------------------------------------------
// gallery_pictures.cpp: the background work

// One picture to make: an X-file as the model switch takes it (a name in a directory, ANSI), shared by the
// tiles of every model that names it.
struct GalleryJob {
    std::string ansiXDir;
    std::string ansiXFileName;
};
// A finished picture, or why there is none (UTF-8).
struct GalleryPicture {
    std::size_t job = 0;
    Image picture;
    std::string error;
};

// Draws the jobs' pictures on a thread of its own: first every picture the cache still holds, then the
// others on a headless device of that thread, each kept in the cache. Every result goes to `deliver` on the
// UI thread (through UiPostToMainThread), tagged with the work it belongs to, so results of a work that was
// stopped are never delivered. Stop() (and the destructor) ends the work after the picture in hand and waits
// for the thread.
class GalleryPictureWork {
  public:
    GalleryPictureWork(std::vector<GalleryJob> jobs, int size, std::string cacheDir,
                       std::function<void(GalleryPicture&&)> deliver);
    ~GalleryPictureWork();
    GalleryPictureWork(const GalleryPictureWork&) = delete;
    GalleryPictureWork& operator=(const GalleryPictureWork&) = delete;
    void Stop();
    void Wait(); // until the thread has finished its jobs by itself

    struct Shared; // what the thread and the posted results share

  private:
    std::shared_ptr<Shared> shared_;
};
