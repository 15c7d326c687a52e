// Shared inside catalogue/ only: pieces that speak in the system layer's terms.
#pragma once

#include "catalogue.h"
#include "platform/sys/sys.h"

// Shows the reader's box for a file that could not be read (reader.cpp).
void ReportXliReadFailure(const std::string& xliFile, const ReadResult& file);

// Makes `Directory` current and reads `xliFile` (a name relative to it) whole (reader.cpp). A directory that
// cannot be entered is the file's failure: nothing is read from the directory that was current before, which
// may hold a file of the same name.
ReadResult ReadXliFileIn(const std::string& Directory, const std::string& xliFile);
