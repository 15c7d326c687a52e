// A mod packed to share: one XLI file of a game directory with every file its models need, as a zip archive
// (libzip) or a folder.
#include "mods/mods.h"

#include "formats/xfile/xfile.h"
#include "platform/sys/sys.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <memory>
#include <stdio.h> // renameat2
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>

namespace fs = std::filesystem;

namespace {

const char kXFilesDir[] = "scenes\\xfiles\\";

std::string U(const std::string& ansi) {
    return AnsiToUtf8(ansi);
}

std::string RealPath(const std::string& nativePath) {
    std::unique_ptr<char, decltype(&std::free)> real(realpath(nativePath.c_str(), nullptr), &std::free);
    return real ? std::string(real.get()) : std::string();
}

// A path relative to the game directory (ANSI, '\' or '/') with "." and ".." taken out, '/' separators; false
// when it is rooted, names a drive, or climbs above the directory.
bool NormaliseInside(std::string_view path, std::string& out) {
    if (path.empty() || path[0] == '/' || path[0] == '\\') return false;
    if (path.size() >= 2 && path[1] == ':') return false; // "C:..."
    std::vector<std::string> parts;
    std::size_t pos = 0;
    while (pos <= path.size()) {
        std::size_t next = path.find_first_of("/\\", pos);
        if (next == std::string_view::npos) next = path.size();
        const std::string_view part = path.substr(pos, next - pos);
        if (part == "..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != ".") {
            parts.emplace_back(part);
        }
        pos = next + 1;
    }
    if (parts.empty()) return false;
    out.clear();
    for (const std::string& p : parts)
        out += (out.empty() ? "" : "/") + p;
    return true;
}

// The plan as it is built: each needed file once, by its path relative to the game directory.
struct Planner {
    std::string ansiDir, nativeDir, realDir;
    std::map<std::string, ModPackFile> files; // by relPath
    ModPackPlan plan;

    // Adds the file at `written` (relative to the game directory, as written by the model) for `model`. True
    // when it was found inside the directory; `ansiRel` is then its normalised ANSI path.
    bool Need(const std::string& written, const std::string& model, std::string* ansiRel = nullptr) {
        std::string rel;
        if (!NormaliseInside(written, rel)) {
            std::string shown = U(written);
            std::replace(shown.begin(), shown.end(), '\\', '/');
            plan.missing.push_back({shown, model, "outside the game directory"});
            return false;
        }
        if (!FileExists(ansiDir + rel)) {
            plan.missing.push_back({U(rel), model, "missing"});
            return false;
        }
        const std::string disk = DiskPath(ansiDir + rel);
        const std::string real = RealPath(disk);
        if (real.empty() || real.compare(0, realDir.size() + 1, realDir + "/") != 0) {
            plan.missing.push_back({U(rel), model, "outside the game directory"});
            return false;
        }
        const std::string onDisk =
            disk.compare(0, nativeDir.size(), nativeDir) == 0 ? disk.substr(nativeDir.size()) : U(rel);
        files.emplace(onDisk, ModPackFile{onDisk, disk});
        if (ansiRel) *ansiRel = rel;
        return true;
    }
};

std::string ModelLabel(const xlimodels& rec, std::size_t k) {
    const xlimodel& m = rec.Models[k];
    return U(rec.xliFile) + ":" + std::to_string(k + 1) + " (ID " + std::to_string(m.ID) + ", " +
           U(m.DispName) + ")";
}

std::string SystemReason(int error) {
    return std::strerror(error);
}

// Moves `from` to `to` unless `to` exists.
bool MoveNoReplace(const std::string& from, const std::string& to, int& error) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    error = errno;
    return false;
}

void SyncPath(const std::string& nativePath) {
    const int fd = open(nativePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

struct FileTimes {
    timespec atime{}, mtime{};
};
bool GetFileTimes(const std::string& nativePath, FileTimes& t) {
    struct stat st {};
    if (stat(nativePath.c_str(), &st) != 0) return false;
    t.atime = st.st_atim;
    t.mtime = st.st_mtim;
    return true;
}

// Reads a file of the plan whole, with its times; the reason ("PATH: why") when it cannot.
std::string ReadPackFile(const ModPackFile& f, ReadResult& read, FileTimes& times) {
    std::string ansi;
    if (NativeToAnsiPath(f.diskPath, ansi))
        read = ReadWholeFile(ansi);
    else
        read.failure = ReadFailure::FileNotFound, read.reason = "its name cannot be held";
    if (read.failure != ReadFailure::None || !GetFileTimes(f.diskPath, times))
        return f.relPath + ": " + (read.reason.empty() ? SystemReason(errno) : read.reason);
    return {};
}

// The zip archive at `tmp` (an empty file made for it), every file of the plan in order.
std::string WriteZip(const ModPackPlan& plan, const std::string& tmp) {
    int zipError = 0;
    zip_t* archive = zip_open(tmp.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &zipError);
    if (!archive) {
        zip_error_t e;
        zip_error_init_with_code(&e, zipError);
        std::string why = zip_error_strerror(&e);
        zip_error_fini(&e);
        return why;
    }
    // The bytes stay alive until the archive is closed, which is when libzip reads them.
    std::vector<std::vector<std::uint8_t>> held;
    held.reserve(plan.files.size());
    for (const ModPackFile& f : plan.files) {
        ReadResult read;
        FileTimes times;
        if (std::string unread = ReadPackFile(f, read, times); !unread.empty()) {
            zip_discard(archive);
            return unread;
        }
        held.push_back(std::move(read.bytes));
        zip_source_t* source = zip_source_buffer(archive, held.back().data(), held.back().size(), 0);
        zip_int64_t index = source ? zip_file_add(archive, f.relPath.c_str(), source, ZIP_FL_ENC_UTF_8) : -1;
        if (index < 0) {
            if (source) zip_source_free(source);
            const std::string why = f.relPath + ": " + zip_strerror(archive);
            zip_discard(archive);
            return why;
        }
        zip_file_set_mtime(archive, static_cast<zip_uint64_t>(index), times.mtime.tv_sec, 0);
    }
    if (zip_close(archive) != 0) {
        const std::string why = zip_strerror(archive);
        zip_discard(archive);
        return why;
    }
    SyncPath(tmp);
    return {};
}

// The plan's files below the folder `tmp` (made for it), each written, synced and given its times.
std::string WriteFolder(const ModPackPlan& plan, const std::string& tmp) {
    for (const ModPackFile& f : plan.files) {
        ReadResult read;
        FileTimes times;
        if (std::string why = ReadPackFile(f, read, times); !why.empty()) return why;
        const fs::path target = fs::path(tmp) / f.relPath;
        std::error_code ec;
        fs::create_directories(target.parent_path(), ec);
        if (ec) return f.relPath + ": " + ec.message();
        const int fd = open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) return f.relPath + ": " + SystemReason(errno);
        std::size_t done = 0;
        int error = 0;
        while (done < read.bytes.size()) {
            const ssize_t n = write(fd, read.bytes.data() + done, read.bytes.size() - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) {
                error = n < 0 ? errno : ENOSPC;
                break;
            }
            done += static_cast<std::size_t>(n);
        }
        if (error == 0 && fsync(fd) != 0) error = errno;
        const timespec ts[2] = {times.atime, times.mtime};
        if (error == 0 && futimens(fd, ts) != 0) error = errno;
        if (close(fd) != 0 && error == 0) error = errno;
        if (error != 0) return f.relPath + ": " + SystemReason(error);
    }
    return {};
}

} // namespace

ModPackPlan PlanModPack(const std::string& ansiGameDir, const std::string& xliName) {
    Planner p;
    p.ansiDir = ansiGameDir;
    p.nativeDir = DiskPath(ansiGameDir);
    p.realDir = RealPath(p.nativeDir);
    if (!HasXliExtension(xliName) || xliName.find_first_of("/\\") != std::string::npos) {
        p.plan.error = "'" + U(xliName) +
                       "' is not an XLI file name (a name in the game directory ending in exactly '.xli')";
        return std::move(p.plan);
    }
    // The file of that name, else the one whose name differs only in letter case.
    std::vector<std::string> names;
    ListFiles(ansiGameDir, ".xli", names);
    auto found = std::find(names.begin(), names.end(), xliName);
    if (found == names.end())
        found = std::find_if(names.begin(), names.end(), [&](const std::string& n) {
            return HasXliExtension(n) && FoldAsciiLatin1(U(n)) == FoldAsciiLatin1(U(xliName));
        });
    if (found == names.end()) {
        p.plan.error = "'" + U(xliName) + "' is not an XLI file of the game directory";
        return std::move(p.plan);
    }
    const std::string name = *found;
    std::int32_t numObjects = 0;
    std::vector<std::int32_t> stored;
    const Catalogue c = IniXLIModelsFromNames({name}, ansiGameDir, numObjects, &stored);
    p.Need(name, U(name));
    if (c.empty()) return std::move(p.plan);
    const xlimodels& rec = c.front();
    const std::size_t count = std::min<std::size_t>(
        static_cast<std::size_t>(std::max(stored.empty() ? 0 : stored[0], 0)), rec.Models.size());

    std::map<std::string, bool> xfilesSeen; // normalised X-file path -> read
    for (std::size_t k = 0; k < count; ++k) {
        const xlimodel& m = rec.Models[k];
        const std::string model = ModelLabel(rec, k);
        if (m.isObject) {
            for (const std::string* t : {&m.TexturePath1, &m.TexturePath2}) {
                const std::string_view name2 = TrimAnsiSpace(*t);
                if (name2.empty() || name2 == "-") continue;
                p.Need(kXFilesDir + GetTexturePath(name2), model);
            }
        }
        if (m.XFile.empty()) continue;
        std::string xRel;
        if (!p.Need(kXFilesDir + m.XFile, model, &xRel) || xfilesSeen.count(xRel)) continue;
        xfilesSeen[xRel] = true;
        XMesh mesh;
        XLoadError error;
        if (!LoadXFile(ansiGameDir + xRel, mesh, error)) {
            p.plan.missing.push_back({U(xRel), model, "the X-file cannot be read: " + error.describe()});
            continue;
        }
        // Texture names resolve from the X-file's own folder, as the viewer resolves them.
        const std::string xDir = xRel.substr(0, xRel.rfind('/') + 1);
        for (const XMaterial& mat : mesh.materials) {
            if (mat.textureFilename.empty()) continue;
            p.Need(GetTextureFileIn(xDir, mat.textureFilename), model + ", texture of " + U(xRel));
        }
    }
    // A file missing for several models is listed once per model; the same model once per file.
    auto& missing = p.plan.missing;
    missing.erase(std::unique(missing.begin(), missing.end(),
                              [](const ModPackMissing& a, const ModPackMissing& b) {
                                  return a.file == b.file && a.model == b.model;
                              }),
                  missing.end());
    for (auto& [rel, file] : p.files)
        p.plan.files.push_back(std::move(file));
    return std::move(p.plan);
}

bool IsZipPackPath(const std::string& nativeOut) {
    return nativeOut.size() > 4 &&
           EqualsAsciiNoCase(std::string_view(nativeOut).substr(nativeOut.size() - 4), ".zip");
}

std::string WriteModPack(const ModPackPlan& plan, const std::string& nativeOut) {
    if (!plan.error.empty() || !plan.missing.empty()) return "the pack is incomplete";
    struct stat st {};
    if (lstat(nativeOut.c_str(), &st) == 0) return "'" + nativeOut + "' exists already";
    std::string parent, name;
    SplitPath(nativeOut, parent, name);
    if (name.empty()) return "'" + nativeOut + "' names no file";
    const bool zip = IsZipPackPath(nativeOut);
    std::string tmp = parent + "/." + name + ".part-XXXXXX";
    std::string why;
    if (zip) {
        const int fd = mkstemp(tmp.data());
        if (fd < 0) return "cannot write in '" + parent + "': " + SystemReason(errno);
        // mkstemp makes the file private; the archive gets the mode a new file gets.
        const mode_t mask = umask(022);
        umask(mask);
        fchmod(fd, 0666 & ~mask);
        close(fd);
        why = WriteZip(plan, tmp);
    } else {
        if (!mkdtemp(tmp.data())) return "cannot write in '" + parent + "': " + SystemReason(errno);
        // mkdtemp makes the folder private; the pack gets the mode a new folder gets.
        const mode_t mask = umask(022);
        umask(mask);
        chmod(tmp.c_str(), 0777 & ~mask);
        why = WriteFolder(plan, tmp);
    }
    if (!why.empty()) why = "cannot write '" + nativeOut + "': " + why;
    int error = 0;
    if (why.empty() && !MoveNoReplace(tmp, nativeOut, error))
        why = error == EEXIST || error == ENOTEMPTY
                  ? "'" + nativeOut + "' exists already"
                  : "cannot move the pack into place: " + SystemReason(error);
    if (!why.empty()) {
        std::error_code ec;
        fs::remove_all(tmp, ec);
        return why;
    }
    SyncPath(parent);
    return {};
}
