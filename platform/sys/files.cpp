// Paths, files and directories: the case-insensitive resolver, whole-file reads, listings, the current
// directory and the write-to-temporary-then-move writer.
#include "sys.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace {

bool PathExists(const std::string& p) {
    struct stat st {};
    return lstat(p.c_str(), &st) == 0;
}

// The entry of `dir` whose name equals `name` without regard to case; the first in byte order when several
// do.
bool FindFolded(const std::string& dir, const std::string& name, std::string& found) {
    DIR* d = opendir(dir.empty() ? "." : dir.c_str());
    if (!d) return false;
    const std::string want = FoldAsciiLatin1(name);
    bool any = false;
    while (dirent* e = readdir(d)) {
        const std::string candidate = e->d_name;
        if (FoldAsciiLatin1(candidate) == want && (!any || candidate < found)) {
            found = candidate;
            any = true;
        }
    }
    closedir(d);
    return any;
}

// What the resolver learnt during one operation (see ResolverListingScope): whether paths exist, and the
// listing of each directory in which a name had to be looked up without regard to case. Keys are absolute
// paths as written (a relative path is keyed under the current directory it was resolved in).
struct ResolverListings {
    struct Listing {
        bool listed = false;                                   // false: the directory could not be opened
        std::unordered_map<std::string, std::string> byFold;   // folded name -> first name in byte order
        std::unordered_map<std::string, unsigned char> byName; // name -> its type (DT_REG, DT_DIR, ...)
    };
    struct ResolvedDir {
        std::string path; // as far as resolved, then as written
        bool resolving;   // every component was found
    };
    std::unordered_map<std::string, bool> exists;
    std::unordered_map<std::string, Listing> listings;
    std::unordered_map<std::string, ResolvedDir> dirs; // the directory part of an absolute path, resolved
    std::string cwd; // the current directory (UTF-8) with a trailing '/', empty until needed
    int depth = 0;   // nested scopes share the outermost one's listings
};

thread_local ResolverListings* tListings = nullptr;

// The key of a path of the resolver: absolute as it stands, relative under the current directory.
const std::string& ListingKey(ResolverListings& l, const std::string& path, std::string& buffer) {
    if (!path.empty() && path[0] == '/') return path;
    if (l.cwd.empty()) {
        std::vector<char> buf(4096);
        while (!getcwd(buf.data(), buf.size())) {
            if (errno != ERANGE) return path; // cannot happen while the directory exists; never cached then
            buf.resize(buf.size() * 2);
        }
        l.cwd = buf.data();
        if (l.cwd.back() != '/') l.cwd += '/';
    }
    buffer = l.cwd + path;
    return buffer;
}

// The listing of directory `path` (keyed by `key`), read once per operation.
const ResolverListings::Listing& GetListing(const std::string& key, const std::string& path) {
    auto it = tListings->listings.find(key);
    if (it != tListings->listings.end()) return it->second;
    ResolverListings::Listing listing;
    if (DIR* d = opendir(path.c_str())) {
        listing.listed = true;
        while (dirent* e = readdir(d)) {
            std::string candidate = e->d_name;
            listing.byName.emplace(candidate, e->d_type);
            const auto [slot, added] = listing.byFold.try_emplace(FoldAsciiLatin1(candidate), candidate);
            if (!added && candidate < slot->second) slot->second = std::move(candidate);
        }
        closedir(d);
    }
    return tListings->listings.emplace(key, std::move(listing)).first->second;
}

// The listing that holds the last component of absolute path `key`, or null when its directory cannot be
// listed (then only the system can say); `name` is that component.
const ResolverListings::Listing* ParentListing(const std::string& key, std::string& name) {
    const std::size_t slash = key.rfind('/');
    if (slash == std::string::npos || slash + 1 >= key.size()) return nullptr;
    name = key.substr(slash + 1);
    const std::string dir = slash == 0 ? std::string("/") : key.substr(0, slash);
    const ResolverListings::Listing& listing = GetListing(dir, dir);
    return listing.listed ? &listing : nullptr;
}

// PathExists, answered from one listing of the directory per operation: a directory of a hundred thousand
// X-files is read once instead of looked up a hundred thousand times.
bool ResolverPathExists(const std::string& path) {
    if (!tListings) return PathExists(path);
    std::string buffer;
    const std::string& key = ListingKey(*tListings, path, buffer);
    if (key.empty() || key[0] != '/') return PathExists(path);
    const auto it = tListings->exists.find(key);
    if (it != tListings->exists.end()) return it->second;
    std::string name;
    const ResolverListings::Listing* listing = ParentListing(key, name);
    const bool exists =
        listing && name != "." && name != ".." ? listing->byName.count(name) != 0 : PathExists(path);
    tListings->exists.emplace(key, exists);
    return exists;
}

// What may stand for an entry's type: nothing of that name is listed.
constexpr unsigned char kAbsent = 0xFF;

// The type of a resolved path as its directory's listing gives it (DT_UNKNOWN when only stat can tell).
unsigned char ListedType(const std::string& diskPath) {
    if (!tListings || diskPath.empty() || diskPath[0] != '/') return DT_UNKNOWN;
    std::string name;
    const ResolverListings::Listing* listing = ParentListing(diskPath, name);
    if (!listing || name == "." || name == "..") return DT_UNKNOWN;
    const auto it = listing->byName.find(name);
    return it == listing->byName.end() ? kAbsent : it->second;
}

// FindFolded, from one listing of the directory per operation.
bool ResolverFindFolded(const std::string& dir, const std::string& name, std::string& found) {
    if (!tListings) return FindFolded(dir, name, found);
    const std::string path = dir.empty() ? std::string(".") : dir;
    std::string buffer;
    const std::string& key = ListingKey(*tListings, path, buffer);
    if (key.empty() || key[0] != '/') return FindFolded(dir, name, found);
    const ResolverListings::Listing& listing = GetListing(key, path);
    if (!listing.listed) return false;
    const auto match = listing.byFold.find(FoldAsciiLatin1(name));
    if (match == listing.byFold.end()) return false;
    found = match->second;
    return true;
}

// Whatever the program changes on disk or in its current directory, the listings forget.
void ForgetListings(bool cwdOnly) {
    if (!tListings) return;
    tListings->cwd.clear();
    if (cwdOnly) return;
    tListings->exists.clear();
    tListings->listings.clear();
    tListings->dirs.clear();
}

std::string ReasonOf(int err) {
    return std::strerror(err);
}

} // namespace

namespace {

// Resolves the components of `utf8` from `pos` on, appending them to `out`; `resolving` turns false at the
// first component that exists in no spelling (the rest is taken as written).
void ResolveComponents(const std::string& utf8, std::size_t pos, std::string& out, bool& resolving) {
    while (pos <= utf8.size()) {
        std::size_t next = utf8.find('/', pos);
        if (next == std::string::npos) next = utf8.size();
        const std::string comp = utf8.substr(pos, next - pos);
        const bool last = next == utf8.size();
        if (!comp.empty()) {
            std::string use = comp;
            if (resolving && comp != "." && comp != "..") {
                const std::string dir = out.empty() ? std::string() : out;
                if (!ResolverPathExists(out + comp)) {
                    std::string found;
                    if (ResolverFindFolded(dir, comp, found))
                        use = found;
                    else
                        resolving = false;
                }
            }
            out += use;
            if (!last) out += '/';
        } else if (!last && !out.empty() && out.back() != '/') {
            out += '/';
        }
        if (last) break;
        pos = next + 1;
    }
}

} // namespace

std::string DiskPath(std::string_view ansiPath) {
    std::string unified(ansiPath);
    std::replace(unified.begin(), unified.end(), '\\', '/');
    const std::string utf8 = AnsiToUtf8(unified);

    std::string out;
    std::size_t pos = 0;
    bool resolving = true;
    const std::size_t slash = utf8.rfind('/');
    if (tListings && !utf8.empty() && utf8[0] == '/' && slash != std::string::npos && slash > 0) {
        // Within an operation the directory part is resolved once: the files of one folder share it.
        auto it = tListings->dirs.find(utf8.substr(0, slash));
        if (it == tListings->dirs.end()) {
            ResolverListings::ResolvedDir dir{"/", true};
            ResolveComponents(utf8.substr(0, slash), 1, dir.path, dir.resolving);
            it = tListings->dirs.emplace(utf8.substr(0, slash), std::move(dir)).first;
        }
        out = it->second.path;
        resolving = it->second.resolving;
        if (out.back() != '/') out += '/';
        pos = slash + 1;
    } else if (!utf8.empty() && utf8[0] == '/') {
        out = "/";
        pos = 1;
    }
    ResolveComponents(utf8, pos, out, resolving);
    return out;
}

ResolverListingScope::ResolverListingScope() {
    if (!tListings) tListings = new ResolverListings();
    ++tListings->depth;
}

ResolverListingScope::~ResolverListingScope() {
    if (--tListings->depth == 0) {
        delete tListings;
        tListings = nullptr;
    }
}

bool FileExists(std::string_view ansiPath) {
    const std::string path = DiskPath(ansiPath);
    // Within an operation, the listing of the file's directory knows most answers without a stat.
    const unsigned char listed = ListedType(path);
    if (listed == DT_REG || listed == DT_DIR || listed == kAbsent) return listed == DT_REG;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view ansiPath) {
    const std::string path = DiskPath(ansiPath);
    const unsigned char listed = ListedType(path);
    if (listed == DT_REG || listed == DT_DIR || listed == kAbsent) return listed == DT_DIR;
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

namespace {

std::string SizeText(std::uint64_t bytes) {
    if (bytes >= (std::uint64_t{1} << 20) && bytes % (std::uint64_t{1} << 20) == 0)
        return std::to_string(bytes >> 20) + " MiB";
    return std::to_string(bytes) + " bytes";
}

ReadResult TooLarge(std::uint64_t maxBytes) {
    ReadResult r;
    r.failure = ReadFailure::TooLarge;
    r.reason = "the file is larger than " + SizeText(maxBytes);
    return r;
}

// Reads the open regular file to its end; false with the failure set when a read fails or the file has grown
// past the cap since its size was taken.
bool ReadOpenFile(int fd, std::uint64_t knownSize, std::uint64_t maxBytes, ReadResult& r) {
    r.bytes.resize(static_cast<std::size_t>(knownSize));
    std::size_t done = 0;
    std::uint8_t more[65536];
    for (;;) {
        const bool inPlace = done < r.bytes.size();
        std::uint8_t* to = inPlace ? r.bytes.data() + done : more;
        const std::size_t room = inPlace ? r.bytes.size() - done : sizeof more;
        const ssize_t n = read(fd, to, room);
        if (n == 0) break;
        if (n < 0) {
            if (errno == EINTR) continue;
            const int err = errno;
            r = ReadResult{};
            r.failure = ReadFailure::IoError;
            r.reason = ReasonOf(err);
            return false;
        }
        if (!inPlace) {
            if (done + static_cast<std::size_t>(n) > maxBytes) {
                r = TooLarge(maxBytes);
                return false;
            }
            r.bytes.insert(r.bytes.end(), more, more + n);
        }
        done += static_cast<std::size_t>(n);
    }
    r.bytes.resize(done);
    return true;
}

} // namespace

ReadResult ReadWholeFile(std::string_view ansiPath, std::uint64_t maxBytes) {
    ReadResult r;
    const std::string path = DiskPath(ansiPath);
    // Without blocking: a FIFO or a device opens at once and is refused below.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) {
        const int err = errno;
        r.reason = ReasonOf(err);
        if (err == ENOENT) {
            struct stat st {};
            std::string parent, name;
            SplitPath(path, parent, name);
            r.failure = (stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
                            ? ReadFailure::FileNotFound
                            : ReadFailure::DirectoryNotFound;
        } else if (err == ENOTDIR) {
            r.failure = ReadFailure::DirectoryNotFound;
        } else if (err == EACCES || err == EPERM) {
            r.failure = ReadFailure::AccessDenied;
        } else {
            r.failure = ReadFailure::IoError;
        }
        return r;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        r.failure = ReadFailure::IoError;
        r.reason = ReasonOf(errno);
    } else if (S_ISDIR(st.st_mode)) {
        r.failure = ReadFailure::IsDirectory;
        r.reason = ReasonOf(EISDIR);
    } else if (!S_ISREG(st.st_mode)) {
        r.failure = ReadFailure::NotRegularFile;
        r.reason = "not a regular file";
    } else if (static_cast<std::uint64_t>(st.st_size) > maxBytes) {
        r = TooLarge(maxBytes);
    } else {
        try {
            ReadOpenFile(fd, static_cast<std::uint64_t>(st.st_size), maxBytes, r);
        } catch (const std::bad_alloc&) {
            r = ReadResult{};
            r.failure = ReadFailure::OutOfMemory;
            r.reason = "not enough memory to read the file";
        }
    }
    close(fd);
    return r;
}

bool ListFiles(std::string_view ansiDir, std::string_view suffix, std::vector<std::string>& names,
               std::vector<std::string>* unrepresentable) {
    names.clear();
    if (unrepresentable) unrepresentable->clear();
    std::string dir = DiskPath(ansiDir);
    if (dir.empty()) dir = ".";
    const int fd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    // A directory that can be read but not searched lists names whose files cannot be reached: not listable.
    if (faccessat(fd, ".", X_OK, AT_EACCESS) != 0) {
        close(fd);
        return false;
    }
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    const std::string foldedSuffix = FoldAsciiLatin1(suffix);
    bool ok = true;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name.size() < suffix.size() ||
            FoldAsciiLatin1(name.substr(name.size() - suffix.size())) != foldedSuffix)
            continue;
        struct stat st {};
        if (fstatat(fd, name.c_str(), &st, 0) != 0) {
            if (errno == EACCES) {
                ok = false;
                break;
            }
            continue;
        }
        if (!S_ISREG(st.st_mode)) continue;
        std::string ansi;
        if (!Utf8ToAnsi(name, ansi)) {
            if (unrepresentable) unrepresentable->push_back(name);
            continue;
        }
        names.push_back(std::move(ansi));
    }
    closedir(d);
    if (!ok) {
        names.clear();
        if (unrepresentable) unrepresentable->clear();
        return false;
    }
    if (unrepresentable) std::sort(unrepresentable->begin(), unrepresentable->end());
    std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
        const std::string fa = FoldAsciiLatin1(AnsiToUtf8(a)), fb = FoldAsciiLatin1(AnsiToUtf8(b));
        return fa != fb ? fa < fb : a < b;
    });
    return true;
}

bool SetCurrentDir(std::string_view ansiPath) {
    const std::string path = DiskPath(ansiPath);
    if (chdir(path.empty() ? "." : path.c_str()) != 0) return false;
    ForgetListings(true);
    return true;
}

std::string GetNativeCurrentDir() {
    std::vector<char> buf(4096);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return std::string();
        buf.resize(buf.size() * 2);
    }
    return buf.data();
}

std::string GetCurrentDir() {
    std::string ansi;
    if (!Utf8ToAnsi(GetNativeCurrentDir(), ansi)) return std::string();
    return ansi;
}

namespace {

// Writes all of `bytes` to `fd`; 0 or the errno of the failing write.
int WriteAll(int fd, std::string_view bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return errno;
        }
        done += static_cast<std::size_t>(n);
    }
    return 0;
}

// A character device or a FIFO that already exists (/dev/null, /dev/stdout, a named pipe): written straight
// into, as a stream; it is not created, replaced or truncated.
int WriteIntoStream(const std::string& target, std::string_view bytes) {
    // As a shell's redirection opens it: a FIFO waits here for its reader.
    const int fd = open(target.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return errno;
    int err = WriteAll(fd, bytes);
    if (close(fd) != 0 && err == 0) err = errno;
    return err;
}

// Makes a move into `dir` durable. A directory that this user may write into but not read (EACCES) cannot be
// synced by them, and a file system that cannot sync a directory (EINVAL) has nothing to do.
int SyncDirectory(const std::string& dir) {
    const int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dfd < 0) return errno == EACCES ? 0 : errno;
    int err = fsync(dfd) != 0 && errno != EINVAL ? errno : 0;
    if (close(dfd) != 0 && err == 0) err = errno;
    return err;
}

} // namespace

std::string WriteFileAtomic(std::string_view ansiPath, std::string_view bytes, bool noReplace, int* error) {
    int ignored = 0;
    int& code = error ? *error : ignored;
    code = 0;
    auto refuse = [&](int err) {
        code = err;
        return ReasonOf(err);
    };
    const std::string target = DiskPath(ansiPath);
    ForgetListings(false); // a file is (or may be) created: what was listed no longer holds
    std::string dir, name;
    SplitPath(target, dir, name);
    if (name.empty()) return refuse(EISDIR);
    struct stat existing {};
    if (stat(target.c_str(), &existing) == 0 && !S_ISREG(existing.st_mode)) {
        if (S_ISDIR(existing.st_mode)) return refuse(EISDIR);
        if (!noReplace && (S_ISCHR(existing.st_mode) || S_ISFIFO(existing.st_mode))) {
            const int err = WriteIntoStream(target, bytes);
            return err ? refuse(err) : std::string();
        }
        // Only a regular file is replaced: a socket, a block device (or with noReplace any other file) of
        // that name is left alone.
        return "not a regular file";
    }
    std::string tmp = (dir == "/" ? "" : dir) + "/." + name + ".XXXXXX";
    if (target.find('/') == std::string::npos) tmp = "." + name + ".XXXXXX";
    const int fd = mkstemp(tmp.data());
    if (fd < 0) return refuse(errno);

    // Cleans up after a failure: the reason is the failure's; a temporary file that cannot be removed is
    // named.
    auto fail = [&](int err) {
        std::string reason = refuse(err);
        if (unlink(tmp.c_str()) != 0 && errno != ENOENT)
            reason += "; the temporary file " + tmp + " is left behind: " + ReasonOf(errno);
        return reason;
    };
    auto closeAndFail = [&](int err) {
        close(fd);
        return fail(err);
    };

    // mkstemp makes the file private; it gets the permissions a newly created file gets.
    const mode_t mask = umask(0);
    umask(mask);
    if (fchmod(fd, 0666 & ~mask) != 0) return closeAndFail(errno);
    if (const int err = WriteAll(fd, bytes)) return closeAndFail(err);
    if (fsync(fd) != 0) return closeAndFail(errno);
    if (close(fd) != 0) return fail(errno);

    if (noReplace) {
        // link() refuses an existing target with EEXIST on every file system that has hard links; one without
        // them gets renameat2, which refuses it the same way.
        if (link(tmp.c_str(), target.c_str()) == 0) {
            if (unlink(tmp.c_str()) != 0) {
                const int err = errno;
                return refuse(err) + "; the temporary file " + tmp + " is left behind";
            }
        } else {
            const int err = errno;
            if (err == EEXIST) return fail(err);
            if (renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0)
                return fail(errno);
        }
    } else if (rename(tmp.c_str(), target.c_str()) != 0) {
        return fail(errno);
    }
    if (const int err = SyncDirectory(dir)) return refuse(err);
    return std::string();
}
