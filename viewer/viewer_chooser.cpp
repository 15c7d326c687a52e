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
    // The program's paths are 8-bit: a file whose path Windows-1252 cannot write is reported as not found.
    std::string ansiPath;
    if (!Utf8ToAnsi(chosen, ansiPath)) {
        ShowMessage(LoadStringA(40017), LoadStringA(40017), MsgIcon::Stop);
        return 0;
    }
    const std::size_t slash = ansiPath.rfind('/');
    if (slash == std::string::npos ||
        !SetCurrentDir(slash == 0 ? std::string("/") : ansiPath.substr(0, slash)))
        return 0;
    szFile = ansiPath;
    szFileName = ansiPath.substr(slash + 1);
    return 1;
}
