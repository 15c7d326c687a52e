// Paths as they enter the program: splitting, making absolute, the program's own directory, and the one
// conversion of a native (UTF-8) path into the program's 8-bit form, with its refusal.
#include "sys.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// String 40030: "'%s' holds characters outside Windows-1252, ..." in the interface language.
constexpr unsigned kPathRefusalText = 40030;
// String 40000: "Vek Voxa".
constexpr unsigned kProgramName = 40000;

bool IsDirectory(const std::string& nativePath) {
    struct stat st {};
    return stat(nativePath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

} // namespace

// Either separator counts. "/usr/bin/app" gives "/usr/bin" and "app", "/app" gives "/" and "app",
// and "app" gives "." and "app".
void SplitPath(std::string_view path, std::string& dir, std::string& name) {
    const std::size_t slash = path.find_last_of("/\\");
    if (slash == std::string_view::npos) {
        dir = ".";
        name = std::string(path);
        return;
    }
    dir = std::string(slash == 0 ? path.substr(0, 1) : path.substr(0, slash));
    name = std::string(path.substr(slash + 1));
}

std::string AbsolutePath(std::string_view nativePath) {
    std::string whole;
    // A relative path is joined to the current directory; if that directory is unknown, the path
    // is returned unchanged.
    if (nativePath.empty() || nativePath.front() != '/') {
        whole = GetNativeCurrentDir();
        if (whole.empty()) return std::string(nativePath);
        whole += '/';
    }
    whole += nativePath;
    // "." and empty components go; ".." stays, since only the system knows where it leads through links.
    std::string out;
    std::size_t pos = 0;
    // The bound includes whole.size(), so the last component is still read after the final
    // separator. Example: with current directory "/home", "a/./b//" becomes "/home/a/b/".
    while (pos <= whole.size()) {
        std::size_t next = whole.find('/', pos);
        if (next == std::string::npos) next = whole.size();
        const std::string_view comp = std::string_view(whole).substr(pos, next - pos);
        if (!comp.empty() && comp != ".") {
            out += '/';
            out += comp;
        }
        pos = next + 1;
    }
    if (out.empty()) return "/";
    // A trailing separator says "a directory": it is kept.
    if (whole.back() == '/') out += '/';
    return out;
}

std::string ProgramDirectoryOf(std::string_view exePath) {
    std::string dir, name;
    SplitPath(exePath, dir, name);
    // The executable's own directory wins when it holds the scenes/xfiles directory. Otherwise the
    // share directory under its parent is tried, e.g. "/usr/bin/x" leads to "/usr/share/...". A
    // parent of "/" is dropped so that no double slash appears.
    if (IsDirectory(dir + "/scenes/xfiles")) return dir;
    std::string prefix, bin;
    SplitPath(dir, prefix, bin);
    const std::string shared = (prefix == "/" ? std::string() : prefix) + "/share/vekvoxa";
    if (IsDirectory(shared)) return shared;
    return dir;
}

std::string ProgramDirectory() {
    char buf[PATH_MAX];
    // readlink does not add a terminating NUL, so only the n bytes it returns are used. One byte
    // is held back from the buffer.
    const ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return GetNativeCurrentDir();
    return ProgramDirectoryOf(std::string_view(buf, static_cast<std::size_t>(n)));
}

std::string PathRefusal(std::string_view nativePath) {
    std::string text = AnsiToUtf8(LoadStringA(kPathRefusalText));
    const std::size_t at = text.find("%s");
    // The first "%s" in the loaded text is replaced by the path; text without it is prefixed with
    // the path and a colon.
    if (at == std::string::npos) return std::string(nativePath) + ": " + text;
    return text.replace(at, 2, nativePath);
}

void ShowPathRefusal(std::string_view nativePath) {
    // The message is built in UTF-8 and converted back to 8-bit form, since ShowMessage takes
    // 8-bit text.
    ShowMessage(Utf8ToAnsiForDisplay(PathRefusal(nativePath)), LoadStringA(kProgramName), MsgIcon::Stop);
}

// ansiPath is changed only on success. refusal may be null when the caller wants no message text.
bool NativeToAnsiPath(std::string_view nativePath, std::string& ansiPath, std::string* refusal) {
    std::string ansi;
    if (Utf8ToAnsi(nativePath, ansi)) {
        ansiPath = std::move(ansi);
        return true;
    }
    if (refusal) *refusal = PathRefusal(nativePath);
    return false;
}

std::string Utf8ToAnsiForDisplay(std::string_view utf8) {
    std::string out;
    const auto* p = reinterpret_cast<const std::uint8_t*>(utf8.data());
    const auto* end = p + utf8.size();
    while (p < end) {
        char32_t cp = 0;
        const std::size_t taken = DecodeUtf8Char(p, end, cp);
        std::string one;
        std::string utf8One;
        AppendUtf8(utf8One, cp);
        // Each code point is converted on its own, so a character Windows-1252 cannot hold becomes
        // a single '?' and the rest of the text survives.
        out += Utf8ToAnsi(utf8One, one) ? one : std::string("?");
        p += taken;
    }
    return out;
}
