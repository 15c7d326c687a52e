// The kind of drive a folder lies on, from the mount table: the mount that holds the folder and its file
// system type, and for block devices the "removable" flag in sysfs.
#include "settings.h"
#include "sys.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <sys/stat.h>

namespace {

// Splits on runs of spaces and tabs, ignoring leading and trailing ones, so "  a\tb " gives {"a",
// "b"} and a blank line gives no fields; the views point into `line` and live only as long as its
// text.
std::vector<std::string_view> SplitFields(std::string_view line) {
    std::vector<std::string_view> fields;
    std::size_t pos = 0;
    while (pos < line.size()) {
        while (pos < line.size() && (line[pos] == ' ' || line[pos] == '\t'))
            ++pos;
        if (pos == line.size()) break;
        std::size_t end = pos;
        while (end < line.size() && line[end] != ' ' && line[end] != '\t')
            ++end;
        fields.push_back(line.substr(pos, end - pos));
        pos = end;
    }
    return fields;
}

// The kernel writes space, tab, newline and backslash in mount points as three octal digits ("\040").
std::string Unescape(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        // Only a backslash followed by three octal digits, the first 0–3 so the value stays within
        // a byte, is decoded: "\040" becomes 0*64 + 4*8 + 0 = 32, a space. Any other backslash is
        // copied as it stands.
        if (s[i] == '\\' && i + 3 < s.size() && s[i + 1] >= '0' && s[i + 1] <= '3' && s[i + 2] >= '0' &&
            s[i + 2] <= '7' && s[i + 3] >= '0' && s[i + 3] <= '7') {
            out += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
            i += 3;
        } else {
            out += s[i];
        }
    }
    return out;
}

bool ParseUnsigned(std::string_view s, unsigned& v) {
    // At most nine digits keeps the value below 10^9, within 32 bits. On a non-digit it returns
    // false with `v` partly written, so callers must ignore `v` then.
    if (s.empty() || s.size() > 9) return false;
    v = 0;
    for (char c : s) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    return true;
}

template <class LineFn> void ForEachLine(std::string_view text, LineFn fn) {
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        fn(text.substr(pos, end - pos));
        // Stepping past the newline means a final newline yields no empty last line. A blank line
        // in the middle is still passed to `fn` as an empty view.
        pos = end + 1;
    }
}

bool IsRemoteType(std::string_view t) {
    static constexpr std::string_view kRemote[] = {"nfs",
                                                   "nfs4",
                                                   "cifs",
                                                   "smb3",
                                                   "smbfs",
                                                   "ncpfs",
                                                   "ncp",
                                                   "afs",
                                                   "coda",
                                                   "9p",
                                                   "ceph",
                                                   "glusterfs",
                                                   "lustre",
                                                   "davfs",
                                                   "fuse.sshfs",
                                                   "fuse.rclone",
                                                   "fuse.s3fs",
                                                   "fuse.glusterfs",
                                                   "fuse.davfs2",
                                                   "fuse.gvfsd-fuse",
                                                   "fuse.curlftpfs",
                                                   "fuse.ceph",
                                                   "fuse.smbnetfs",
                                                   "fuse.goofys",
                                                   "fuse.gcsfuse",
                                                   "fuse.juicefs"};
    // The match is exact and case-sensitive, so a fuse type not listed here counts as remote only
    // through the "//" source test in GetMountDriveType.
    for (std::string_view r : kRemote)
        if (t == r) return true;
    return false;
}

std::string ReadFirstLine(const std::string& path) {
    // A file that cannot be opened yields an empty string, which callers read as "no flag".
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

// The "removable" flag of the disk that holds the device: the device's own entry, else its parent's (a
// partition lies inside its disk's folder).
bool IsRemovableDevice(const std::string& deviceDir) {
    const std::string own = ReadFirstLine(deviceDir + "/removable");
    if (!own.empty()) return own == "1";
    return ReadFirstLine(deviceDir + "/../removable") == "1";
}

} // namespace

std::vector<MountEntry> ParseMountInfo(std::string_view text) {
    std::vector<MountEntry> mounts;
    ForEachLine(text, [&](std::string_view line) {
        const auto f = SplitFields(line);
        // id parent major:minor root mountpoint options [optional...] - fstype source superoptions
        std::size_t dash = 6;
        while (dash < f.size() && f[dash] != "-")
            ++dash;
        // At least the six fixed fields plus a "-" and the type are required; the source may be
        // absent.
        if (f.size() < 7 || dash + 1 >= f.size()) return;
        MountEntry m;
        m.mountPoint = Unescape(f[4]);
        m.fsType = Unescape(f[dash + 1]);
        m.source = dash + 2 < f.size() ? Unescape(f[dash + 2]) : std::string();
        // "8:1" gives major 8 and minor 1; `hasDevice` is set only when both halves parse.
        const std::size_t colon = f[2].find(':');
        if (colon != std::string_view::npos && ParseUnsigned(f[2].substr(0, colon), m.major) &&
            ParseUnsigned(f[2].substr(colon + 1), m.minor))
            m.hasDevice = true;
        // Entries whose mount point is not absolute are dropped, because FindMountFor matches only
        // absolute paths.
        if (m.mountPoint.empty() || m.mountPoint.front() != '/') return;
        mounts.push_back(std::move(m));
    });
    return mounts;
}

std::vector<MountEntry> ParseMounts(std::string_view text) {
    std::vector<MountEntry> mounts;
    ForEachLine(text, [&](std::string_view line) {
        // This format carries no device numbers, so `hasDevice` stays false and GetMountDriveType
        // falls back to the source path.
        const auto f = SplitFields(line); // source mountpoint fstype options dump pass
        if (f.size() < 3) return;
        MountEntry m;
        m.source = Unescape(f[0]);
        m.mountPoint = Unescape(f[1]);
        m.fsType = Unescape(f[2]);
        if (m.mountPoint.empty() || m.mountPoint.front() != '/') return;
        mounts.push_back(std::move(m));
    });
    return mounts;
}

// Picks the longest mount point that covers the path on a component boundary, with trailing
// slashes trimmed. Given "/" and "/home", the path "/homes/x" is not held by "/home" because 's'
// follows, so "/" wins. On equal length, `>=` lets the later entry win, so a mount stacked on the
// same point is chosen.
const MountEntry* FindMountFor(const std::vector<MountEntry>& mounts, std::string_view nativePath) {
    const MountEntry* best = nullptr;
    for (const MountEntry& m : mounts) {
        std::string_view mp = m.mountPoint;
        while (mp.size() > 1 && mp.back() == '/')
            mp.remove_suffix(1);
        bool holds = false;
        if (mp == "/") {
            holds = !nativePath.empty() && nativePath.front() == '/';
        } else if (nativePath.substr(0, mp.size()) == mp) {
            holds = nativePath.size() == mp.size() || nativePath[mp.size()] == '/';
        }
        if (!holds) continue;
        std::string_view bestMp = best ? std::string_view(best->mountPoint) : std::string_view();
        while (bestMp.size() > 1 && bestMp.back() == '/')
            bestMp.remove_suffix(1);
        if (!best || mp.size() >= bestMp.size()) best = &m;
    }
    return best;
}

DriveType GetMountDriveType(const MountEntry& mount, const std::string& sysRoot) {
    const std::string& t = mount.fsType;
    // Type lists are checked first, then a "//" source, and only then the device. A type match
    // therefore decides the result even for a block-device mount.
    if (IsRemoteType(t)) return DriveType::Remote;
    if (t == "iso9660" || t == "udf") return DriveType::CdRom;
    if (t == "tmpfs" || t == "ramfs") return DriveType::RamDisk;
    // A network share named by its source ("//server/share", "server:/export") under an unlisted type.
    if (mount.source.rfind("//", 0) == 0) return DriveType::Remote;
    // A mount with major 0, or with no numbers, goes to the source-path branch instead. Device 8:1
    // is looked up as "/sys/dev/block/8:1".
    if (mount.hasDevice && mount.major != 0) {
        if (IsRemovableDevice(sysRoot + "/dev/block/" + std::to_string(mount.major) + ":" +
                              std::to_string(mount.minor)))
            return DriveType::Removable;
    } else if (mount.source.rfind("/dev/", 0) == 0) {
        std::string device = mount.source;
        // Resolves links such as a by-uuid name to the kernel's device node, whose last component
        // names its sysfs entry. On failure the source is used as written.
        if (char* real = realpath(device.c_str(), nullptr)) {
            device = real;
            std::free(real);
        }
        // The source starts with "/dev/", so a slash is always found and `name` is the part after
        // the last one.
        const std::string name = device.substr(device.find_last_of('/') + 1);
        if (!name.empty() && IsRemovableDevice(sysRoot + "/class/block/" + name)) return DriveType::Removable;
    }
    return DriveType::Fixed;
}

// Reads /proc/self/mountinfo and falls back to /proc/mounts only when it is empty. The path is
// resolved so that symlinks map to the mount actually holding the target.
DriveType GetDriveTypeOf(const std::string& nativePath) {
    std::vector<MountEntry> mounts;
    std::string text;
    {
        std::ifstream in("/proc/self/mountinfo");
        std::stringstream ss;
        ss << in.rdbuf();
        text = ss.str();
    }
    if (!text.empty()) {
        mounts = ParseMountInfo(text);
    } else {
        std::ifstream in("/proc/mounts");
        std::stringstream ss;
        ss << in.rdbuf();
        mounts = ParseMounts(ss.str());
    }
    std::string path = nativePath;
    // A path that cannot be resolved is kept as written; if it is relative, no mount holds it and
    // the result is Unknown.
    if (char* real = realpath(nativePath.c_str(), nullptr)) {
        path = real;
        std::free(real);
    }
    const MountEntry* m = FindMountFor(mounts, path);
    return m ? GetMountDriveType(*m, "/sys") : DriveType::Unknown;
}
