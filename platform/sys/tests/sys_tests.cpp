// The system layer: encodings, the case-insensitive resolver, reads, listings, the writer, the string table.
#include "resources/resources.h"
#include "platform/sys/sys.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// Utf8ToAnsi turns each UTF-8 character into one Windows-1252 byte and AnsiToUtf8 does the
// reverse, so a known string must come out the same both ways and every nonzero byte must survive
// ANSI to UTF-8 to ANSI.
TEST(Text, AnsiIsWindows1252) {
    std::string ansi;
    ASSERT_TRUE(Utf8ToAnsi("K\xC3\xB6ln \xE2\x82\xAC \xC5\xA0", ansi));
    EXPECT_EQ(ansi, "K\xF6ln \x80 \x8A");
    EXPECT_EQ(AnsiToUtf8(ansi), "K\xC3\xB6ln \xE2\x82\xAC \xC5\xA0");
    // Every byte survives the round trip, the five that Windows-1252 leaves undefined included.
    std::string all;
    // The loop starts at 1, so the zero byte is not part of the round trip.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    // The round trip holds for the undefined positions because AnsiToUtf8 maps them to the C1 code
    // point of equal value, and Utf8ToAnsi finds that same value in the same table.
    ASSERT_TRUE(Utf8ToAnsi(AnsiToUtf8(all), ansi));
    EXPECT_EQ(ansi, all);
    // A valid three-byte character that is not in the table makes the conversion fail instead of
    // dropping or replacing it.
    EXPECT_FALSE(Utf8ToAnsi("\xE5\x90\x8D", ansi)); // no 8-bit form
    // A lone 0xFF is no UTF-8 lead byte, so the decoder yields U+FFFD and the conversion fails.
    EXPECT_FALSE(Utf8ToAnsi("\xFF", ansi));         // no UTF-8
    // Latin1ToUtf8 takes each byte as its own code point and skips the Windows-1252 table: 0x80
    // gives 0xC0|(0x80>>6) = 0xC2 then 0x80|0 = 0x80, and 0xFF gives 0xC3 then 0xBF.
    EXPECT_EQ(Latin1ToUtf8("\x80\xFF"), "\xC2\x80\xC3\xBF");
}

// Each rule is checked with input that one of the other rules would change, so using one rule
// where another belongs makes a check fail.
TEST(Text, TheFourCaseRulesFoldWhatTheirCallersNeedAndNoMore) {
    // Resolver: ASCII and Latin-1 capitals to lower case (UTF-8), not the multiplication sign nor other
    // scripts.
    EXPECT_EQ(FoldAsciiLatin1("K\xC3\x96LN \xC3\x97 \xC5\xA0"), "k\xC3\xB6ln \xC3\x97 \xC5\xA0");
    // Counting pass: only what turns into ASCII capitals; dotless i and long s included, Latin-1 not.
    EXPECT_EQ(UpperToAsciiLetters("house_type \xC4\xB1\xC5\xBF \xC3\xB6"), "HOUSE_TYPE IS \xC3\xB6");
    // Viewer: Windows-1252 bytes, the capitals elsewhere in the page included, the division sign not.
    std::string upper;
    // UpperWindows1252 maps one byte, so the result is built byte by byte: 0xE9 - 0x20 = 0xC9,
    // 0x9A and 0xFF come from the switch, and 0xF7 stays as it is.
    for (char c : std::string("a\xE9\x9A\xFF\xF7"))
        upper += UpperWindows1252(c);
    EXPECT_EQ(upper, "A\xC9\x8A\x9F\xF7");
    // .x reader: ASCII only.
    EXPECT_TRUE(EqualsAsciiNoCase("MeshNormals", "meshnormals"));
    // Only A to Z are folded, so two high bytes that differ stay unequal.
    EXPECT_FALSE(EqualsAsciiNoCase("\xE9", "\xC9"));
    // Strings of different length are unequal before any byte is compared, even when the extra
    // byte is a space.
    EXPECT_FALSE(EqualsAsciiNoCase("Mesh", "Mesh "));
}

TEST(Text, NumbersReadInTheCLocale) {
    // If this locale is missing, setlocale fails and the process stays in the C locale, so the
    // test still runs; StrtodC must give the same result either way.
    std::setlocale(LC_ALL, "de_DE.UTF-8"); // a decimal comma where the system has it
    char* end = nullptr;
    const char* text = " 2.5x";
    EXPECT_DOUBLE_EQ(StrtodC(text, &end), 2.5);
    // The parse skips the leading space and stops at the 'x', so end is 4 bytes past the start.
    EXPECT_EQ(end, text + 4);
    EXPECT_FLOAT_EQ(StrtofC("1e3", nullptr), 1000.0f);
    // The locale is set back so that later tests do not run under the decimal comma.
    std::setlocale(LC_ALL, "C");
}

TEST(Files, ResolverFindsPathsWithoutRegardToCase) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "Scenes/XFiles");
    std::filesystem::create_directories(dir.path + "Scenes/Textures");
    dir.write("Scenes/XFiles/Loco.x", "x");
    dir.write("Scenes/Textures/WAGON_01.dds", "d");
    dir.write("Scenes/Textures/b.DDS", "");
    // These two names differ only in letter case and sit side by side on a case-sensitive file
    // system.
    dir.write("Scenes/Textures/B.dds", "");
    // Backslashes become slashes, and each existing component takes the spelling it has on disk.
    EXPECT_EQ(DiskPath(dir.path + "scenes\\xfiles\\LOCO.X"), dir.path + "Scenes/XFiles/Loco.x");
    EXPECT_TRUE(FileExists(dir.path + "SCENES\\XFILES\\loco.x"));
    // Two spellings of one name: the first in byte order is taken ("B.dds" < "b.DDS").
    EXPECT_EQ(DiskPath(dir.path + "SCENES/TEXTURES/B.DDS"), dir.path + "Scenes/Textures/B.dds");
    // What does not exist is kept as written from there on.
    EXPECT_EQ(DiskPath(dir.path + "scenes\\xfiles\\NEW\\a.x"), dir.path + "Scenes/XFiles/NEW/a.x");
    // Relative paths resolve against the current directory.
    ASSERT_TRUE(SetCurrentDir(dir.path + "SCENES\\XFILES"));
    // GetCurrentDir gives no trailing slash, while dir.path ends in one.
    EXPECT_EQ(GetCurrentDir() + "/", dir.path + "Scenes/XFiles/");
    EXPECT_TRUE(FileExists("..\\..\\scenes\\textures\\wagon_01.DDS"));
    // ReadWholeFile resolves a relative name against the current directory that was just set,
    // without regard to case.
    EXPECT_EQ(ReadWholeFile("LOCO.x").bytes, std::vector<std::uint8_t>{'x'});
    // Latin-1 letters fold too; names on disk are UTF-8.
    dir.write("K\xC3\x96LN.xli", "k");
    // The query holds a single 8-bit byte where the name on disk holds a two-byte UTF-8 sequence,
    // so a match needs both the conversion and the Latin-1 fold.
    EXPECT_TRUE(FileExists(dir.path + "k\xF6ln.xli"));
}

// Answers computed before any scope exists are the reference for the answers given inside a
// ResolverListingScope.
TEST(Files, ResolverListingsGiveTheSameAnswersAndNeverOutliveTheirOperation) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "Scenes/XFiles");
    dir.write("Scenes/XFiles/Loco.x", "x");
    dir.write("Scenes/XFiles/b.X", "");
    dir.write("Scenes/XFiles/B.x", "");
    const std::string paths[] = {"scenes\\xfiles\\LOCO.X", "SCENES/XFILES/b.x",
                                 "scenes/xfiles/none.x",   "scenes/NEW/a.x",
                                 "Scenes/XFiles/Loco.x",   "scenes\\..\\SCENES\\xfiles"};
    std::vector<std::string> outside;
    for (const std::string& p : paths)
        outside.push_back(DiskPath(dir.path + p));
    {
        const ResolverListingScope scope;
        // Each path is asked twice, so the second round is answered after the first round has
        // already run inside the same scope.
        for (int round = 0; round < 2; ++round) {
            for (std::size_t i = 0; i < std::size(paths); ++i)
                EXPECT_EQ(DiskPath(dir.path + paths[i]), outside[i]) << paths[i];
        }
        // Relative paths under a changed current directory.
        ASSERT_TRUE(SetCurrentDir(dir.path + "SCENES"));
        // A relative query gives a relative answer: only the letter case of the existing
        // components changes.
        EXPECT_EQ(DiskPath("XFILES\\loco.x"), "XFiles/Loco.x");
        ASSERT_TRUE(SetCurrentDir(dir.path + "scenes\\xfiles"));
        EXPECT_EQ(DiskPath("LOCO.x"), "Loco.x");
        // A file the operation writes itself is seen at once.
        EXPECT_FALSE(FileExists(dir.path + "scenes/xfiles/NEW.x"));
        // WriteFileAtomic returns an empty string on success; the new file must then be found
        // inside the same scope.
        ASSERT_EQ(WriteFileAtomic(dir.path + "Scenes/XFiles/New.x", "n", true), "");
        EXPECT_TRUE(FileExists(dir.path + "scenes/xfiles/NEW.x"));
    }
    // A file created by someone else between two operations is seen by the second.
    {
        const ResolverListingScope first;
        // Inside the first scope the missing name is kept as written.
        EXPECT_EQ(DiskPath(dir.path + "scenes/xfiles/later.x"), dir.path + "Scenes/XFiles/later.x");
    }
    dir.write("Scenes/XFiles/LATER.x", "l");
    {
        const ResolverListingScope second;
        // The second scope must not reuse the first scope's answer; it finds the file written in
        // between with its disk spelling.
        EXPECT_EQ(DiskPath(dir.path + "scenes/xfiles/later.x"), dir.path + "Scenes/XFiles/LATER.x");
        EXPECT_TRUE(FileExists(dir.path + "scenes/xfiles/later.x"));
    }
}

TEST(Files, ReadFailuresAreTold) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "folder");
    // A missing file and a missing parent folder are told apart, and a folder given as a file is a
    // failure of its own.
    EXPECT_EQ(ReadWholeFile(dir.path + "missing.xli").failure, ReadFailure::FileNotFound);
    EXPECT_EQ(ReadWholeFile(dir.path + "nodir/missing.xli").failure, ReadFailure::DirectoryNotFound);
    EXPECT_EQ(ReadWholeFile(dir.path + "folder").failure, ReadFailure::IsDirectory);
    const ReadResult r = ReadWholeFile(dir.path + "missing.xli");
    // The reason is the system's text for the error, not a text of the program.
    EXPECT_EQ(r.reason, "No such file or directory");
}

TEST(Files, OnlyRegularFilesWithinTheCapAreRead) {
    ScratchDir dir;
    dir.write("ten.bin", "0123456789");
    ASSERT_EQ(mkfifo((dir.path + "fifo").c_str(), 0600), 0);
    // The return value of symlink is not checked here.
    symlink("/dev/zero", (dir.path + "zero.x").c_str());
    // Neither the FIFO (no writer: a blocking open would wait forever) nor the endless device is read.
    for (const char* name : {"fifo", "zero.x"}) {
        SCOPED_TRACE(name);
        const ReadResult r = ReadWholeFile(dir.path + name);
        EXPECT_EQ(r.failure, ReadFailure::NotRegularFile);
        EXPECT_EQ(r.reason, "not a regular file");
        EXPECT_TRUE(r.bytes.empty());
    }
    // A cap equal to the file size is allowed; a cap one byte smaller is refused, and no bytes are
    // returned.
    EXPECT_EQ(ReadWholeFile(dir.path + "ten.bin", 10).bytes.size(), 10u);
    const ReadResult big = ReadWholeFile(dir.path + "ten.bin", 9);
    EXPECT_EQ(big.failure, ReadFailure::TooLarge);
    EXPECT_EQ(big.reason, "the file is larger than 9 bytes");
    EXPECT_TRUE(big.bytes.empty());
    // A sparse file far beyond the cap is refused by its size, before anything is read.
    const int fd = open((dir.path + "huge.bin").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // 1 << 40 bytes is 1 TiB; ftruncate makes the file that large without writing data.
    ASSERT_EQ(ftruncate(fd, off_t{1} << 40), 0);
    close(fd);
    // With no cap given, the limit named in the reason is 1024 MiB.
    EXPECT_EQ(ReadWholeFile(dir.path + "huge.bin").reason, "the file is larger than 1024 MiB");
}

// Only regular files whose names end in the given ending, matched without case, are listed; the
// folder e.xli is left out. Names that fold the same appear in byte order, so "A.xli" comes before
// "a.xli".
TEST(Files, ListingIsSortedWithoutRegardToCase) {
    ScratchDir dir;
    for (const char* n : {"b.xli", "A.xli", "a.xli", "C.XLI", "d.txt"})
        dir.write(n, "");
    std::filesystem::create_directories(dir.path + "e.xli");
    std::vector<std::string> names;
    ASSERT_TRUE(ListFiles(dir.path, ".xli", names));
    EXPECT_EQ(names, (std::vector<std::string>{"A.xli", "a.xli", "b.xli", "C.XLI"}));
    // A folder that does not exist makes the listing fail.
    EXPECT_FALSE(ListFiles(dir.path + "nowhere", ".xli", names));
}

TEST(Files, AtomicWriteNeverReplacesWhenAskedAndLeavesNoTemporaryFile) {
    ScratchDir dir;
    EXPECT_EQ(WriteFileAtomic(dir.path + "a.txt", "one", true), "");
    EXPECT_EQ(dir.read("a.txt"), "one");
    // With noReplace set, the case-insensitive match to the existing a.txt counts as the file
    // existing, and the content stays "one".
    EXPECT_EQ(WriteFileAtomic(dir.path + "A.TXT", "two", true), "File exists");
    EXPECT_EQ(dir.read("a.txt"), "one");
    EXPECT_EQ(WriteFileAtomic(dir.path + "a.txt", "three", false), "");
    EXPECT_EQ(dir.read("a.txt"), "three");
    // A missing parent folder gives the system text for ENOENT.
    EXPECT_EQ(WriteFileAtomic(dir.path + "no/such/b.txt", "x", true), "No such file or directory");
    // The reason comes with its error code: callers tell "the file exists" by the code, not by the text.
    int code = -1;
    EXPECT_EQ(WriteFileAtomic(dir.path + "a.txt", "four", true, &code), "File exists");
    EXPECT_EQ(code, EEXIST);
    EXPECT_EQ(WriteFileAtomic(dir.path + "no/b.txt", "x", false, &code), "No such file or directory");
    EXPECT_EQ(code, ENOENT);
    EXPECT_EQ(WriteFileAtomic(dir.path + "a.txt", "five", false, &code), "");
    // On success the code is set to 0, not left at the value of the earlier call.
    EXPECT_EQ(code, 0);
    EXPECT_EQ(dir.read("a.txt"), "five");
    std::vector<std::string> names;
    // The empty ending lists every regular file, so a temporary file left behind would show here.
    ListFiles(dir.path, "", names);
    EXPECT_EQ(names, std::vector<std::string>{"a.txt"});
    struct stat st {};
    ASSERT_EQ(stat((dir.path + "a.txt").c_str(), &st), 0);
    // 0044 are the group and other read bits, so the file must not keep a mode that only its owner
    // can read.
    EXPECT_NE(st.st_mode & 0044, 0u) << "a written file is readable like any other new file";
}

// A character device is written in place when replacing is allowed, refused under noReplace, and a
// folder is refused both ways with the system text.
TEST(Files, AtomicWriteGoesStraightIntoADeviceAndRefusesOtherKinds) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "d");
    struct Row {
        std::string path;
        bool noReplace;
        const char* reason;
    } rows[] = {
        {"/dev/null", false, ""},
        {"/dev/null", true, "not a regular file"},
        {dir.path + "d", false, "Is a directory"},
        {dir.path + "d", true, "Is a directory"},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.path + (r.noReplace ? " noReplace" : ""));
        EXPECT_EQ(WriteFileAtomic(r.path, "bytes", r.noReplace), r.reason);
    }
    struct stat st {};
    ASSERT_EQ(stat("/dev/null", &st), 0);
    // /dev/null must still be a character device, so the write did not replace it with a regular
    // file.
    EXPECT_TRUE(S_ISCHR(st.st_mode));
    std::vector<std::string> names;
    ListFiles(dir.path, "", names);
    EXPECT_TRUE(names.empty());
}

// SplitPath cuts at the last slash or backslash; a root folder stays "/", a bare name gets ".",
// and a trailing separator leaves an empty name.
TEST(Paths, SplitAndAbsolute) {
    struct Split {
        const char* path;
        const char* dir;
        const char* name;
    } splits[] = {
        {"/games/vek/a.x", "/games/vek", "a.x"},
        {"/a.x", "/", "a.x"},
        {"a.x", ".", "a.x"},
        {"scenes\\xfiles\\a.x", "scenes\\xfiles", "a.x"},
        {"/games/vek/", "/games/vek", ""},
    };
    for (const Split& c : splits) {
        std::string dir, name;
        SplitPath(c.path, dir, name);
        EXPECT_EQ(dir, c.dir) << c.path;
        EXPECT_EQ(name, c.name) << c.path;
    }

    ScratchDir scratch;
    ASSERT_TRUE(SetCurrentDir(scratch.path));
    // cwd is dir.path without its trailing slash, the form the current directory is compared in.
    const std::string cwd = scratch.path.substr(0, scratch.path.size() - 1);
    struct Absolute {
        std::string given, absolute;
    } absolutes[] = {
        {"Vek", cwd + "/Vek"},
        {"./J\xC3\xBCrgen//Vek/", cwd + "/J\xC3\xBCrgen/Vek/"},
        {"../Vek", cwd + "/../Vek"}, // ".." is the system's to follow
        {".", cwd},
        {"/games//vek/.", "/games/vek"},
        {"/", "/"},
    };
    // AbsolutePath puts the current directory before a relative path, drops "." components and
    // doubled slashes, and keeps a trailing slash when one is given.
    for (const Absolute& c : absolutes)
        EXPECT_EQ(AbsolutePath(c.given), c.absolute) << c.given;
}

// ProgramDirectoryOf takes the executable's own folder when it holds scenes/xfiles, otherwise a
// share folder named after the program next to bin when that one holds scenes/xfiles, and
// otherwise the executable's folder.
TEST(Paths, ProgramDirectoryInTheBuildTreeAndInstalled) {
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "build/bin/scenes/xfiles");
    std::filesystem::create_directories(dir.path + "usr/bin");
    std::filesystem::create_directories(dir.path + "usr/share/vekvoxa/scenes/xfiles");
    std::filesystem::create_directories(dir.path + "bare/bin");
    EXPECT_EQ(ProgramDirectoryOf(dir.path + "build/bin/vekvoxa"), dir.path + "build/bin");
    EXPECT_EQ(ProgramDirectoryOf(dir.path + "usr/bin/vekvoxa"), dir.path + "usr/share/vekvoxa");
    EXPECT_EQ(ProgramDirectoryOf(dir.path + "bare/bin/vekvoxa"), dir.path + "bare/bin");
    // An executable at the root gives "/" as its folder.
    EXPECT_EQ(ProgramDirectoryOf("/vekvoxa"), "/");
}

TEST(Paths, OneConversionAtTheEdgeAndNoneThatIsMixed) {
    std::string ansi = "kept", refusal;
    EXPECT_TRUE(NativeToAnsiPath("/Spiele/J\xC3\xBCrgen/\xE2\x82\xAC"
                                 "uro",
                                 ansi, &refusal));
    EXPECT_EQ(ansi, "/Spiele/J\xFCrgen/\x80uro");
    EXPECT_FALSE(NativeToAnsiPath("/Spiele/\xE5\x90\x8D", ansi, &refusal));
    // On a refusal the output keeps its previous value; it is neither cleared nor partly filled.
    EXPECT_EQ(ansi, "/Spiele/J\xFCrgen/\x80uro");
    EXPECT_EQ(refusal, PathRefusal("/Spiele/\xE5\x90\x8D"));
    // Each character that has no 8-bit form, and each invalid byte, becomes one '?'.
    EXPECT_EQ(Utf8ToAnsiForDisplay("/J\xC3\xBCrgen/\xE5\x90\x8D/\xFF"), "/J\xFCrgen/?/?");

    // A working directory that Windows-1252 cannot hold has no ANSI name: never the UTF-8 bytes instead.
    ScratchDir dir;
    std::filesystem::create_directories(dir.path + "\xE5\x90\x8D");
    // chdir is called directly with the UTF-8 name.
    ASSERT_EQ(chdir((dir.path + "\xE5\x90\x8D").c_str()), 0);
    EXPECT_EQ(GetCurrentDir(), "");
    // GetNativeCurrentDir still gives the UTF-8 name, with no trailing slash.
    EXPECT_EQ(GetNativeCurrentDir(), dir.path + "\xE5\x90\x8D");
}

// Space, tab through carriage return, and 0xA0 are trimmed at both ends; other high bytes and
// inner spaces stay.
TEST(Text, TrimAnsiSpace) {
    EXPECT_EQ(TrimAnsiSpace(" \t\r\n\v\f\xA0"
                            "C:\\VEK \xA0\n"),
              "C:\\VEK");
    EXPECT_EQ(TrimAnsiSpace("  "), "");
    EXPECT_EQ(TrimAnsiSpace("\xE9t\xE9"), "\xE9t\xE9");
}

TEST(Strings, TableInThreeLanguages) {
    struct Row {
        UiLanguage language;
        unsigned id;
        const char* text;
    } rows[] = {
        {UiLanguage::English, 40017, "X-file not found!"},
        {UiLanguage::German, 40017, "X-Datei nicht gefunden!"},
        {UiLanguage::Portuguese, 40017, "N\xE3o encontrado X-arquivo!"},
        {UiLanguage::German, 40001, "Bitte w\xE4hlen Sie ein Vek Verzeichnis aus!"},
        {UiLanguage::English, 40024, "File already exists!\nPlease use another name."},
        {UiLanguage::English, 12345, ""},
    };
    for (const Row& r : rows) {
        SetUiLanguage(r.language);
        // LoadStringA gives the text of the current language in Windows-1252, and an unknown id
        // gives an empty string.
        EXPECT_EQ(LoadStringA(r.id), r.text) << r.id;
    }
    // A text is read into a 100-character buffer: the longest entry (40023) is cut to 99 characters in
    // Portuguese and whole in the other languages.
    for (UiLanguage l : {UiLanguage::German, UiLanguage::English, UiLanguage::Portuguese}) {
        SetUiLanguage(l);
        std::string whole;
        // GetResourceString gives UTF-8, so it is converted first to compare with LoadStringA.
        ASSERT_TRUE(Utf8ToAnsi(GetResourceString(40023, l), whole));
        // substr(0, 99) gives the whole string when it is shorter, so this one check covers both
        // the cut and the uncut case.
        EXPECT_EQ(LoadStringA(40023), whole.substr(0, 99));
        EXPECT_EQ(LoadStringA(40023).size(), l == UiLanguage::Portuguese ? 99u : whole.size());
    }
    // English is set again so that later tests do not depend on the order they run in.
    SetUiLanguage(UiLanguage::English);
}

TEST(Messages, RecorderCatchesWhatIsShown) {
    // While rec exists, each ShowMessage call is kept in rec.messages along with its caption and
    // icon.
    MessageRecorder rec;
    ShowMessage("text", "caption", MsgIcon::Stop);
    ASSERT_EQ(rec.messages.size(), 1u);
    EXPECT_EQ(rec.messages[0].caption, "caption");
    EXPECT_STREQ(MsgIconName(rec.messages[0].icon), "stop");
}
