// The gallery's background work: cached pictures first, then drawings on the thread's own device.
#include "gallery/gallery.h"

#include "thumbnails/thumbnail_cache.h"
#include "thumbnails/thumbnails.h"

#include <atomic>
#include <new>
#include <thread>

// State shared by the owner and the worker thread through a shared_ptr. Posted callbacks also hold
// it, so they can still read stop and call deliver after the GalleryPictureWork is destroyed. Only
// stop is written on one thread while another reads it, which is why it alone is atomic.
struct GalleryPictureWork::Shared {
    std::vector<GalleryJob> jobs; // the thread's own copy
    int size = 0;
    std::string cacheDir;
    std::function<void(GalleryPicture&&)> deliver; // called on the UI thread only
    std::atomic<bool> stop = false;
    std::thread thread;
};

namespace {

// Moves the result into a heap box that the posted lambda shares. The lambda also keeps its own
// reference to the shared state, so that state lives until every posted call has run.
void Post(const std::shared_ptr<GalleryPictureWork::Shared>& shared, GalleryPicture&& result) {
    auto boxed = std::make_shared<GalleryPicture>(std::move(result));
    // The UI thread drops what arrives after a stop: the work's owner has moved on.
    UiPostToMainThread([shared, boxed] {
        // Stop is tested when the call runs on the UI thread, not when it was posted. A picture
        // posted just before Stop and run just after is therefore dropped.
        if (!shared->stop) shared->deliver(std::move(*boxed));
    });
}

// Runs on the worker thread in two passes. The first posts every picture found in the cache and
// remembers the rest. The second draws those on one device and caches each success. Each job
// reached before a stop gets exactly one posted result.
void Run(const std::shared_ptr<GalleryPictureWork::Shared>& shared) {
    const ThumbnailCache cache(shared->cacheDir);
    std::vector<std::size_t> missing;
    // Stop is tested before each job, so Stop waits at most for the job in hand.
    for (std::size_t i = 0; i < shared->jobs.size() && !shared->stop; ++i) {
        GalleryPicture p;
        p.job = i;
        const GalleryJob& job = shared->jobs[i];
        if (cache.Find(GetPathIn(job.ansiXDir, job.ansiXFileName), shared->size, p.picture))
            Post(shared, std::move(p));
        else
            missing.push_back(i);
    }
    // A gallery whose pictures are all cached never creates a graphics device.
    if (missing.empty() || shared->stop) return;
    GfxWindow window;
    window.clientWidth = window.clientHeight = shared->size;
    std::string why;
    GfxDevice* device = CreateDevice(window, &why);
    for (std::size_t i : missing) {
        if (shared->stop) break;
        GalleryPicture p;
        p.job = i;
        const GalleryJob& job = shared->jobs[i];
        // A failed CreateDevice does not end the loop. Each missing job posts the error with its
        // reason, so each of those tiles gets a note.
        if (!device) {
            p.error = "no graphics device (" + why + ")";
        } else {
            try {
                Thumbnail t = DrawThumbnail(device, job.ansiXDir, job.ansiXFileName);
                if (t.error.empty()) {
                    // Stored under the same path and size the lookup used, so the next run finds
                    // it in the first pass.
                    cache.Store(GetPathIn(job.ansiXDir, job.ansiXFileName), shared->size, t.picture,
                                t.texturePaths);
                    p.picture = std::move(t.picture);
                } else {
                    p.error = std::move(t.error);
                }
            } catch (const std::bad_alloc&) {
                p.error = "not enough memory for the model";
            }
        }
        Post(shared, std::move(p));
    }
    // Reached after a stop as well as after the last job.
    ReleaseDevice(device);
}

} // namespace

GalleryPictureWork::GalleryPictureWork(std::vector<GalleryJob> jobs, int size, std::string cacheDir,
                                       std::function<void(GalleryPicture&&)> deliver)
    : shared_(std::make_shared<Shared>()) {
    shared_->jobs = std::move(jobs);
    shared_->size = size;
    shared_->cacheDir = std::move(cacheDir);
    shared_->deliver = std::move(deliver);
    // Started last, once every field is set, because Run reads them without locking.
    shared_->thread = std::thread([shared = shared_] { Run(shared); });
}

// Destroying the work blocks until the job in hand is finished.
GalleryPictureWork::~GalleryPictureWork() {
    Stop();
}

void GalleryPictureWork::Stop() {
    shared_->stop = true;
    if (shared_->thread.joinable()) shared_->thread.join();
}

// Joins without setting stop, so it blocks until every job is posted; after Stop or a first Wait
// it returns at once.
void GalleryPictureWork::Wait() {
    if (shared_->thread.joinable()) shared_->thread.join();
}
