// vekvoxa: the window program. main() reads the command line and the start directories, starts the Qt backend
// and runs WinMain.
#include "resources/resources.h"
#include "app/shell.h"
#include "platform/ui/qt/ui_qt.h"

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
    RegisterResources();
    ShellOptions options;
    const int early = ReadCommandLine(argc, argv, options);
    if (early >= 0) return early;
    std::string problem;
    const bool startable = ReadStartDirectories(ProgramDirectory(), options, problem);

    UiQtStart(argc, argv, GetUiLanguage());
    UiRouteMessagesToBoxes();
    int exitCode = kShellExitFailure;
    if (startable) {
        exitCode = WinMain(options);
    } else {
        // The program's own folder cannot be held in Windows-1252: its files cannot be found.
        std::fprintf(stderr, "vekvoxa: %s\n", problem.c_str());
        ShowMessage(Utf8ToAnsiForDisplay(problem), LoadStringA(40000), MsgIcon::Stop);
    }
    UiQtStop();
    return exitCode;
}
