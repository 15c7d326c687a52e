// The folder browser's callback: the status text and whether OK may confirm the selected folder.
#include "gamedir.h"

#include "platform/sys/sys.h"

#include <climits>

UiFolderStatus GetFolderStatus(const std::string& nativePath, DriveType type) {
    UiFolderStatus status;
    status.statusText = nativePath;
    // The game directory adds a separator to every folder but the root; a path that would then no longer fit
    // the system's limit (PATH_MAX bytes with the terminating NUL) is refused rather than cut short. A name
    // the program's 8-bit strings cannot hold is refused too.
    const std::size_t length = nativePath == "/" ? nativePath.size() : nativePath.size() + 1;
    std::string ansi;
    const bool held = NativeToAnsiPath(nativePath, ansi, &status.statusText);
    status.okEnabled = !nativePath.empty() && type == DriveType::Fixed && length < PATH_MAX && held;
    return status;
}

UiFolderStatus GetInstallPathByUserCB(const std::string& nativePath) {
    if (nativePath.empty()) return GetFolderStatus(nativePath, DriveType::Unknown);
    return GetFolderStatus(nativePath, GetDriveTypeOf(nativePath));
}
