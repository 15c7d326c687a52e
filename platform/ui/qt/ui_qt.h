// The Qt backend of platform/ui: what a Qt program (the window program, widget tests) calls besides ui.h.
#pragma once

#include "platform/sys/sys.h"

// Creates the application object (once per process) for the interface language: OpenGL 3.3 core contexts
// shared with one another, Qt's own texts (standard buttons, choosers) translated. `argc` and `argv` must
// outlive it.
void UiQtStart(int& argc, char** argv, UiLanguage language);
// Gives up every window, the render contexts and the application object (before main() returns).
void UiQtStop();
