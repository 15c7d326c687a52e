// Changes on disk through inotify: folders are watched, their events filtered by name.
#include "platform/sys/sys.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

constexpr std::uint32_t kFolderEvents = IN_CREATE | IN_DELETE | IN_MODIFY | IN_CLOSE_WRITE | IN_ATTRIB |
                                        IN_MOVED_FROM | IN_MOVED_TO | IN_DELETE_SELF | IN_MOVE_SELF |
                                        IN_ONLYDIR | IN_EXCL_UNLINK;
// The events that end a watch: its folder is gone from where it was.
constexpr std::uint32_t kWatchEnded = IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED | IN_UNMOUNT;
// Reads per ReadChanges: a burst larger than this is taken in portions, between which the event loop runs.
constexpr int kMaxReads = 16;

bool IsDirectory(const std::string& nativePath) {
    struct stat st {};
    return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The parent of an absolute native path without trailing '/': "/" for a name below the root.
std::string ParentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}
std::string NameOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string WithoutTrailingSlash(std::string path) {
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    return path;
}

bool EndsWith(std::string_view s, std::string_view suffix) {
    return s.size() >= suffix.size() && s.substr(s.size() - suffix.size()) == suffix;
}

} // namespace

FileWatch::FileWatch() : fd_(inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {}

FileWatch::~FileWatch() {
    if (fd_ >= 0) close(fd_);
}

void FileWatch::Watch(std::vector<FileWatchTarget> targets) {
    // Relative paths belong to the current directory of now; the watches are set again later, from anywhere.
    const std::string cwd = GetCurrentDir();
    for (FileWatchTarget& t : targets) {
        const bool relative = !t.ansiPath.empty() && t.ansiPath[0] != '/' && t.ansiPath[0] != '\\';
        if (relative && !cwd.empty()) t.ansiPath = cwd + "/" + t.ansiPath;
    }
    targets_ = std::move(targets);
    Arm();
}

void FileWatch::Arm() {
    if (fd_ < 0) return;
    // Each target's folder, or the nearest existing ancestor of a missing one, with what counts in it.
    std::map<std::string, std::vector<Filter>> wanted;
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        const FileWatchTarget& t = targets_[i];
        const std::string path = WithoutTrailingSlash(AbsolutePath(DiskPath(t.ansiPath)));
        if (!t.suffix.empty() && IsDirectory(path)) {
            wanted[path].push_back(Filter{i, std::string(), FoldAsciiLatin1(AnsiToUtf8(t.suffix)), false});
            continue;
        }
        std::string child = path, folder = ParentOf(path);
        while (!IsDirectory(folder) && folder != "/") {
            child = folder;
            folder = ParentOf(folder);
        }
        wanted[folder].push_back(Filter{i, FoldAsciiLatin1(NameOf(child)), std::string(), child != path});
    }
    // New watches first, then the old ones that are no longer wanted go: no moment without a watch.
    std::vector<std::pair<int, std::vector<Filter>>> armed;
    for (auto& [folder, filters] : wanted) {
        const int wd = inotify_add_watch(fd_, folder.c_str(), kFolderEvents);
        if (wd < 0) continue; // a folder that cannot be read (or the watch limit): nothing is seen there
        auto same = std::find_if(armed.begin(), armed.end(), [&](const auto& w) { return w.first == wd; });
        if (same != armed.end())
            same->second.insert(same->second.end(), filters.begin(), filters.end());
        else
            armed.emplace_back(wd, std::move(filters));
    }
    for (const auto& watch : watches_) {
        const int wd = watch.first;
        if (std::none_of(armed.begin(), armed.end(), [wd](const auto& w) { return w.first == wd; }))
            inotify_rm_watch(fd_, wd);
    }
    watches_ = std::move(armed);
}

FileWatchChanges FileWatch::ReadChanges() {
    FileWatchChanges changes;
    if (fd_ < 0) return changes;
    std::vector<bool> changed(targets_.size(), false);
    bool rearm = false;
    alignas(inotify_event) char buffer[64 * 1024];
    for (int reads = 0; reads < kMaxReads; ++reads) {
        const ssize_t n = read(fd_, buffer, sizeof buffer);
        if (n <= 0) {
            if (n < 0 && errno == EINTR) continue;
            break; // EAGAIN: all read
        }
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            if (event->mask & IN_Q_OVERFLOW) {
                changes.overflow = true;
                rearm = true;
                continue;
            }
            auto watch = std::find_if(watches_.begin(), watches_.end(),
                                      [&](const auto& w) { return w.first == event->wd; });
            if (watch == watches_.end()) continue; // a watch given up before
            if (event->mask & kWatchEnded) {
                for (const Filter& f : watch->second)
                    changed[f.target] = true;
                rearm = true;
                continue;
            }
            if (event->len == 0) continue;
            const std::string name = FoldAsciiLatin1(event->name);
            for (const Filter& f : watch->second) {
                const bool match = f.name.empty() ? EndsWith(name, f.suffix) : name == f.name;
                if (!match) continue;
                changed[f.target] = true;
                // A folder on the way came or went: the watches move to where the paths now end.
                if (f.ancestor || (event->mask & IN_ISDIR)) rearm = true;
            }
        }
    }
    if (rearm) Arm();
    for (std::size_t i = 0; i < targets_.size(); ++i) {
        if (changed[i] || changes.overflow) changes.paths.push_back(targets_[i].ansiPath);
    }
    return changes;
}
