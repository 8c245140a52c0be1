/*
 * Checks the list of ignored products as it moves between Ignore.txt and the model. A line holds
 * name, Pallix name, an in-use mark and a day part, and is closed by a semicolon. The tests write
 * the file or set the entries, then load, save and compare both the entries and the exact bytes. A
 * save over an existing file also keeps the old one as Ignore.bak.
 */
#include "ModelFixture.h"

namespace pallix {
namespace {

using testing_support::ForecastTest;
using IgnoreTest = ForecastTest;

TEST_F(IgnoreTest, LoadCountsOnlyTheRealEntries)
{
    Write(Prog() / "Ignore.txt", "A,A1,0,0;\nB,B1,0,1;\nC,C1,1,1;\n");
    Forecast().LoadDataFiles();
    ASSERT_EQ(Forecast().GetIgnoreCount(), 3);
    EXPECT_EQ(Forecast().GetIgnoreName(2), u"C");
    EXPECT_EQ(Forecast().GetIgnorePallixName(2), u"C1");
    EXPECT_EQ(Forecast().GetIgnoreInUse(1), 0);
    EXPECT_EQ(Forecast().GetIgnoreInUse(2), 1);
    EXPECT_EQ(Forecast().GetIgnoreDayPart(1), 1);
    // Index 3 is past the last entry and gives -1, which cannot be mistaken for a day part.
    EXPECT_EQ(Forecast().GetIgnoreDayPart(3), -1);
    // Load and save again and again: the list does not grow.
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Forecast().SaveIgnoreFile());
        // The entries are cleared before each load, so what is counted afterwards came from the
        // file just saved.
        Forecast().ClearIgnoreEntries();
        Forecast().LoadIgnoreFile();
    }
    EXPECT_EQ(Forecast().GetIgnoreCount(), 3);
    // C was loaded with its in-use mark at 1 but is saved with 0: the mark is not carried over in
    // the file.
    EXPECT_EQ(Read(Prog() / "Ignore.txt"), "A,A1,0,0;\nB,B1,0,1;\nC,C1,0,1;\n");
}

TEST_F(IgnoreTest, FieldsEndAtCommaSemicolonOrLineEnd)
{
    struct Case { std::string file; int count; int dayPart; const char16_t* name; };
    // The first file is a single zero byte, built by length because a plain literal would end
    // before it, and it holds no entry. A line with three fields gives day part 0, one with two
    // gives -1, and the last line needs neither semicolon nor line break.
    const Case cases[] = {{std::string(1, '\0'), 0, -1, u""}, {"D,D1,0;\n", 1, 0, u"D"},
                          {"E,E1,0,1", 1, 1, u"E"}, {"F,F1\r\n", 1, -1, u"F"}};
    for (const Case& c : cases) {
        Write(Prog() / "Ignore.txt", c.file);
        Forecast().EraseIgnoreList();
        Forecast().LoadIgnoreFile();
        EXPECT_EQ(Forecast().GetIgnoreCount(), c.count) << c.file;
        EXPECT_EQ(Forecast().GetIgnoreDayPart(0), c.dayPart) << c.file;
        EXPECT_EQ(Forecast().GetIgnoreName(0), c.name) << c.file;
    }
}

TEST_F(IgnoreTest, AtMost999EntriesAreRead)
{
    std::string file;
    // Entries P0 to P998 fill the limit of 999. The 201 that follow are left out and do not
    // overwrite earlier ones.
    for (int i = 0; i < 1200; ++i)
        file += "P" + std::to_string(i) + ",Q,0,0;\n";
    Write(Prog() / "Ignore.txt", file);
    Forecast().LoadIgnoreFile();
    EXPECT_EQ(Forecast().GetIgnoreCount(), 999);
    EXPECT_EQ(Forecast().GetIgnoreName(998), u"P998");
    EXPECT_EQ(Forecast().GetIgnoreName(999), u"");
}

TEST_F(IgnoreTest, SavingWithoutAFileWritesTheRealEntriesOnly)
{
    Forecast().ClearIgnoreEntries();
    Forecast().SetIgnoreName(0, u"ONION RINGS");
    Forecast().SetIgnorePallixName(0, u"ONIONR");
    Forecast().SetIgnoreDayPart(0, 1);
    Forecast().SetIgnoreCount(1);
    ASSERT_TRUE(Forecast().SaveIgnoreFile());
    EXPECT_EQ(Read(Prog() / "Ignore.txt"), "ONION RINGS,ONIONR,0,1;\n");
    // There was no earlier file, so there is nothing to back up.
    EXPECT_FALSE(FileExists(Prog() / "Ignore.bak"));
}

TEST_F(IgnoreTest, EraseThenSaveLeavesAnEmptyFileAndTheOldListAsBackup)
{
    Write(Prog() / "Ignore.txt", "A,A1,0,0;\n");
    Forecast().LoadIgnoreFile();
    // Erasing works on the model; the file still holds the entry until the save, which is how the
    // old list gets into the backup.
    Forecast().EraseIgnoreList();
    ASSERT_TRUE(Forecast().SaveIgnoreFile());
    EXPECT_EQ(Read(Prog() / "Ignore.txt"), "");
    EXPECT_EQ(Read(Prog() / "Ignore.bak"), "A,A1,0,0;\n");
    EXPECT_FALSE(Forecast().HasIgnoreEntries());
}

}  // namespace
}  // namespace pallix
