// The game directory's search at start-up: settings file, start directory, the registry of a Wine prefix, and
// the message when nothing is found; the settings file's writes; the folder browser's status.
#include "install/gamedir.h"
#include "platform/sys/sys.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <filesystem>
#include <optional>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// Sets an environment variable while it lives.
struct ScopedEnv {
    std::string name;
    // Holds the value from before the constructor ran; nullopt means the variable was unset, so
    // the destructor removes it instead of leaving it set to an empty string.
    std::optional<std::string> saved;
    ScopedEnv(std::string n, const std::string& value) : name(std::move(n)) {
        // The old value is copied into the optional before setenv, so it stays valid after the
        // environment changes.
        if (const char* v = std::getenv(name.c_str())) saved = v;
        // The last argument 1 replaces any value that is already set.
        setenv(name.c_str(), value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (saved)
            setenv(name.c_str(), saved->c_str(), 1);
        else
            unsetenv(name.c_str());
    }
};

// Escapes text the way system.reg writes string data. For example, C:\Games\Vek becomes
// C:\\Games\\Vek and a quote becomes \", so the search reads back the plain path.
std::string RegString(std::string_view s) {
    std::string out;
    for (char c : s) {
        if (c == '\\' || c == '"') out += '\\';
        out += c;
    }
    return out;
}

// A scratch world: a start directory, a settings folder and a Wine prefix whose drive C holds "Games/Vek",
// "Games/Tessarin" and "Program Files/Vek Gold".
class Discovery : public ::testing::Test {
  protected:
    // Members are built in declaration order, so dir must come first: the paths below are made
    // from dir.path. dir.path is joined without a separator, so it ends with '/'. The ScopedEnv
    // members are destroyed before dir, so the environment is restored before the scratch tree
    // goes.
    ScratchDir dir;
    std::string start = dir.path + "start";
    std::string prefix = dir.path + "prefix";
    // Matches the path GetSettingsPath builds from the XDG_CONFIG_HOME set below
    // ("<config>/vekvoxa/VekVoxa.ini"). Run also passes it explicitly, and tests compare the file
    // by this name.
    std::string settings = dir.path + "config/vekvoxa/VekVoxa.ini";
    ScopedEnv config{"XDG_CONFIG_HOME", dir.path + "config"};
    // The registry search reads the prefix named here, so each test sees only its own scratch
    // prefix.
    ScopedEnv wine{"WINEPREFIX", prefix};
    // Tests read the message boxes raised during a run from recorder.messages, and clear it
    // between cases.
    MessageRecorder recorder;

    void SetUp() override {
        fs::create_directories(start);
        fs::create_directories(prefix + "/dosdevices");
        fs::create_directories(prefix + "/drive_c/Games/Vek");
        fs::create_directories(prefix + "/drive_c/Games/Tessarin");
        fs::create_directories(prefix + "/drive_c/Program Files/Vek Gold");
        // The relative link target resolves against dosdevices, so drive "c:" maps to
        // prefix/drive_c. A drive letter with no such link cannot be turned into a native path.
        fs::create_directory_symlink("../drive_c", prefix + "/dosdevices/c:");
        // VekDir and isVekDir are globals that the start-up search sets. Giving VekDir a value the
        // search never produces shows whether a run wrote it.
        VekDir = "unchanged";
        isVekDir = 0;
    }

    // system.reg with the given keys (relative to HKLM\Software) and their one string value each.
    void WriteRegistry(const std::vector<std::pair<std::string, std::pair<std::string, std::string>>>& keys,
                       const std::string& header = "WINE REGISTRY Version 2") {
        // In the written file, the C++ literal "\\\\Machine" is two backslashes. A header other
        // than this version, or no file at all, makes the search ignore the registry (see
        // NothingFoundShowsExactlyOneMessage).
        std::string text = header + "\n;; All keys relative to \\\\Machine\n\n#arch=win64\n\n";
        for (const auto& [key, value] : keys) {
            // The key's separators are escaped like the values, so "Microsoft\Windows\..." is
            // written with doubled backslashes inside the brackets.
            text += "[Software\\\\" + RegString(key) + "] 1700000000\n#time=1da0000000000000\n";
            // Every key gets the same DisplayName. Only the key name and the one value given in
            // keys tell the entries apart.
            text += "\"DisplayName\"=\"Vek\"\n";
            text += "\"" + value.first + "\"=\"" + RegString(value.second) + "\"\n\n";
        }
        // Each call replaces the whole file. The loops below rewrite it per case, and no keys from
        // an earlier case survive.
        dir.write("prefix/system.reg", text);
    }

    // hasGameDirOverride carries whether an override was given. gameDirOverride alone cannot tell
    // that, because it is "" when none is given.
    VekDirStartResult Run(std::optional<std::string> gameDir = std::nullopt) {
        VekDirStartOptions o;
        o.startDir = start;
        o.settingsPath = settings;
        o.hasGameDirOverride = gameDir.has_value();
        o.gameDirOverride = gameDir.value_or("");
        return GetVekDirAtStartUp(o);
    }
    std::string Settings() const { return dir.read("config/vekvoxa/VekVoxa.ini"); }
};

// Keys in the tests are this prefix plus a name such as "Vek_is1". WriteRegistry puts them under
// Software.
const std::string kUninstall = "Microsoft\\Windows\\CurrentVersion\\Uninstall\\";

} // namespace

TEST_F(Discovery, SettingsValueComesFirstAndIsNotRewritten) {
    fs::create_directories(dir.path + "config/vekvoxa");
    // The file mixes CRLF and LF line ends, has a comment line, a section name in another case and
    // spaces around '='. Its value spells drive_c and the game folders in other cases. The
    // settings value still wins over the start directory's vek.exe and the registry's Tessarin
    // entry.
    const std::string file = "; mine\r\n[Setup]\r\nvekdir = " + dir.path + "prefix/DRIVE_C/games/vek\n";
    dir.write("config/vekvoxa/VekVoxa.ini", file);
    dir.write("start/vek.exe", "");
    WriteRegistry({{kUninstall + "Vek_is1", {"InstallLocation", "C:\\Games\\Tessarin"}}});
    const VekDirStartResult r = Run();
    EXPECT_EQ(r.source, VekDirSource::Settings);
    // The value is matched to the spelling on disk: DRIVE_C/games/vek becomes drive_c/Games/Vek.
    EXPECT_EQ(VekDir, prefix + "/drive_c/Games/Vek/"); // made a native path ending with '/'
    EXPECT_EQ(isVekDir, 1);
    // A value taken from the settings file leaves the file byte for byte as it was.
    EXPECT_EQ(Settings(), file);
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Discovery, EmptyValueFallsToTheStartDirectoryWhichIsWritten) {
    fs::create_directories(dir.path + "config/vekvoxa");
    // An empty VekDir value counts as no value, so the search goes on to the start directory.
    dir.write("config/vekvoxa/VekVoxa.ini", "[setup]\r\nVekDir=\r\n");
    // VEK.EXE in capitals still marks the start directory as the game directory.
    dir.write("start/VEK.EXE", "");
    dir.write("start/Tessarin.exe", "");
    const VekDirStartResult r = Run();
    EXPECT_EQ(r.source, VekDirSource::StartDir);
    EXPECT_EQ(r.settingsError, "");
    EXPECT_EQ(VekDir, start + "/");
    EXPECT_EQ(isVekDir, 1);
    // The existing empty value is filled in place, and the file keeps its CRLF form.
    EXPECT_EQ(Settings(), "[setup]\r\nVekDir=" + start + "/\r\n");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Discovery, TessarinExeCountsAndTheSettingsFolderIsCreated) {
    // tessarin.EXE alone is enough to take the start directory. The .bak file and the folder named
    // like an executable sit beside it.
    dir.write("start/tessarin.EXE", "");
    dir.write("start/vek.exe.bak", "");
    fs::create_directories(start + "/oldvek.exe");
    EXPECT_EQ(Run().source, VekDirSource::StartDir);
    EXPECT_EQ(VekDir, start + "/");
    EXPECT_EQ(Settings(), "[setup]\r\nVekDir=" + start + "/\r\n");
    // The created settings folder has owner-only permissions (0700) once the bits outside
    // perms::all are masked off.
    EXPECT_EQ(fs::status(dir.path + "config/vekvoxa").permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(Discovery, RegistryEntriesThreeOverTwoOverOne) {
    // The three entries are "Vek!" with an UninstallString, "Tessarin_is1" with an
    // InstallLocation, and "Vek_is1" with an InstallLocation. The cases list them in different
    // file orders, so the expected winner shows that priority, not position, decides.
    const std::string one = kUninstall + "Vek!", two = kUninstall + "Tessarin_is1",
                      three = kUninstall + "Vek_is1";
    // The game directory is the folder of the file after the -f marker: C:\Games\Vek. The -c part
    // after it is ignored.
    const std::string uninst =
        "C:\\WINDOWS\\IsUninst.exe -f\"C:\\Games\\Vek\\Uninst.isu\" -c\"C:\\x\\y.dll\"";
    const std::pair<std::string, std::string> e1{"UninstallString", uninst};
    const std::pair<std::string, std::string> e2{"InstallLocation", "C:\\Games\\Tessarin"};
    // This value is in lower case with a trailing backslash, yet it resolves to the on-disk
    // "Program Files/Vek Gold/".
    const std::pair<std::string, std::string> e3{"InstallLocation", "c:\\program files\\VEK GOLD\\"};
    const std::string vek = prefix + "/drive_c/Games/Vek/", tessarin = prefix + "/drive_c/Games/Tessarin/",
                      gold = prefix + "/drive_c/Program Files/Vek Gold/";
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::pair<std::string, std::string>>> keys;
        std::string expected; // "" for none
    };
    const Case cases[] = {
        {"entry 1 alone", {{one, e1}}, vek},
        {"entries 1 and 3", {{one, e1}, {three, e3}}, gold},
        {"entries 1 and 2", {{two, e2}, {one, e1}}, tessarin},
        {"all three", {{three, e3}, {two, e2}, {one, e1}}, gold},
        {"entry 3 under Wow6432Node", {{one, e1}, {"Wow6432Node\\" + three, e3}}, gold},
        {"own key before Wow6432Node",
         {{"Wow6432Node\\" + three, {"InstallLocation", "C:\\Games\\Vek"}}, {three, e3}},
         gold},
        {"unquoted uninstall text",
         {{one, {"UninstallString", "  c:\\windows\\isuninst.exe -f C:\\Games\\Vek\\u.isu "}}},
         vek},
        {"uninstall text without the marker",
         {{one, {"UninstallString", "C:\\Games\\Vek\\unins000.exe"}}},
         ""},
        {"empty uninstall text", {{one, {"UninstallString", ""}}}, ""},
        {"empty install location", {{three, {"InstallLocation", ""}}}, ""},
        {"drive without a link", {{three, {"InstallLocation", "D:\\Vek"}}}, ""},
        {"no drive", {{three, {"InstallLocation", "\\\\server\\vek"}}}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegistry(c.keys);
        // isVekDir is not reset between cases. The "without the marker" case follows a found one
        // and still expects 0, so a run that finds nothing must clear it.
        VekDir = "unchanged";
        // Removing the settings folder lets found cases check a freshly written file and not-found
        // cases check that none was written. It also stops an earlier case's value from being
        // taken first.
        fs::remove_all(dir.path + "config");
        recorder.messages.clear();
        const VekDirStartResult r = Run();
        if (c.expected.empty()) {
            EXPECT_EQ(r.source, VekDirSource::None);
            EXPECT_EQ(isVekDir, 0);
            EXPECT_EQ(recorder.messages.size(), 1u);
            EXPECT_FALSE(fs::exists(settings));
        } else {
            EXPECT_EQ(r.source, VekDirSource::Registry);
            EXPECT_EQ(VekDir, c.expected);
            EXPECT_EQ(isVekDir, 1);
            EXPECT_EQ(Settings(), "[setup]\r\nVekDir=" + c.expected + "\r\n");
            EXPECT_TRUE(recorder.messages.empty());
        }
    }
}

TEST_F(Discovery, NothingFoundShowsExactlyOneMessage) {
    // With "", no system.reg is written, so the prefix has none. With version 1, a valid-looking
    // Vek_is1 key is present but must not be used.
    for (const char* header : {"", "WINE REGISTRY Version 1"}) {
        SCOPED_TRACE(header);
        recorder.messages.clear();
        if (*header) WriteRegistry({{kUninstall + "Vek_is1", {"InstallLocation", "C:\\Games\\Vek"}}}, header);
        const VekDirStartResult r = Run();
        EXPECT_EQ(r.source, VekDirSource::None);
        EXPECT_EQ(isVekDir, 0);
        // A failed search sets VekDir to "", replacing the value that SetUp gave it.
        EXPECT_EQ(VekDir, "");
        ASSERT_EQ(recorder.messages.size(), 1u);
        EXPECT_EQ(recorder.messages[0].text, LoadStringA(40013));
        EXPECT_EQ(recorder.messages[0].caption, LoadStringA(40014));
        EXPECT_FALSE(recorder.messages[0].text.empty());
        EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Exclamation);
        // When nothing is found, not even the settings folder is created.
        EXPECT_FALSE(fs::exists(dir.path + "config"));
    }
}

TEST_F(Discovery, GameDirOverrideIsUsedAndNeverWritten) {
    dir.write("start/vek.exe", "");
    fs::create_directories(dir.path + "config/vekvoxa");
    dir.write("config/vekvoxa/VekVoxa.ini", "[setup]\r\nVekDir=/elsewhere/\r\n");
    // The override is relative, so it is taken against this working directory.
    ASSERT_TRUE(SetCurrentDir(dir.path));
    // This is matched to disk spelling as the settings value is. Both the settings file's
    // /elsewhere/ and the start directory's vek.exe are passed over.
    const VekDirStartResult r = Run("prefix/drive_c/games/VEK");
    EXPECT_EQ(r.source, VekDirSource::CommandLine);
    EXPECT_EQ(VekDir, prefix + "/drive_c/Games/Vek/");
    EXPECT_EQ(isVekDir, 1);
    EXPECT_EQ(Settings(), "[setup]\r\nVekDir=/elsewhere/\r\n");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST_F(Discovery, FailedWritesAtStartUpAreReturnedAndByTheCommandShown) {
    dir.write("start/vek.exe", "");
    // A regular file named config makes creating config/vekvoxa fail with ENOTDIR.
    dir.write("config", "a file where the settings folder should be");
    const VekDirStartResult r = Run();
    EXPECT_EQ(r.source, VekDirSource::StartDir);
    // At start-up, the write error is only returned in settingsError, and no box is shown (see the
    // next check).
    EXPECT_EQ(r.settingsError, std::strerror(ENOTDIR));
    EXPECT_EQ(isVekDir, 1);
    EXPECT_TRUE(recorder.messages.empty());

    // Called on its own, the write reports the same failure in a box (the path, a newline, then
    // the system error text) and returns 0.
    EXPECT_EQ(WriteVekDirSettings(settings), 0);
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Problem writing file!");
    EXPECT_EQ(recorder.messages[0].text, settings + "\n" + std::strerror(ENOTDIR));

    fs::remove(dir.path + "config");
    VekDir = "/games/vek/";
    // With the blocking file gone, the write creates the folders, stores the current global
    // VekDir, and returns 1.
    EXPECT_EQ(WriteVekDirSettings(settings), 1);
    EXPECT_EQ(Settings(), "[setup]\r\nVekDir=/games/vek/\r\n");
}

// Registry entries that Windows-1252 cannot hold count as absent, and the search says why; one that it holds
// is found like any other.
TEST_F(Discovery, RegistryPathsOutsideWindows1252AreRefused) {
    // The folder name is UTF-8 on disk. VekDir and the settings file must hold its Windows-1252
    // byte instead.
    fs::create_directories(prefix + "/drive_c/Spiele/J\xC3\xBCrgen");
    WriteRegistry({{kUninstall + "Vek_is1", {"InstallLocation", "C:\\Spiele\\J\xC3\xBCrgen"}}});
    EXPECT_EQ(Run().source, VekDirSource::Registry);
    EXPECT_EQ(VekDir, prefix + "/drive_c/Spiele/J\xFCrgen/");
    EXPECT_EQ(Settings(), "[setup]\r\nVekDir=" + prefix + "/drive_c/Spiele/J\xFCrgen/\r\n");
    // The settings file is removed so the second run searches the registry again instead of
    // reading the value just written.
    fs::remove(settings);

    WriteRegistry({{kUninstall + "Vek_is1", {"InstallLocation", "C:\\\xE5\x90\x8D"}}});
    const VekDirStartResult r = Run();
    EXPECT_EQ(r.source, VekDirSource::None);
    // pathRefusal carries the refusal text for the registry's own DOS path, not for a native path.
    EXPECT_EQ(r.pathRefusal, PathRefusal("C:\\\xE5\x90\x8D"));
    EXPECT_EQ(isVekDir, 0);
    ASSERT_EQ(recorder.messages.size(), 1u); // 40013, as when nothing is found
}

TEST(Settings, PathFollowsXdgConfigHome) {
    {
        // The trailing slash of the variable is not doubled in the result.
        ScopedEnv xdg("XDG_CONFIG_HOME", "/cfg/");
        EXPECT_EQ(GetSettingsPath(), "/cfg/vekvoxa/VekVoxa.ini");
    }
    ScopedEnv home("HOME", "/home/u");
    // An empty or relative XDG_CONFIG_HOME is ignored, and the path falls back to HOME/.config.
    // The inner scope above has already restored the first XDG_CONFIG_HOME.
    for (const char* value : {"", "relative/cfg"}) {
        ScopedEnv xdg("XDG_CONFIG_HOME", value);
        EXPECT_EQ(GetSettingsPath(), "/home/u/.config/vekvoxa/VekVoxa.ini");
    }
}

TEST(UninstallText, DirectoryOfTheFileAfterTheMarker) {
    struct Case {
        const char* text;
        const char* dir; // null: absent
    };
    const Case cases[] = {
        {"C:\\WINDOWS\\IsUninst.exe -f\"C:\\Vek\\Uninst.isu\"", "C:\\VEK\\"},
        {"C:\\WINDOWS\\IsUninst.exe -f\"C:\\Program Files\\Vek\\Uninst.isu\" -c\"C:\\d.dll\"",
         "C:\\PROGRAM FILES\\VEK\\"},
        {"isuninst.exe -f  c:\\spiele\\k\xf6ln\\uninst.isu  ", "C:\\SPIELE\\K\xd6LN\\"},
        {"C:\\WINDOWS\\IsUninst.exe -f\"C:\\Vek\\Uninst.isu", "C:\\VEK\\"},
        {"C:\\WINDOWS\\IsUninst.exe -fUninst.isu", nullptr},
        {"C:\\WINDOWS\\IsUninst.exe -f", nullptr},
        {"C:\\WINDOWS\\IsUninst.exe", nullptr},
        {"", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // On failure, dosDir must keep whatever it held before.
        std::string dosDir = "kept";
        EXPECT_EQ(GetUninstallDirectory(c.text, dosDir), c.dir != nullptr);
        EXPECT_EQ(dosDir, c.dir ? c.dir : "kept");
    }
}

TEST(FolderStatus, OkOnlyForFixedDrivesAndPathsThatFit) {
    // With its separator and the terminating NUL, the first just fits the system's limit.
    const std::string fits = "/" + std::string(PATH_MAX - 3, 'a'),
                      tooLong = "/" + std::string(PATH_MAX - 2, 'a');
    struct Case {
        std::string path;
        DriveType type;
        bool ok;
    };
    const Case cases[] = {
        {"/", DriveType::Fixed, true},
        {"/home/u/games/Vek", DriveType::Fixed, true},
        {"/media/u/STICK", DriveType::Removable, false},
        {"/mnt/share", DriveType::Remote, false},
        {"/media/cdrom", DriveType::CdRom, false},
        {"/tmp/vek", DriveType::RamDisk, false},
        {"/proc/x", DriveType::Unknown, false},
        {fits, DriveType::Fixed, true},
        {tooLong, DriveType::Fixed, false},
        {"/home/u/\xE5\x90\x8D", DriveType::Fixed, false}, // no Windows-1252 form
        {"/home/u/K\xC3\xB6ln", DriveType::Fixed, true},
        {"", DriveType::Fixed, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.substr(0, 40));
        const UiFolderStatus s = GetFolderStatus(c.path, c.type);
        std::string ansi;
        // The status text is the path itself when it has a Windows-1252 form, or else the refusal
        // text. Only a fixed drive with a path that fits enables OK.
        EXPECT_EQ(s.statusText, Utf8ToAnsi(c.path, ansi) ? c.path : PathRefusal(c.path));
        EXPECT_EQ(s.okEnabled, c.ok);
    }
    const UiFolderStatus root = GetInstallPathByUserCB("/");
    EXPECT_EQ(root.statusText, "/");
    // The callback looks up the real drive type of "/", so this expectation follows the host
    // system.
    EXPECT_EQ(root.okEnabled, GetDriveTypeOf("/") == DriveType::Fixed);
}

// A relative settings value is taken against the working directory; one that Windows-1252 cannot hold has no
// ANSI name, and the value is never joined to its UTF-8 bytes or to the root.
TEST(GameDirPath, RelativeValuesAgainstTheWorkingDirectory) {
    ScratchDir dir;
    fs::create_directories(dir.path + "J\xC3\xBCrgen/Vek");
    fs::create_directories(dir.path + "\xE5\x90\x8D");
    // The working directory is a folder whose name is UTF-8 on disk.
    ASSERT_EQ(chdir((dir.path + "J\xC3\xBCrgen").c_str()), 0);
    std::string ansiDir;
    // The scratch path itself must have a Windows-1252 form, or the expected value below could not
    // be built.
    ASSERT_TRUE(Utf8ToAnsi(dir.path, ansiDir));
    // The lower-case "vek" is matched to the on-disk "Vek" and joined to the working directory's
    // ANSI form.
    EXPECT_EQ(GetGameDirPath("vek"), ansiDir + "J\xFCrgen/Vek/");
    ASSERT_EQ(chdir((dir.path + "\xE5\x90\x8D").c_str()), 0);
    EXPECT_EQ(GetGameDirPath("Vek"), "Vek/");
}
