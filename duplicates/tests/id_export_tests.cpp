// The ID export: the bytes the private-profile writes would leave, and how the file is written.
#include "duplicates/duplicates.h"
#include "testing/test_support.h"

#include <gtest/gtest.h>

namespace {

Catalogue
MakeCatalogue(const std::vector<std::pair<std::string, std::vector<std::pair<int, std::string>>>>& files) {
    Catalogue c;
    for (const auto& [file, models] : files) {
        xlimodels r;
        r.xliFile = file;
        for (const auto& [id, name] : models) {
            xlimodel m;
            m.xliFile = file;
            m.ID = id;
            m.DispName = name;
            r.Models.push_back(m);
        }
        r.NumModels = static_cast<std::int32_t>(r.Models.size());
        c.push_back(std::move(r));
    }
    for (xlimodels& r : c)
        r.NumXLI = static_cast<std::int32_t>(c.size());
    return c;
}

} // namespace

TEST(IdExport, Sections) {
    struct Row {
        const char* what;
        Catalogue catalogue;
        std::string bytes;
    } rows[] = {
        {"the worked example",
         MakeCatalogue({{"base_objects.xli", {{101, "Station_1"}, {102, "Signal_2"}}},
                        {"my_models.xli", {{250, "Loco_3"}}}}),
         "[base_objects.xli]\r\n101=Station_1\r\n102=Signal_2\r\n===================\r\n"
         "[my_models.xli]\r\n250=Loco_3\r\n===================\r\n"},
        {"a file without models", MakeCatalogue({{"empty.xli", {}}}),
         "[empty.xli]\r\n===================\r\n"},
        {"an ID twice in one file: first place, last name",
         MakeCatalogue({{"a.xli", {{300, "First"}, {5, "Five"}, {300, "Second"}}}}),
         "[a.xli]\r\n300=Second\r\n5=Five\r\n===================\r\n"},
        {"an ID in two files, a negative ID, an 8-bit name",
         MakeCatalogue({{"a.xli", {{300, "A"}, {-5, "K\xF6ln"}}}, {"b.xli", {{300, "B"}}}}),
         "[a.xli]\r\n300=A\r\n-5=K\xF6ln\r\n===================\r\n[b.xli]\r\n300=B\r\n==================="
         "\r\n"},
        {"names that differ in case keep their own sections",
         MakeCatalogue({{"Models.xli", {{1, "x"}}}, {"models.xli", {{2, "y"}}}}),
         "[Models.xli]\r\n1=x\r\n===================\r\n[models.xli]\r\n2=y\r\n===================\r\n"},
        {"no records", Catalogue{}, ""},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.what);
        EXPECT_EQ(FormatIDsFile(r.catalogue), r.bytes);
    }
}

TEST(IdExport, WritesAndReplacesTheFile) {
    ScratchDir dir;
    MessageRecorder recorder;
    // A long game directory (far beyond 100 characters) works.
    const std::string deep = dir.path + std::string(120, 'd') + "/";
    std::filesystem::create_directories(deep);
    const Catalogue c = MakeCatalogue({{"a.xli", {{1, "One"}}}});
    dir.write(std::string(120, 'd') + "/" + kIDFileName, "old content that is longer than the export");
    EXPECT_TRUE(WriteIDsToFile(c, deep + kIDFileName));
    EXPECT_TRUE(WriteIDsToFile(c, deep + kIDFileName)); // twice: the same file, not a doubled one
    EXPECT_EQ(dir.read(std::string(120, 'd') + "/vek_id.vox"), "[a.xli]\r\n1=One\r\n===================\r\n");
    EXPECT_TRUE(recorder.messages.empty());
}

TEST(IdExport, AFailedWriteIsReported) {
    ScratchDir dir;
    MessageRecorder recorder;
    const std::string path = dir.path + "missing/vek_id.vox";
    EXPECT_FALSE(WriteIDsToFile(MakeCatalogue({{"a.xli", {{1, "One"}}}}), path));
    ASSERT_EQ(recorder.messages.size(), 1u);
    EXPECT_EQ(recorder.messages[0].caption, "Problem writing file!");
    EXPECT_EQ(recorder.messages[0].text, path + "\nNo such file or directory");
    EXPECT_EQ(recorder.messages[0].icon, MsgIcon::Stop);
}
