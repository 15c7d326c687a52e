// The game directory's lookups: the settings file, the start directory, the installers' registry entries in a
// Wine prefix; the search at start-up that tries them in turn; and the settings file's writes.
#include "gamedir.h"

#include "platform/sys/sys.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Read by getVekDirFromIni and written by WriteVekDirToSettings, so both use the same section and
// key.
constexpr std::string_view kSection = "setup";
constexpr std::string_view kKey = "VekDir";
// Searched for in upper-cased text, so the marker itself must be upper case.
constexpr std::string_view kUninstallMarker = "ISUNINST.EXE -F";

// An empty dir becomes "/"; "/opt/vek" becomes "/opt/vek/".
std::string WithSlash(std::string dir) {
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

// The user's home folder (native): $HOME, else the password database's entry.
std::string HomeDir() {
    const char* home = std::getenv("HOME");
    // An empty HOME counts as unset. With neither source the result is empty.
    if (home && *home) return home;
    if (const passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return std::string();
}

// Creates the folder `nativeDir` and its missing parents, new ones readable by the user alone.
bool MakeFolders(const std::string& nativeDir) {
    // Recurses parent first: for "/a/b/c" where only "/a" exists, it makes "/a/b", then "/a/b/c".
    // Any existing path counts as success, and EEXIST covers a folder made between the stat and
    // the mkdir.
    struct stat st {};
    if (nativeDir.empty() || stat(nativeDir.c_str(), &st) == 0) return true;
    std::string parent, name;
    SplitPath(nativeDir, parent, name);
    if (parent != "/" && parent != "." && !MakeFolders(parent)) return false;
    return mkdir(nativeDir.c_str(), 0700) == 0 || errno == EEXIST;
}

} // namespace

std::string GetSettingsPath(std::string* problem) {
    std::string config;
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // Only an absolute value is used; otherwise the home folder's ".config".
    if (xdg && xdg[0] == '/') {
        config = xdg; // a relative value is invalid and ignored
    } else {
        const std::string home = HomeDir();
        if (home.empty()) {
            if (problem) *problem = "no home folder for the settings file is known";
            return std::string();
        }
        // Avoids a doubled slash: a home of "/" gives "/.config".
        config = home + (home.back() == '/' ? "" : "/") + ".config";
    }
    const std::string native = WithSlash(config) + "vekvoxa/VekVoxa.ini";
    std::string ansi;
    // The path is returned in its ANSI form; a path that cannot be held gives "" with the refusal
    // in problem.
    if (!NativeToAnsiPath(native, ansi, problem)) return std::string();
    return ansi;
}

std::string GetGameDirPath(std::string_view dir) {
    std::string path(dir);
    // A leading '/' or '\' counts as absolute. An empty dir becomes the working directory.
    if (path.empty() || (path.front() != '/' && path.front() != '\\')) {
        // A working directory that Windows-1252 cannot hold has no ANSI name: the path stays relative.
        const std::string cwd = GetCurrentDir();
        if (!cwd.empty()) path = WithSlash(cwd) + path;
    }
    std::string resolved;
    // When the disk spelling cannot be converted, the path keeps the given spelling.
    if (Utf8ToAnsi(DiskPath(path), resolved)) path = resolved;
    return WithSlash(path);
}

int getVekDirFromIni(std::string& vekDir, const std::string& settingsPath) {
    vekDir.clear();
    if (settingsPath.empty()) return 0;
    // A missing key and an empty value both give 0.
    const std::string value = GetPrivateProfileStringA(kSection, kKey, "", settingsPath);
    if (value.empty()) return 0;
    vekDir = GetGameDirPath(value);
    return 1;
}

int getVekDirFromgVoxaDir(std::string& vekDir, const std::string& startDir) {
    std::vector<std::string> names;
    if (startDir.empty() || !ListFiles(startDir, ".exe", names)) return 0;
    for (const char* exe : {"vek.exe", "tessarin.exe"}) {
        for (const std::string& name : names) {
            if (EqualsAsciiNoCase(name, exe)) {
                vekDir = WithSlash(startDir);
                return 1;
            }
        }
    }
    return 0;
}

bool GetUninstallDirectory(std::string_view uninstallText, std::string& dosDir) {
    std::string upper(uninstallText);
    for (char& c : upper)
        c = UpperWindows1252(c);
    const std::size_t marker = upper.find(kUninstallMarker);
    if (marker == std::string::npos) return false;
    // Example: "C:\WIN\ISUNINST.EXE -F\"C:\GAMES\VEK\LOG.ISU\" -Y" leaves
    // "\"C:\GAMES\VEK\LOG.ISU\" -Y". The quotes are then stripped, and the cut at the last '\'
    // gives "C:\GAMES\VEK\".
    std::string_view file = TrimAnsiSpace(std::string_view(upper).substr(marker + kUninstallMarker.size()));
    // The file's path is usually quoted, and further switches may follow the closing quote.
    if (!file.empty() && file.front() == '"') {
        file.remove_prefix(1);
        const std::size_t close = file.find('"');
        // Without a closing quote, all the text after the opening quote is kept.
        if (close != std::string_view::npos) file = file.substr(0, close);
        file = TrimAnsiSpace(file);
    }
    const std::size_t sep = file.find_last_of("\\/");
    // A separator at position 0 leaves no folder name before it.
    if (sep == std::string_view::npos || sep == 0) return false;
    dosDir = std::string(file.substr(0, sep)) + "\\";
    return true;
}

bool GetPrefixPath(const std::string& nativePrefix, std::string_view dosPath, std::string& ansiDir,
                   std::string* refusal) {
    if (dosPath.size() < 2 || dosPath[1] != ':') return false;
    const char drive = dosPath[0];
    if (!((drive >= 'A' && drive <= 'Z') || (drive >= 'a' && drive <= 'z'))) return false;
    std::string_view rest = dosPath.substr(2);
    // A bare "C:" passes and names the drive's root.
    if (!rest.empty() && rest.front() != '\\' && rest.front() != '/') return false; // "C:foo" is relative
    // The drive letter is lower-cased (the ASCII distance is 32): 'C' gives
    // "<prefix>/dosdevices/c:".
    const std::string link = WithSlash(nativePrefix) + "dosdevices/" +
                             static_cast<char>(drive >= 'A' && drive <= 'Z' ? drive + 32 : drive) + ":";
    // Resolves the drive link to its real folder. A missing link gives false. The buffer is
    // malloc'd by realpath, hence free.
    char* real = realpath(link.c_str(), nullptr);
    if (!real) return false;
    const std::string root = real;
    std::free(real);
    std::string ansiRoot;
    if (!NativeToAnsiPath(root, ansiRoot, refusal)) return false;
    // Leading separators are dropped so they do not double the slash after the root.
    while (!rest.empty() && (rest.front() == '\\' || rest.front() == '/'))
        rest.remove_prefix(1);
    std::string path = WithSlash(ansiRoot) + std::string(rest);
    // Example: root "/home/u/.wine/drive_c" with rest "GAMES\VEK\" gives
    // "/home/u/.wine/drive_c/GAMES/VEK/". GetGameDirPath then matches the letters' case to the
    // disk.
    for (char& c : path)
        if (c == '\\') c = '/';
    ansiDir = GetGameDirPath(path);
    return true;
}

int GetInstallPathFromPrefix(std::string& vekDir, const std::string& nativePrefix, std::string* refusal) {
    static const char* const kKeys[3] = {"Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vek!",
                                         "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Tessarin_is1",
                                         "Microsoft\\Windows\\CurrentVersion\\Uninstall\\Vek_is1"};
    static const char* const kValues[3] = {"UninstallString", "InstallLocation", "InstallLocation"};
    std::vector<RegQuery> queries;
    for (int i = 0; i < 3; ++i) {
        // The native key is queried at index entry*2 and its Wow6432Node twin at entry*2+1. The
        // answers loop reads them back by the same indices, so the order must stay.
        queries.push_back({std::string("Software\\") + kKeys[i], kValues[i]});
        queries.push_back({std::string("Software\\Wow6432Node\\") + kKeys[i], kValues[i]});
    }
    std::vector<RegAnswer> answers;
    if (!QueryWineRegistryFile(WithSlash(nativePrefix) + "system.reg", queries, answers)) return 0;

    int found = 0;
    for (int entry = 0; entry < 3; ++entry) {
        for (int view = 0; view < 2; ++view) { // its own key, else under Wow6432Node
            const RegAnswer& a = answers[static_cast<std::size_t>(entry * 2 + view)];
            std::string text, dosDir, dir;
            // An unset value or one that Windows-1252 cannot hold is skipped. refusal keeps
            // whatever was last written to it.
            if (!a.found || !NativeToAnsiPath(a.data, text, refusal)) continue;
            if (entry == 0) {
                if (!GetUninstallDirectory(text, dosDir)) continue;
            } else {
                dosDir = std::string(TrimAnsiSpace(text));
            }
            if (!GetPrefixPath(nativePrefix, dosDir, dir, refusal)) continue;
            vekDir = dir;
            found = 1;
            // Leaves only the view loop. Later entries are still tried and overwrite vekDir, so
            // the last entry that resolves wins: with "Vek!" and "Vek_is1" both resolving, vekDir
            // is Vek_is1's.
            break;
        }
    }
    return found;
}

int GetInstallPathFromReg(std::string& vekDir, std::string* refusal) {
    const char* prefix = std::getenv("WINEPREFIX");
    // $WINEPREFIX only when non-empty; otherwise ~/.wine. With no home folder the result is 0.
    if (prefix && *prefix) return GetInstallPathFromPrefix(vekDir, prefix, refusal);
    const std::string home = HomeDir();
    if (home.empty()) return 0;
    return GetInstallPathFromPrefix(vekDir, WithSlash(home) + ".wine", refusal);
}

std::string WriteVekDirToSettings(const std::string& settingsPath, const std::string& vekDir) {
    if (settingsPath.empty()) {
        std::string problem;
        // The path is recomputed only for the reason it is empty.
        GetSettingsPath(&problem);
        return problem.empty() ? "no settings file is known" : problem;
    }
    std::string folder, name;
    SplitPath(DiskPath(settingsPath), folder, name);
    // errno is read right after MakeFolders fails, so it reports the failing mkdir.
    if (folder != "/" && folder != "." && !MakeFolders(folder)) return std::strerror(errno);
    return WritePrivateProfileStringA(kSection, kKey, vekDir, settingsPath);
}

int WriteVekDirSettings(const std::string& settingsPath) {
    const std::string error = WriteVekDirToSettings(settingsPath, VekDir);
    if (error.empty()) return 1;
    const std::string reason = Utf8ToAnsiForDisplay(error);
    ShowMessage(settingsPath.empty() ? reason : settingsPath + "\n" + reason, "Problem writing file!",
                MsgIcon::Stop);
    return 0;
}

VekDirStartResult GetVekDirAtStartUp(const VekDirStartOptions& options) {
    VekDirStartResult result;
    // Reset first, so isVekDir stays 0 on every path that finds nothing.
    isVekDir = 0;
    if (options.hasGameDirOverride) {
        // The override passes through GetGameDirPath, as a settings value does.
        VekDir = GetGameDirPath(options.gameDirOverride);
        result.source = VekDirSource::CommandLine;
    } else if (getVekDirFromIni(VekDir, options.settingsPath)) {
        result.source = VekDirSource::Settings;
    } else if (getVekDirFromgVoxaDir(VekDir, options.startDir)) {
        result.source = VekDirSource::StartDir;
    } else if (GetInstallPathFromReg(VekDir, &result.pathRefusal)) {
        result.source = VekDirSource::Registry;
        // A refusal is only reported when nothing was found, so one from an earlier entry is
        // cleared once the registry gives a directory.
        result.pathRefusal.clear();
    }
    if (result.source == VekDirSource::None) {
        ShowMessage(LoadStringA(40013), LoadStringA(40014), MsgIcon::Exclamation);
        return result;
    }
    isVekDir = 1;
    // The command line and the settings file are not written back. The write's error is returned,
    // not shown.
    if (result.source == VekDirSource::StartDir || result.source == VekDirSource::Registry)
        result.settingsError = WriteVekDirToSettings(options.settingsPath, VekDir);
    return result;
}
