// platform/sys: the system services that Vek Voxa's core relies on, without Qt.
//
// Every path handed to these functions is an 8-bit ANSI string (Windows-1252), as the program's globals hold
// them; it may use '\' or '/' as separators. On the way to the disk each path passes through the resolver:
// separators become '/', the text is converted to UTF-8, and a component that does not exist with that exact
// spelling is looked up without regard to letter case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// text.cpp: encodings

// Windows-1252 bytes -> UTF-8. Bytes that Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to
// the C1 control of the same value, so that the conversion never loses a byte.
std::string AnsiToUtf8(std::string_view ansi);
// UTF-8 -> Windows-1252. Returns false (and leaves `out` unspecified) when the text is no valid UTF-8 or
// holds a character that Windows-1252 cannot represent.
bool Utf8ToAnsi(std::string_view utf8, std::string& out);
// Latin-1 view of 8-bit bytes as UTF-8: every byte b becomes U+00bb. Lossless; used for machine-readable
// output.
std::string Latin1ToUtf8(std::string_view bytes);
// Decodes one UTF-8 character at p (p < end) into `cp` and returns the bytes taken (at least 1). An invalid
// or cut sequence gives U+FFFD for its longest valid beginning (overlong forms and surrogates are invalid).
std::size_t DecodeUtf8Char(const std::uint8_t* p, const std::uint8_t* end, char32_t& cp);
// Appends the UTF-8 encoding of code point `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);

// ---------------------------------------------------------------------------------------------------------------
// text.cpp: letter case. Each rule is its own: callers depend on exactly what it folds.

// Lower case of ASCII and Latin-1 letters (U+00C0..U+00DE but U+00D7) in UTF-8 text, every other byte as it
// is: how the path resolver and the listings compare names.
std::string FoldAsciiLatin1(std::string_view utf8);
// Upper case by the Unicode simple case mapping, as far as it yields ASCII letters: a-z, U+0131 (dotless i)
// -> I, U+017F (long s) -> S; everything else as it is. UTF-8 in and out (what the XLI counting pass
// compares).
std::string UpperToAsciiLetters(std::string_view utf8);
// Upper case of one Windows-1252 character, whatever the locale: ASCII letters, the accented letters, and
// the letters with a capital elsewhere in the page (š, œ, ž, ÿ).
char UpperWindows1252(char c);
// Equality with the ASCII letters compared without regard to case (all other bytes exactly).
bool EqualsAsciiNoCase(std::string_view a, std::string_view b);
// An 8-bit ANSI string without the white space at its ends: tab to carriage return, space, and the no-break
// space 0xA0 (what a trim independent of the user's culture removes in Windows-1252).
std::string_view TrimAnsiSpace(std::string_view ansi);

// ---------------------------------------------------------------------------------------------------------------
// text.cpp: numbers in the C locale, whatever the process locale

// The C library's strtod and strtof in the C locale: leading white space skipped, the conversion stops at the
// first character that does not fit (*end points there; to `s` when there is no number).
double StrtodC(const char* s, char** end);
float StrtofC(const char* s, char** end);

// ---------------------------------------------------------------------------------------------------------------
// messages.cpp: the message sink. Every message box of the program goes through ShowMessage.

enum class MsgIcon { None, Stop, Exclamation };

struct Message {
    std::string caption; // 8-bit ANSI
    std::string text;    // 8-bit ANSI
    MsgIcon icon = MsgIcon::None;
};

using MessageSink = std::function<void(const Message&)>;

// Replaces the sink and returns the previous one. The default sink writes "caption: text" to stderr in UTF-8
// (the text alone when the caption is empty).
MessageSink SetMessageSink(MessageSink sink);
void ShowMessage(std::string_view text, std::string_view caption, MsgIcon icon);
const char* MsgIconName(MsgIcon icon); // "none", "stop", "exclamation"

// Collects the messages shown while it lives (tests, the CLI's JSON output); restores the previous sink
// after.
struct MessageRecorder {
    std::vector<Message> messages;
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

  private:
    MessageSink previous_;
};

// ---------------------------------------------------------------------------------------------------------------
// files.cpp: paths, files, directories

// The native (UTF-8) path for an ANSI path: separators turned into '/', relative paths left relative, and
// every component that does not exist with its exact spelling matched without regard to case (the first match
// in byte order when several exist). Components that match nothing are kept as written, so the result names
// the path that would be created.
std::string DiskPath(std::string_view ansiPath);

// While a scope lives (on this thread), the resolver answers each question about the disk once: whether a
// path exists, and the listing of a directory in which a name is looked up without regard to case. One
// operation (a command, the fill of a dialog, a batch over many models) opens one scope, so that resolving
// thousands of paths in one folder lists it once; the next operation opens its own and sees the disk anew.
// Scopes nest (an inner one shares the outer one's listings). Changes the operation makes through this layer
// are seen: a changed current directory, and WriteFileAtomic (which drops what was learnt). Outside a scope
// every path is looked up on the disk, as it stands at that moment.
struct ResolverListingScope {
    ResolverListingScope();
    ~ResolverListingScope();
    ResolverListingScope(const ResolverListingScope&) = delete;
    ResolverListingScope& operator=(const ResolverListingScope&) = delete;
};

bool FileExists(std::string_view ansiPath);      // a plain file (after resolving)
bool DirectoryExists(std::string_view ansiPath); // a directory (after resolving)

// Why a file could not be read, in the categories that the callers report differently.
enum class ReadFailure {
    None,
    FileNotFound,
    DirectoryNotFound,
    AccessDenied,
    IsDirectory,
    IoError,
    NotRegularFile, // a FIFO, a device, a socket
    TooLarge,       // above the caller's cap
    OutOfMemory,
};

struct ReadResult {
    std::vector<std::uint8_t> bytes;
    ReadFailure failure = ReadFailure::None;
    std::string reason; // the system's words (strerror), or what the check found, when failure != None
};
// The cap of ReadWholeFile for callers without their own: far above any file the program reads.
constexpr std::uint64_t kMaxReadBytes = std::uint64_t{1} << 30;
// Reads a whole regular file. The file is opened without blocking and refused unless it is a regular file,
// and refused before reading when it is larger than `maxBytes` (each kind of file has its cap); running out
// of memory is a failure like the others.
ReadResult ReadWholeFile(std::string_view ansiPath, std::uint64_t maxBytes = kMaxReadBytes);

// The names (ANSI) of the plain files directly in `ansiDir` whose name ends with `suffix` compared without
// regard to case, sorted by name without regard to case (ties by bytes). Names that cannot be represented in
// the ANSI code page are left out; with `unrepresentable` they are given there as on disk, sorted by bytes.
// Returns false when the directory cannot be listed, or cannot be searched (read but not entered: its files
// cannot be reached).
bool ListFiles(std::string_view ansiDir, std::string_view suffix, std::vector<std::string>& names,
               std::vector<std::string>* unrepresentable = nullptr);

// The current directory as real process state. SetCurrentDir: false (errno set by chdir) when the directory
// cannot be entered; the current directory is then unchanged.
bool SetCurrentDir(std::string_view ansiPath);
// ANSI, no trailing '/' (but "/" for the root); empty when it cannot be read or Windows-1252 cannot hold it.
std::string GetCurrentDir();
std::string GetNativeCurrentDir(); // as the system spells it (UTF-8); empty when it cannot be read

// Writes `bytes` to `ansiPath` through a temporary file in the same directory (write, fsync, close, move into
// place, fsync the directory). With `noReplace` an existing file is never replaced (the move fails with
// EEXIST). Returns an empty string on success, else the system's reason, and sets `*error` (when given) to
// the errno of the failure (EEXIST: the file exists), 0 on success; nothing partial is left behind either
// way. A target that exists and is not a regular file is never replaced: a character device or a FIFO
// (/dev/null, a named pipe) is written straight into unless `noReplace`, anything else is refused as "not a
// regular file" (error 0).
std::string WriteFileAtomic(std::string_view ansiPath, std::string_view bytes, bool noReplace,
                            int* error = nullptr);

// ---------------------------------------------------------------------------------------------------------------
// paths.cpp: paths as they enter the program
//
// Paths come in native (UTF-8, as the system spells them): the command line, the working directory, the
// executable's link, the settings file's folder, the Wine registry, the choosers and a file dropped on the
// window. Each is made absolute where it enters and turned into the program's 8-bit form there, once; one
// that Windows-1252 cannot hold is refused with PathRefusal's text and goes no further.

// The folder part and the name part of a path, split at its last separator ('/' or '\'): "." and the whole
// path when it has none, "/" for a name directly below the root.
void SplitPath(std::string_view path, std::string& dir, std::string& name);
// A native path made absolute against the working directory, without a length limit: "." components and
// repeated separators go, ".." stays (only the system knows where it leads through links), a trailing '/' is
// kept. Programs change their working directory as they load, so relative paths are fixed as they come in.
std::string AbsolutePath(std::string_view nativePath);
// The directory of the program's own files (native) for the executable `exePath` (native, absolute): the
// executable's directory when "scenes/xfiles" lies in it (the build tree), else <prefix>/share/vekvoxa beside
// its bin folder when that exists (installed), else the executable's directory.
std::string ProgramDirectoryOf(std::string_view exePath);
// The same for the running program (/proc/self/exe); the working directory when the link cannot be read.
std::string ProgramDirectory();
// A native path as the program's 8-bit ANSI path. False when Windows-1252 cannot hold it (or it is no
// UTF-8); `refusal`, when given, then holds PathRefusal's text.
bool NativeToAnsiPath(std::string_view nativePath, std::string& ansiPath, std::string* refusal = nullptr);
// The refusal of such a path in the interface language, the path in it (UTF-8): string 40030.
std::string PathRefusal(std::string_view nativePath);
// Shows PathRefusal's text as a message (caption 40000, the program's name; stop icon).
void ShowPathRefusal(std::string_view nativePath);
// UTF-8 text for an 8-bit message: characters that Windows-1252 lacks become '?'. For showing only, never for
// a name on disk.
std::string Utf8ToAnsiForDisplay(std::string_view utf8);

// ---------------------------------------------------------------------------------------------------------------
// clock.cpp

// Milliseconds since the system started, wrapping at 2^32 (the multimedia timer of the original platform).
std::uint32_t GetTickMs();

// ---------------------------------------------------------------------------------------------------------------
// strings.cpp: the string table

enum class UiLanguage { German, English, Portuguese };

// The interface language from LANGUAGE, LC_ALL, LC_MESSAGES, LANG (first one set and non-empty): de* German,
// pt* Portuguese, everything else English.
UiLanguage GetUiLanguage();
void SetUiLanguage(UiLanguage language); // overrides the environment (tests, a command-line switch)

// The string table: the program's resources register their lookup at start-up (the system layer holds no
// texts). The lookup gives the UTF-8 text of an ID in a language, or null for an unknown ID.
using StringTableLookup = const char* (*)(unsigned id, UiLanguage language);
void SetStringTable(StringTableLookup lookup);

// The text of string-table entry `id` in the interface language, as an ANSI string of at most 99 characters
// (the 100-character buffer of the original). An unknown ID, or no table registered, gives the empty string.
std::string LoadStringA(unsigned id);

// ---------------------------------------------------------------------------------------------------------------
// watch.cpp: changes on disk
//
// A FileWatch tells which of a set of paths may have changed on disk: a file written in place, replaced by a
// rename, removed or created again; a folder's entries with a given ending added, changed or removed. It
// watches folders (inotify), never the files themselves, so a rename over a file and its re-creation are
// seen, and filters their events by name without regard to letter case, as the resolver finds names. A path
// whose folder is gone (removed or renamed) is watched through its nearest existing ancestor, so that the
// folder's return is seen as well. Nothing polls: the owner waits until Fd() is readable (the UI layer's
// UiWatchFd) and then calls ReadChanges.

struct FileWatchTarget {
    std::string
        ansiPath; // a file, or a folder when `suffix` is set; relative to the current directory at Watch
    std::string suffix; // a folder's entries whose name ends with it (any case) count, e.g. ".xli"
};

struct FileWatchChanges {
    std::vector<std::string> paths; // the targets' paths (made absolute) that may have changed, each once
    bool overflow = false;          // the system dropped events: every target may have changed
    bool any() const { return overflow || !paths.empty(); }
};

class FileWatch {
  public:
    FileWatch(); // without an inotify instance (the system's limit reached) Fd() is -1 and nothing is seen
    ~FileWatch();
    FileWatch(const FileWatch&) = delete;
    FileWatch& operator=(const FileWatch&) = delete;

    int Fd() const { return fd_; }
    // Replaces what is watched. Changes already queued for the former set may still be reported once.
    void Watch(std::vector<FileWatchTarget> targets);
    // Reads the queued events without waiting. A watched folder that went away (removed, renamed, unmounted)
    // and the return of a missing one count as changes of the paths below them; the watches are then set
    // again from the paths, so watching goes on at the nearest existing folder. A long burst is read in
    // bounded portions: what is left keeps Fd() readable.
    FileWatchChanges ReadChanges();

  private:
    struct Filter {
        std::size_t target;    // index into targets_
        std::string name;      // folded UTF-8; empty: any name ending with `suffix`
        std::string suffix;    // folded UTF-8
        bool ancestor = false; // stands for a missing folder below: its return re-arms the watches
    };
    void Arm();
    int fd_ = -1;
    std::vector<FileWatchTarget> targets_;                     // paths made absolute when given
    std::vector<std::pair<int, std::vector<Filter>>> watches_; // by watch descriptor
};
