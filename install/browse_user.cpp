// The folder browser for the game directory. The only part of install/ that needs a UI backend.
#include "gamedir.h"

#include "platform/sys/sys.h"

int GetInstallPathByUser(std::string& InstallDir, UiHandle owner) {
    std::string path = InstallDir.empty() ? std::string() : DiskPath(InstallDir);
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    if (!UiBrowseForFolder(owner, LoadStringA(40001), path, GetInstallPathByUserCB)) return 0;
    // The browser lets OK confirm only what the callback allows; the same test guards a backend that does
    // not.
    if (!GetFolderStatus(path, DriveType::Fixed).okEnabled) return 0;
    std::string ansi;
    if (!NativeToAnsiPath(path, ansi)) return 0;
    InstallDir = ansi == "/" ? ansi : ansi + "/";
    return 1;
}
