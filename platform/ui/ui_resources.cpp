// The registered resources of the windowing layer (templates, menus, accelerators, icons, version texts).
#include "platform/ui/ui.h"

namespace {

// Written by UiSetResources (a program's start-up), read by the backends when they build windows and dialogs.
UiResources gUiResources;

} // namespace

void UiSetResources(UiResources resources) {
    gUiResources = std::move(resources);
}

const UiResources& UiGetResources() {
    return gUiResources;
}
