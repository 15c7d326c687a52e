// platform/sys: settings and system tables, without Qt: private-profile (INI) files, the registry of a Wine
// prefix, and the kind of drive a folder lies on.
//
// Each reader parses bytes held in memory; a thin wrapper reads the file. Paths handed to the file wrappers
// are 8-bit ANSI strings as in sys.h, unless a comment says "native" (UTF-8 as the system spells it).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// ---------------------------------------------------------------------------------------------------------------
// ini.cpp: private-profile (INI) files
//
// Sections and keys are found without regard to case (ASCII and the Latin-1 letters of Windows-1252). A file
// is read with LF or CR LF line ends; white space around names and values is ignored, and one pair of
// matching quotes around a value is removed when it is read. It is written as "[section]" and "key=value"
// lines, each ending with CR LF, without blank lines. Lines that are neither (comments, text without '=') are
// kept as they are.

struct IniLine {
    std::string key;   // the key as written; for a kept line (`raw`) the whole line
    std::string value; // 8-bit ANSI, as written
    bool raw = false;  // a comment or other line kept unchanged
};

struct IniSection {
    std::string name;           // as written, without the brackets
    std::vector<IniLine> lines; // in file order; new keys are appended
};

struct IniDocument {
    std::vector<IniLine> leading;     // lines before the first "[section]" line, kept as they are
    std::vector<IniSection> sections; // in file order; new sections are appended
};

IniDocument ParseIniText(std::string_view text);
std::string FormatIniText(const IniDocument& doc);

// The value of `key` in `section` (the first match of each), or null.
const std::string* GetIniValue(const IniDocument& doc, std::string_view section, std::string_view key);
// Sets `key` in `section`: replaces the value of the first match, else appends the key to the section, else
// appends the section with the key.
void SetIniValue(IniDocument& doc, std::string_view section, std::string_view key, std::string_view value);

// The file wrappers. A missing file reads as an empty document.
struct IniLoadResult {
    IniDocument doc;
    bool exists = false;
    std::string error; // the system's reason when the file exists but cannot be read; "" otherwise
};
IniLoadResult LoadIniFile(std::string_view ansiPath);
// Writes the document through WriteFileAtomic. Returns "" on success, else the system's reason. Refuses names
// and values that would break the file's lines (a line break or NUL in any, '=' in a key, ']' in a section).
std::string WriteIniFile(std::string_view ansiPath, const IniDocument& doc);

// The value of `key` in `section` of the file, or `defaultValue` when the file, the section or the key is
// missing.
std::string GetPrivateProfileStringA(std::string_view section, std::string_view key,
                                     std::string_view defaultValue, std::string_view ansiPath);
// Reads the file (if it exists), sets the key and writes the file whole. Returns "" on success, else the
// system's reason; a file that exists but cannot be read is left alone. The file's folder must exist.
std::string WritePrivateProfileStringA(std::string_view section, std::string_view key, std::string_view value,
                                       std::string_view ansiPath);

// ---------------------------------------------------------------------------------------------------------------
// registry.cpp: the registry of a Wine prefix (system.reg, user.reg), read only
//
// The file's first line must be "WINE REGISTRY Version 2"; otherwise nothing in it is found. Keys stand in
// sections "[Software\\Vendor\\Key] <time>", values in lines "name"=... below them; key and value names are
// found without regard to case. Only string values ("..." and str(2):"...") are read; a value of another type
// counts as absent.

// One string value asked of a registry file: the key path below the hive's root with '\' between its parts
// (e.g. "Software\Microsoft\Windows"), and the value name ("" for the key's default value).
struct RegQuery {
    std::string key;
    std::string value;
};

struct RegAnswer {
    bool found = false;
    std::string data; // UTF-8
};

// Answers every query (answers[i] for queries[i]; the first key section that matches counts). Returns false,
// with every answer absent, when the text is no Wine registry file.
bool QueryWineRegistry(const std::uint8_t* data, std::size_t size, const std::vector<RegQuery>& queries,
                       std::vector<RegAnswer>& answers);
// The same for a file (native path); false when it cannot be read.
bool QueryWineRegistryFile(const std::string& nativePath, const std::vector<RegQuery>& queries,
                           std::vector<RegAnswer>& answers);

// ---------------------------------------------------------------------------------------------------------------
// drives.cpp: the kind of drive a folder lies on, from the mount table

enum class DriveType { Unknown, Removable, Fixed, Remote, CdRom, RamDisk };

struct MountEntry {
    std::string mountPoint; // native, escapes decoded
    std::string fsType;     // e.g. "ext4", "nfs4", "fuse.sshfs"
    std::string source;     // e.g. "/dev/sda1", "server:/export"
    unsigned major = 0, minor = 0;
    bool hasDevice = false; // major and minor are known (mountinfo)
};

// /proc/self/mountinfo and /proc/mounts, parsed from memory; malformed lines are skipped.
std::vector<MountEntry> ParseMountInfo(std::string_view text);
std::vector<MountEntry> ParseMounts(std::string_view text);
// The mount that holds `nativePath` (absolute): the longest mount point that is the path or one of its parent
// folders; the later of equal ones (mounted over the earlier). Null when none does.
const MountEntry* FindMountFor(const std::vector<MountEntry>& mounts, std::string_view nativePath);
// Network file systems are Remote, iso9660 and udf CdRom, tmpfs and ramfs RamDisk, block devices whose
// "removable" flag is set in sysfs (below `sysRoot`, normally "/sys") Removable, everything else Fixed.
DriveType GetMountDriveType(const MountEntry& mount, const std::string& sysRoot);
// The drive type of a folder from this process's mount table; Unknown when there is no table or no mount.
DriveType GetDriveTypeOf(const std::string& nativePath);
