// The thumbnail cache: pictures kept on disk between runs, found again only while the X-file and every
// texture it uses are as they were when the picture was drawn. Qt-free; used by the gallery's background
// work on any thread (it reads and writes nothing but its folder and the files it checks).
#pragma once

#include "formats/image/image.h"

#include <string>
#include <string_view>
#include <vector>

// The cache's folder (native, UTF-8, with a trailing '/'): $XDG_CACHE_HOME/vekvoxa/thumbnails/ when that
// variable holds an absolute path, else $HOME/.cache/vekvoxa/thumbnails/; empty when neither is known.
std::string GetThumbnailCacheDir();

// The textures a drawing of the X-file `ansiXFileName` in `ansiXDir` uses, as DrawThumbnail resolves them
// (ANSI paths: each material's texture name in `ansiXDir`). Empty when the file does not load.
std::vector<std::string> GetThumbnailTextures(std::string_view ansiXDir, std::string_view ansiXFileName);

// A picture is kept under a name made from the X-file's path, the picture's size and the size and
// modification time of the X-file and of each texture it used (a missing texture counts as missing, so
// one that appears later gives a new picture). Beside it, a small list of those textures, found by the
// X-file's path, size and stamp. Nothing here fails loudly: a folder that cannot be made or written leaves
// the cache empty and the caller draws as without it.
class ThumbnailCache {
  public:
    explicit ThumbnailCache(std::string nativeDir); // empty: no cache
    // The kept picture of the X-file (its path, as GetPathIn gives it) at `size` x `size`, when the X-file
    // and its textures are unchanged.
    bool Find(std::string_view ansiXFile, int size, Image& picture) const;
    // Keeps a picture drawn from the X-file with the textures it used; false when it could not be written.
    bool Store(std::string_view ansiXFile, int size, const Image& picture,
               const std::vector<std::string>& ansiTextures) const;

  private:
    std::string dir_;
};
