// Thumbnails: a model's picture drawn on a headless graphics device, alone and framed, and the batch that
// draws many of them on worker processes. Qt-free; used by vekvoxa-cli (render --thumbnail, thumbnails).
//
// Every path is an 8-bit ANSI string, as the program's paths are; it passes through the case-insensitive
// resolver. Nothing here reads or writes the viewer's globals or the current directory, so a drawing can run
// beside the viewer on any thread that owns its own device.
#pragma once

#include "formats/image/image.h"
#include "platform/gfx/gfx.h"

#include <cstddef>
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

// The sizes a thumbnail may have (each side), for the commands' checks.
constexpr int kMinThumbnailSize = 16;
constexpr int kMaxThumbnailSize = 1024;
constexpr int kDefaultThumbnailSize = 128;

// ---------------------------------------------------------------------------------------------------------------
// thumbnail_draw.cpp: one picture

// What a drawing gives. `picture` is the device's target size, RGBA rows top to bottom, alpha 0 wherever no
// model is drawn; it is empty when `error` is set.
struct Thumbnail {
    Image picture;
    std::string error;                     // UTF-8, one sentence; empty on success
    std::vector<std::string> texturePaths; // resolved paths (ANSI) of every texture it used, in subset order
    std::vector<std::string> missingTextures; // those of them that did not load
};

// Draws the model of the X-file `ansiXFileName` in `ansiXDir` (as the viewer's model switch takes them: the
// name relative to the directory, or absolute) on `device` (an offscreen device of the picture's size): seen
// from the viewer's angle at clock 0, coloured and textured as the viewer colours it (texture names resolved
// from `ansiXDir` as the viewer resolves them; a texture that does not load leaves its subset untextured, as
// in the viewer), centred on its bounding sphere and framed so that the sphere touches the picture's shorter
// sides, on a transparent background. A file that does not read as an .x file, a mesh without faces, with
// positions that are not finite numbers or with no extent give an error and no picture.
Thumbnail DrawThumbnail(GfxDevice* device, std::string_view ansiXDir, std::string_view ansiXFileName);
// The path of `name` in `dir` as the model switch finds it: `name` itself when absolute.
std::string GetPathIn(std::string_view ansiDir, std::string_view ansiName);

// The bounding sphere that a thumbnail frames: the centre of the box around the positions that faces use,
// and the largest distance of one of them from it. False when no face uses a vertex or a position is not a
// finite number.
bool GetBoundingSphere(const std::vector<GfxVertex>& vertices, const std::vector<std::uint32_t>& indices,
                       float centre[3], float& radius);

// ---------------------------------------------------------------------------------------------------------------
// thumbnail_batch.cpp: many pictures, on worker processes

// One picture to make: the X-file (as DrawThumbnail takes it) drawn and written as a PNG to `ansiPng` (whole
// or not at all).
struct ThumbnailJob {
    std::string ansiXDir;
    std::string ansiXFileName;
    std::string ansiPng;
};
struct ThumbnailOutcome {
    bool written = false;
    std::string error; // UTF-8, when not written
};

// Draws and writes every job at `width` x `height` on `workers` processes, each with its own device (forked
// from the caller, which must not hold a graphics device itself). The jobs are handed out one at a time, so
// a slow one holds up only its worker; no picture is kept after it is written. A worker that dies fails the
// job it held (the others go on, on a new worker). `done` is called on the caller's thread for each job as
// it finishes. Returns one outcome per job, in the jobs' order.
std::vector<ThumbnailOutcome> DrawThumbnails(const std::vector<ThumbnailJob>& jobs, int width, int height,
                                             int workers,
                                             const std::function<void(std::size_t job)>& done = nullptr);

// Draws one job on `device` and writes its PNG (what each worker does per job).
ThumbnailOutcome DrawThumbnailJob(GfxDevice* device, const ThumbnailJob& job);

// A PNG file name for an X-file's name (ANSI, with or without directories): the last path component in lower
// case, its extension replaced by ".png", every byte other than a-z, 0-9, '-' and '_' made '_' (so no name
// leaves its folder, starts with a dot or holds a separator). `taken` holds the names given before; a name in
// it gets "-2", "-3", ... before ".png". The new name is added to `taken`.
std::string GetThumbnailFileName(std::string_view ansiXFileName, std::set<std::string>& taken);
