// The thumbnail cache on disk: names from the stamps of the X-file and its textures, written whole or not at
// all.
#include "thumbnails/thumbnail_cache.h"

#include "catalogue/catalogue.h"
#include "formats/xfile/xfile.h"
#include "platform/sys/sys.h"
#include "thumbnails/thumbnails.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace {

// Find refuses any list whose first line differs from this, so changing the text leaves every list
// already on disk unfound.
constexpr const char* kListHeader = "vekvoxa thumbnail textures 1";
// A kept picture or list larger than this is not ours.
constexpr std::uint64_t kMaxCachedBytes = 64u << 20;

// Two 64-bit FNV-1a hashes with different starts: a 128-bit name that no two keys share in practice.
struct Hash {
    // The second start is the first with its two 32-bit halves swapped, and `b` adds 1 after each
    // multiply, so the two halves of the name take different paths over the same bytes.
    std::uint64_t a = 0xcbf29ce484222325ull, b = 0x84222325cbf29ce4ull;
    void Add(std::string_view bytes) {
        for (unsigned char c : bytes) {
            a = (a ^ c) * 0x100000001b3ull;
            b = (b ^ c) * 0x100000001b3ull + 1;
        }
        a = (a ^ 0xFF) * 0x100000001b3ull; // a field's end, so that "ab","c" and "a","bc" differ
        b = (b ^ 0xFF) * 0x100000001b3ull + 1;
    }
    // Gives 32 lowercase hex digits: `a` then `b`, each with its most significant nibble first
    // (shifts 60 down to 0).
    std::string Hex() const {
        static const char digits[] = "0123456789abcdef";
        std::string out;
        for (std::uint64_t v : {a, b})
            for (int shift = 60; shift >= 0; shift -= 4)
                out += digits[(v >> shift) & 0xF];
        return out;
    }
};

// The size and modification time of a file (after resolving), or "missing".
std::string Stamp(std::string_view ansiPath) {
    struct stat st {};
    // Anything that is not a regular file, such as a folder, counts as missing, the same as a file
    // that does not exist.
    if (stat(DiskPath(ansiPath).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return "missing";
    // For example, 1200 bytes modified at second 5, nanosecond 7 gives "1200/5.7".
    return std::to_string(st.st_size) + "/" + std::to_string(st.st_mtim.tv_sec) + "." +
           std::to_string(st.st_mtim.tv_nsec);
}

// False when the file cannot be opened, its size is unknown or above kMaxCachedBytes (64 MiB), or
// the read comes up short; `bytes` may already be resized when it fails.
bool ReadNative(const std::string& path, std::string& bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff size = in.tellg();
    if (size < 0 || static_cast<std::uint64_t>(size) > kMaxCachedBytes) return false;
    in.seekg(0);
    bytes.assign(static_cast<std::size_t>(size), '\0');
    return static_cast<bool>(in.read(bytes.data(), size));
}

// Writes through a temporary file moved into place: a reader finds the whole file or none.
bool WriteNative(const std::string& path, std::string_view bytes) {
    // The name holds the process id and the address of this call's `bytes` parameter, so calls
    // running at once use different temporary names; O_EXCL refuses a name that is already in use
    // instead of sharing it.
    const std::string temp = path + ".tmp" + std::to_string(getpid()) + "-" +
                             std::to_string(reinterpret_cast<std::uintptr_t>(&bytes));
    const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR) continue;
        // A failed write other than EINTR, or one that writes nothing, ends the loop; the short
        // count then fails the check below.
        if (n <= 0) break;
        done += static_cast<std::size_t>(n);
    }
    const bool closed = close(fd) == 0;
    // rename replaces any older file at `path` in one step. On every failure the temporary file is
    // removed, so no partial file stays in the folder.
    if (done != bytes.size() || !closed || rename(temp.c_str(), path.c_str()) != 0) {
        unlink(temp.c_str());
        return false;
    }
    return true;
}

// Textures are left out of this key because Find must locate the list before it knows them; the
// list then supplies the textures for PictureName.
std::string ListName(std::string_view ansiXFile, const std::string& xStamp, int size) {
    Hash h;
    h.Add(DiskPath(ansiXFile));
    h.Add(xStamp);
    h.Add(std::to_string(size));
    return h.Hex() + ".textures";
}

// Each texture's resolved path and current stamp are added in order. A texture that changes,
// appears or disappears therefore gives another name, and the old picture is no longer found.
std::string PictureName(std::string_view ansiXFile, const std::string& xStamp, int size,
                        const std::vector<std::string>& ansiTextures) {
    Hash h;
    h.Add(DiskPath(ansiXFile));
    h.Add(xStamp);
    h.Add(std::to_string(size));
    for (const std::string& t : ansiTextures) {
        h.Add(DiskPath(t));
        h.Add(Stamp(t));
    }
    return h.Hex() + ".png";
}

} // namespace

std::string GetThumbnailCacheDir() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    // A relative value is ignored, the same as an unset one.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vekvoxa/thumbnails/";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') return std::string(home) + "/.cache/vekvoxa/thumbnails/";
    return std::string();
}

// Load errors are dropped. Entries follow the materials in file order, with duplicates kept, and
// PictureName hashes them in that order.
std::vector<std::string> GetThumbnailTextures(std::string_view ansiXDir, std::string_view ansiXFileName) {
    std::vector<std::string> out;
    XMesh x;
    XLoadError error;
    if (!LoadXFile(GetPathIn(ansiXDir, ansiXFileName), x, error)) return out;
    for (const XMaterial& m : x.materials)
        if (!m.textureFilename.empty()) out.push_back(GetTextureFileIn(ansiXDir, m.textureFilename));
    return out;
}

ThumbnailCache::ThumbnailCache(std::string nativeDir) : dir_(std::move(nativeDir)) {
    // The trailing '/' lets `dir_ + name` form the path of a file inside the folder.
    if (!dir_.empty() && dir_.back() != '/') dir_ += '/';
}

bool ThumbnailCache::Find(std::string_view ansiXFile, int size, Image& picture) const {
    if (dir_.empty()) return false;
    const std::string xStamp = Stamp(ansiXFile);
    // An X-file that is missing or not a regular file is never found, and Store never keeps it.
    if (xStamp == "missing") return false;
    std::string list;
    if (!ReadNative(dir_ + ListName(ansiXFile, xStamp, size), list)) return false;
    // The header, then the X-file's resolved path, then one texture per line.
    std::vector<std::string> lines;
    for (std::size_t start = 0; start < list.size();) {
        const std::size_t end = list.find('\n', start);
        if (end == std::string::npos) return false; // cut short
        lines.push_back(list.substr(start, end - start));
        start = end + 1;
    }
    // An empty list gives no lines and fails here. The path check refuses a list that was stored
    // for another X-file.
    if (lines.size() < 2 || lines[0] != kListHeader || lines[1] != DiskPath(ansiXFile)) return false;
    const std::vector<std::string> textures(lines.begin() + 2, lines.end());
    std::string png;
    if (!ReadNative(dir_ + PictureName(ansiXFile, xStamp, size, textures), png)) return false;
    Image decoded;
    std::string why;
    if (!DecodeImage(reinterpret_cast<const std::uint8_t*>(png.data()), png.size(), decoded, why))
        return false;
    // A picture of any other size under this name counts as absent.
    if (decoded.width != static_cast<std::uint32_t>(size) ||
        decoded.height != static_cast<std::uint32_t>(size))
        return false;
    picture = std::move(decoded);
    return true;
}

bool ThumbnailCache::Store(std::string_view ansiXFile, int size, const Image& picture,
                           const std::vector<std::string>& ansiTextures) const {
    if (dir_.empty()) return false;
    const std::string xStamp = Stamp(ansiXFile);
    if (xStamp == "missing") return false;
    std::string png;
    if (!EncodePng(picture, png)) return false;
    std::string list = std::string(kListHeader) + "\n" + DiskPath(ansiXFile) + "\n";
    for (const std::string& t : ansiTextures) {
        // Find splits the list on '\n', so a texture path containing one could not be read back;
        // nothing is stored in that case.
        if (t.find('\n') != std::string::npos) return false;
        list += t + "\n";
    }
    std::error_code ec;
    // Errors here are ignored. A folder that cannot be made shows up as WriteNative failing, and
    // Store returns false.
    std::filesystem::create_directories(dir_, ec);
    // The picture first: a list is never found without its picture beside it.
    return WriteNative(dir_ + PictureName(ansiXFile, xStamp, size, ansiTextures), png) &&
           WriteNative(dir_ + ListName(ansiXFile, xStamp, size), list);
}
