// app/resources: the program's fixed user-interface material in German, English and Brazilian Portuguese, as data.
// Texts are UTF-8. The layers below never include this header: a program registers the string table at start-up
// (RegisterResources), and the system layer's LoadStringA reads it through that registration.
#pragma once

#include "platform/sys/sys.h"

// ---------------------------------------------------------------------------------------------------------------
// strings.cpp

// The text of string-table entry `id` in `language` (UTF-8), or null for an unknown ID.
const char* GetResourceString(unsigned id, UiLanguage language);

// Makes the string table the one that LoadStringA reads. Every program calls it first thing in main().
void RegisterResources();
