// The INI code, the Wine registry reader and the drive types from the mount table.
#include "platform/sys/settings.h"
#include "platform/sys/sys.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Runs the registry reader over the bytes of `text` and keeps only the answers; its true/false
// result about the header is dropped here, so the tests that check it call QueryWineRegistry
// themselves.
std::vector<RegAnswer> Query(std::string_view text, const std::vector<RegQuery>& queries) {
    std::vector<RegAnswer> answers;
    // The reader takes raw bytes with an explicit size, so the string_view need not end in NUL;
    // the cast only reinterprets the chars as unsigned bytes.
    QueryWineRegistry(reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), queries, answers);
    return answers;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// INI

TEST(Ini, ExactBytesAfterASequenceOfWrites) {
    ScratchDir dir;
    // The file's path is dir.path with the name appended.
    const std::string path = dir.path + "VekVoxa.ini";
    // No file exists yet, so it reads as an empty document and the write appends the section with
    // its key.
    EXPECT_EQ(WritePrivateProfileStringA("setup", "VekDir", "/games/vek/", path), "");
    // CR LF after every line and no blank line, even for a document of one section.
    EXPECT_EQ(dir.read("VekVoxa.ini"), "[setup]\r\nVekDir=/games/vek/\r\n");
    // A section not yet in the file is appended after the last one.
    EXPECT_EQ(WritePrivateProfileStringA("other", "b", "2", path), "");
    // The section without regard to case.
    EXPECT_EQ(WritePrivateProfileStringA("SETUP", "second", "x", path), "");
    // The key matches without regard to case, so its value is replaced where it stands and the key
    // keeps the spelling it was first written with.
    EXPECT_EQ(WritePrivateProfileStringA("Setup", "VEKDIR", "/new/", path), ""); // replaces, keeps its place
    // An empty value is still written, as "a=", and reads back as "" rather than the default.
    EXPECT_EQ(WritePrivateProfileStringA("other", "a", "", path), "");
    // Trace: "second" went to the end of [setup], "a" to the end of [other] after "b", and VekDir
    // kept its first place and spelling.
    EXPECT_EQ(dir.read("VekVoxa.ini"), "[setup]\r\nVekDir=/new/\r\nsecond=x\r\n[other]\r\nb=2\r\na=\r\n");
    EXPECT_EQ(GetPrivateProfileStringA("SeTuP", "vekdir", "d", path), "/new/");
    EXPECT_EQ(GetPrivateProfileStringA("other", "a", "d", path), "");
    EXPECT_EQ(GetPrivateProfileStringA("other", "missing", "d", path), "d");
    EXPECT_EQ(GetPrivateProfileStringA("none", "a", "d", path), "d");
    // A missing file reads as an empty document, so the default comes back.
    EXPECT_EQ(GetPrivateProfileStringA("setup", "VekDir", "d", dir.path + "absent.ini"), "d");
}

TEST(Ini, ReadsLfAndCrLfAndKeepsForeignLines) {
    // The first three bytes are the UTF-8 byte order mark; the formatted text below starts without
    // them. The blank lines are dropped too, and the last line counts without a line end.
    const std::string text = "\xEF\xBB\xBF; a comment\n"
                             "loose=1\r\n"
                             "\r\n"
                             "  [ setup ]  \n"
                             "  VekDir =  \"/quoted dir/\"  \r\n"
                             "no equals sign\n"
                             "\n"
                             "[setup]\n"
                             "VekDir=shadowed\n"
                             "[Wide]\r\n"
                             "k=v=w";
    IniDocument doc = ParseIniText(text);
    ASSERT_NE(GetIniValue(doc, "SETUP", "vekdir"), nullptr);
    // GetIniValue gives the value as stored, quotes included; only GetPrivateProfileStringA
    // removes them. "shadowed" sits in a second [setup] section, which is kept apart and never
    // searched once the first one matched.
    EXPECT_EQ(*GetIniValue(doc, "SETUP", "vekdir"), "\"/quoted dir/\""); // the first section and key count
    // A line is split at its first '=' only, so the value may hold more of them.
    EXPECT_EQ(*GetIniValue(doc, "wide", "K"), "v=w");
    // A line without '=' is kept as raw text and is never found as a key.
    EXPECT_EQ(GetIniValue(doc, "setup", "no equals sign"), nullptr);
    // The key goes to the first matching section, after its raw line, as the formatted text shows;
    // names and values come out trimmed, with the brackets' inner spaces gone.
    SetIniValue(doc, "setup", "New", "1");
    EXPECT_EQ(FormatIniText(doc),
              "; a comment\r\nloose=1\r\n[setup]\r\nVekDir=\"/quoted dir/\"\r\n"
              "no equals sign\r\nNew=1\r\n[setup]\r\nVekDir=shadowed\r\n[Wide]\r\nk=v=w\r\n");

    ScratchDir dir;
    dir.write("a.ini", text);
    // Quotes go.
    EXPECT_EQ(GetPrivateProfileStringA("setup", "VekDir", "", dir.path + "a.ini"), "/quoted dir/");
    // Latin-1 capitals fold as well.
    dir.write("b.ini", "[\xC4nderung]\r\n\xDC=1\r\n");
    // 0xC4 and 0xE4, 0xDC and 0xFC differ only in the bit 0x20, as A and a do; the lookup folds
    // these Latin-1 capitals just as it folds ASCII.
    EXPECT_EQ(GetPrivateProfileStringA("\xE4nderung", "\xFC", "", dir.path + "b.ini"), "1");
}

TEST(Ini, WriteFailuresCarryTheReasonAndLeaveTheFile) {
    ScratchDir dir;
    // The file's folder must exist: the write fails with a reason and creates no folder.
    EXPECT_NE(WritePrivateProfileStringA("setup", "VekDir", "/x/", dir.path + "missing/VekVoxa.ini"), "");
    EXPECT_FALSE(std::filesystem::exists(dir.path + "missing"));
    dir.write("VekVoxa.ini", "[setup]\r\nVekDir=/old/\r\n");
    // A line break in the value would split the line and '=' in the key would move the split, so
    // both are refused before anything is written.
    EXPECT_NE(WritePrivateProfileStringA("setup", "VekDir", "/a/\nb", dir.path + "VekVoxa.ini"), "");
    EXPECT_NE(WritePrivateProfileStringA("setup", "Vek=Dir", "x", dir.path + "VekVoxa.ini"), "");
    EXPECT_EQ(dir.read("VekVoxa.ini"), "[setup]\r\nVekDir=/old/\r\n");
    // A file its user may not write (root writes every file: the case runs as nobody then, who owns the
    // folder and the file as the user would).
    const std::string ini = dir.path + "VekVoxa.ini";
    if (geteuid() == 0) {
        ASSERT_EQ(chown(dir.path.c_str(), kNobodyId, kNobodyId), 0);
        ASSERT_EQ(chown(ini.c_str(), kNobodyId, kNobodyId), 0);
    }
    // Mode 0 leaves no permission bits, so the existing file cannot be read, and
    // WritePrivateProfileStringA leaves such a file alone, returning strerror's text for EACCES.
    ASSERT_EQ(chmod(ini.c_str(), 0), 0);
    EXPECT_EQ(
        RunAsUnprivilegedUser([&] { return WritePrivateProfileStringA("setup", "VekDir", "/new/", ini); }),
        "Permission denied");
    // Gives the permission back so that the bytes can be checked.
    chmod(ini.c_str(), 0644);
    EXPECT_EQ(dir.read("VekVoxa.ini"), "[setup]\r\nVekDir=/old/\r\n");
}

// ---------------------------------------------------------------------------------------------------------------
// Wine registry

TEST(Registry, FindsStringValuesOfKeysWithoutRegardToCase) {
    // "\\\\" in the literal is one escaped backslash in the file. The hex line ends in '\', so the
    // indented InstallLocation line below it continues that value and is no value line of its own;
    // the later "installlocation" line is the one found.
    const std::string reg = "WINE REGISTRY Version 2\r\n"
                            ";; All keys relative to \\\\Machine\n"
                            "\n"
                            "#arch=win32\n"
                            "[Software\\\\Other] 1600000000\n"
                            "\"InstallLocation\"=\"wrong\"\n"
                            "[SOFTWARE\\\\Microsoft\\\\Vek!] 1600000000\n"
                            "#time=1d6a2b3c4d5e6f7\n"
                            "\"Binary\"=hex:01,02,\\\n"
                            "  \"InstallLocation\"=\"not a value\"\n"
                            "\"Num\"=dword:00000001\n"
                            "\"installlocation\"=\"C:\\\\Games\\\\Vek \\\"Gold\\\"\\\\\"\n"
                            "\"Expand\"=str(2):\"%ProgramFiles%\\\\x\"\n"
                            "@=\"default\"\n"
                            "\"Esc\"=\"a\\tb\\x00e9\\101\\n\"\n"
                            "\"Utf8\"=\"K\xC3\xB6ln\"\n"
                            "[Software\\\\Microsoft\\\\Vek!] 1600000001\n"
                            "\"Later\"=\"second section of one key is not read\"\n";
    const auto a = Query(reg, {{"Software\\Microsoft\\VEK!", "InstallLocation"},
                               {"software\\microsoft\\vek!", "Expand"},
                               {"Software\\Microsoft\\Vek!", ""},
                               {"Software\\Microsoft\\Vek!", "Num"},
                               {"Software\\Microsoft\\Vek!", "Esc"},
                               {"Software\\Microsoft\\Vek!", "Utf8"},
                               {"Software\\Microsoft\\Vek!", "Later"},
                               {"Software\\Microsoft", "InstallLocation"}});
    ASSERT_EQ(a.size(), 8u);
    EXPECT_TRUE(a[0].found);
    EXPECT_EQ(a[0].data, "C:\\Games\\Vek \"Gold\"\\");
    // A str(2) value is read as written; %ProgramFiles% is not expanded.
    EXPECT_EQ(a[1].data, "%ProgramFiles%\\x");
    // The value name "" matches the "@" line.
    EXPECT_EQ(a[2].data, "default");
    EXPECT_FALSE(a[3].found); // a number is no string
    // \t is a tab, \x00e9 the code point U+00E9 encoded as the bytes C3 A9, \101 octal 1*64+0*8+1
    // = 65, 'A', and \n a line feed.
    EXPECT_EQ(a[4].data, "a\tb\xC3\xA9"
                         "A\n");
    EXPECT_EQ(a[5].data, "K\xC3\xB6ln");
    // The second section of the same key is never read: the first one that matches counts.
    EXPECT_FALSE(a[6].found);
    // Key paths match whole; a parent of a listed key has no section of its own here.
    EXPECT_FALSE(a[7].found);
}

TEST(Registry, RejectsOtherFilesAndSurvivesBrokenLines) {
    const std::vector<RegQuery> q = {{"Software\\Vek", "InstallLocation"}};
    struct Case {
        const char* name;
        std::string text;
        bool valid;
        bool found;
    };
    // Only the header decides the result: any text after a correct first line is valid even when
    // no line of it can be used, and such a line then finds nothing.
    const Case cases[] = {
        {"empty", "", false, false},
        {"other header", "REGEDIT4\n[Software\\\\Vek]\n\"InstallLocation\"=\"x\"\n", false, false},
        {"version 1", "WINE REGISTRY Version 1\n[Software\\\\Vek]\n\"InstallLocation\"=\"x\"\n", false,
         false},
        {"header only", "WINE REGISTRY Version 2", true, false},
        {"unclosed key", "WINE REGISTRY Version 2\n[Software\\\\Vek\n\"InstallLocation\"=\"x\"\n", true,
         false},
        {"unclosed string", "WINE REGISTRY Version 2\n[Software\\\\Vek]\n\"InstallLocation\"=\"x\n", true,
         false},
        {"no line end", "WINE REGISTRY Version 2\n[Software\\\\Vek]\n\"InstallLocation\"=\"x\"", true, true},
        {"escape at end", "WINE REGISTRY Version 2\n[Software\\\\Vek]\n\"InstallLocation\"=\"x\\", true,
         false},
        {"value before key", "WINE REGISTRY Version 2\n\"InstallLocation\"=\"x\"\n", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<RegAnswer> a;
        EXPECT_EQ(
            QueryWineRegistry(reinterpret_cast<const std::uint8_t*>(c.text.data()), c.text.size(), q, a),
            c.valid);
        // Even when the text is refused, there is one answer per query.
        ASSERT_EQ(a.size(), 1u);
        EXPECT_EQ(a[0].found, c.found);
    }
    // Every cut of a valid file stays within its bytes.
    const std::string full =
        "WINE REGISTRY Version 2\n[Software\\\\Vek] 1\n\"InstallLocation\"=\"C:\\\\x\\x41\"\n";
    for (std::size_t n = 0; n <= full.size(); ++n) {
        // Each prefix is copied into a vector of exactly n bytes, so the reader is given nothing
        // past the cut.
        std::vector<std::uint8_t> cut(full.begin(), full.begin() + static_cast<std::ptrdiff_t>(n));
        std::vector<RegAnswer> a;
        QueryWineRegistry(cut.data(), cut.size(), q, a);
        if (n == full.size()) {
            // In the file the value is C:\\x\x41: "\\" gives '\', and \x41 is 65, 'A'.
            EXPECT_EQ(a[0].data, "C:\\xA");
        }
    }
}

// ---------------------------------------------------------------------------------------------------------------
// Drive types

TEST(Drives, ClassifiesTheMountThatHoldsAPath) {
    ScratchDir sys;
    // A fake sysfs: disk 8:16 removable with partition 8:17 inside it; disk 8:0 fixed.
    std::filesystem::create_directories(sys.path + "devices/sdb/sdb1");
    std::filesystem::create_directories(sys.path + "devices/sda/sda1");
    std::filesystem::create_directories(sys.path + "dev/block");
    std::filesystem::create_directories(sys.path + "class/block");
    sys.write("devices/sdb/removable", "1\n");
    sys.write("devices/sda/removable", "0\n");
    // dev/block names each device by major:minor. sdb1 has no removable file of its own, yet its
    // mount is expected Removable below, so the flag is found on the disk folder above the
    // partition.
    std::filesystem::create_directory_symlink(sys.path + "devices/sdb/sdb1", sys.path + "dev/block/8:17");
    std::filesystem::create_directory_symlink(sys.path + "devices/sda/sda1", sys.path + "dev/block/8:1");
    std::filesystem::create_directory_symlink(sys.path + "devices/sdb", sys.path + "dev/block/8:16");
    // A name-keyed entry for the lookup from /proc/mounts, whose source names the device but no
    // numbers.
    std::filesystem::create_directory_symlink(sys.path + "devices/sdb/sdb1", sys.path + "class/block/sdb1");

    // Fields: mount ID, parent ID, major:minor, root, mount point, options, optional fields up to
    // "-", then file system type and source; \040 is octal 32, a space.
    const std::string mountinfo =
        "21 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "22 21 0:5 / /proc rw - proc proc rw\n"
        "23 21 0:40 / /home/u/nas rw shared:5 master:2 - nfs4 server:/export rw,vers=4.2\n"
        "24 21 0:41 / /home/u/remote rw - fuse.sshfs u@host:/ rw\n"
        "25 21 11:0 / /media/u/GAME\\040CD ro - iso9660 /dev/sr0 ro\n"
        "26 21 8:17 / /media/u/STICK rw - vfat /dev/sdb1 rw\n"
        "27 21 0:30 / /tmp rw - tmpfs tmpfs rw\n"
        "28 21 0:31 / /media/u/STICK rw - tmpfs none rw\n" // mounted over the stick
        "29 21 8:16 / /media/u/whole rw - exfat /dev/sdb rw\n"
        "30 21 0:42 / /mnt/share rw - cifs //server/share rw\n"
        "31 21 0:43 / /mnt/other rw - smb9 //server/other rw\n"
        "32 21 0:44 / /srv/udf ro - udf /dev/sr1 ro\n"
        "broken line\n"
        "33 21 0:45 / /half\n";
    const auto mounts = ParseMountInfo(mountinfo);
    // 14 lines, less "broken line" and "/half", which lacks the "-" and the fields after it.
    ASSERT_EQ(mounts.size(), 12u);
    EXPECT_EQ(mounts[4].mountPoint, "/media/u/GAME CD");
    struct Case {
        const char* path;
        const char* mountPoint;
        DriveType type;
    };
    // /home/u/nasty must not match /home/u/nas; STICK's later tmpfs mount wins over the vfat one
    // at the same point; 8:1 lies below sda, whose removable flag is 0.
    const Case cases[] = {
        {"/", "/", DriveType::Fixed},
        {"/home/u/games/vek", "/", DriveType::Fixed},
        {"/home/u/nas", "/home/u/nas", DriveType::Remote},
        {"/home/u/nas/vek", "/home/u/nas", DriveType::Remote},
        {"/home/u/nasty", "/", DriveType::Fixed}, // a prefix that is no parent folder
        {"/home/u/remote/x", "/home/u/remote", DriveType::Remote},
        {"/media/u/GAME CD/VEK", "/media/u/GAME CD", DriveType::CdRom},
        {"/media/u/STICK/vek", "/media/u/STICK", DriveType::RamDisk},
        {"/media/u/whole", "/media/u/whole", DriveType::Removable},
        {"/tmp/x", "/tmp", DriveType::RamDisk},
        {"/mnt/share/vek", "/mnt/share", DriveType::Remote},
        {"/mnt/other", "/mnt/other", DriveType::Remote},
        {"/srv/udf", "/srv/udf", DriveType::CdRom},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const MountEntry* m = FindMountFor(mounts, c.path);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(m->mountPoint, c.mountPoint);
        EXPECT_EQ(GetMountDriveType(*m, sys.path), c.type);
    }
    // The partition of the removable disk, before the tmpfs went over it.
    EXPECT_EQ(GetMountDriveType(mounts[5], sys.path), DriveType::Removable);
    // Only absolute paths can lie below a mount point.
    EXPECT_EQ(FindMountFor(mounts, "relative/path"), nullptr);

    // /proc/mounts names no device numbers: the device is looked up by its name.
    const auto plain = ParseMounts("/dev/sdb1 /media/u/STICK vfat rw 0 0\n"
                                   "/dev/sda1 / ext4 rw 0 0\n"
                                   "server:/x /net nfs rw 0 0\n"
                                   "short\n");
    ASSERT_EQ(plain.size(), 3u);
    EXPECT_EQ(GetMountDriveType(*FindMountFor(plain, "/media/u/STICK/a"), sys.path), DriveType::Removable);
    // ext4 on a device not flagged removable falls to Fixed.
    EXPECT_EQ(GetMountDriveType(*FindMountFor(plain, "/etc"), sys.path), DriveType::Fixed);
    EXPECT_EQ(GetMountDriveType(*FindMountFor(plain, "/net/a"), sys.path), DriveType::Remote);
}

TEST(Drives, ThisMachineHasAMountForTheRoot) {
    // Reads this process's real mount table, where some mount point always covers "/".
    EXPECT_NE(GetDriveTypeOf("/"), DriveType::Unknown);
}
