// The XLI menu's commands. The dialogs and the export that they open are not part of this program yet: the
// commands leave everything as it is.
#include "app/shell.h"

void RunXLIInfoCommand() {}
void RunDuplicatesCommand() {}
void RunCreateXLICommand() {}
void RunWriteIDsCommand() {}
void RefillXLIInfoDialog() {}
void CloseXLIInfoDialog() {}
