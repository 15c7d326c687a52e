// The X-file chooser of the "Load X-file" command.
#include "viewer/viewer.h"

#include "install/gamedir.h"
#include "platform/ui/ui.h"

int LoadXFileDlg() {
    UiOpenFileRequest request;
    request.title = LoadStringA(40002);
    request.filterName = LoadStringA(40003);
    request.patterns = {"*.x", "*.X"};
    // The game's X-file directory, found without regard to letter case; without a game directory the current
    // directory's scenes/xfiles.
    request.initialDir = DiskPath(VekDir + "scenes\\xfiles");
    std::string chosen;
    if (!UiGetOpenFileName(request, chosen)) return 0;
    // The program's paths are 8-bit: a file whose path Windows-1252 cannot hold is refused.
    std::string ansiPath;
    if (!NativeToAnsiPath(chosen, ansiPath)) {
        ShowPathRefusal(chosen);
        return 0;
    }
    std::string dir, name;
    SplitPath(ansiPath, dir, name);
    if (dir == "." || !SetCurrentDir(dir)) return 0;
    szFile = ansiPath;
    szFileName = name;
    return 1;
}
