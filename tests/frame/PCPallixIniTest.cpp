// The shared folder keys of PCPallix.ini, for the forms the file is found in.
#include "frame/PCPallixIni.h"

#include "platform/FileSystem.h"
#include "tests/platform/ChildProcessTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>

namespace pallix {
namespace {

namespace fs = std::filesystem;

class PCPallixIniTest : public ::testing::Test {
protected:
    IniFile With(const std::string& bytes) {
        // Binary mode keeps the CR LF pairs and UTF-16 bytes as given. The temporary stream closes
        // at the end of this statement, so the file is complete before IniFile is created.
        std::ofstream(Path(), std::ios::binary) << bytes;
        return IniFile(Path());
    }
    fs::path Path() const { return temp_ / "PCPallix.ini"; }
    testutil::TempFolder temp_{"pcpini"};
};

TEST_F(PCPallixIniTest, FoldersAsStoredOrTheirDefaults) {
    struct Case {
        const char* bytes;  // nullptr: no file
        const char* pos;
        const char* xwc;
    };
    // A missing section gives the default folder, but a present and empty Path gives an empty
    // string. The last row shows that case is ignored in section and key names, and that
    // surrounding blanks and quotes are stripped from the value.
    const Case cases[] = {
        {nullptr, "C:\\out", "C:\\POSDataForXWC"},
        {"[Language]\r\nSetting=0\r\n", "C:\\out", "C:\\POSDataForXWC"},
        {"[POS File Directory]\r\nPath=D:\\data\\out\\\r\n[XWC File Directory]\r\nPath=E:\\xwc\\\r\n",
         "D:\\data\\out\\", "E:\\xwc\\"},
        {"[POS File Directory]\r\nPath=\r\n[XWC File Directory]\r\nPath=\r\n", "", ""},
        {"[pos file directory]\r\npath =  \"F:\\Sortie Cr\xe8me\"  \r\n", "F:\\Sortie Cr\xe8me", "C:\\POSDataForXWC"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes ? c.bytes : "(no file)");
        // Without this, the row for a missing file could find one left by an earlier row.
        fs::remove(Path());
        const IniFile ini = c.bytes ? With(c.bytes) : IniFile(Path());
        EXPECT_EQ(ReadPosFileDirectory(ini), c.pos);
        EXPECT_EQ(ReadXwcFileDirectory(ini), c.xwc);
    }
}

TEST_F(PCPallixIniTest, PosFolderOfAUtf16FileReadsAs8BitAndIsWrittenInPlace) {
    // "[POS File Directory]\r\nPath=C:\\Café\r\n[X]\r\nY=1\r\n" in UTF-16LE with its mark.
    const std::u16string text = u"[POS File Directory]\r\nPath=C:\\Caf\u00e9\r\n[X]\r\nY=1\r\n";
    std::string bytes = "\xff\xfe";
    // Low byte first: U+00E9 becomes E9 00.
    for (char16_t ch : text) {
        bytes += static_cast<char>(ch & 0xff);
        bytes += static_cast<char>(ch >> 8);
    }
    IniFile ini = With(bytes);
    EXPECT_EQ(ReadPosFileDirectory(ini), "C:\\Caf\xe9");
    ASSERT_TRUE(WritePosFileDirectory(ini, "D:\\out\\"));
    EXPECT_EQ(ReadPosFileDirectory(ini), "D:\\out\\");
    EXPECT_EQ(ini.ReadString("X", "Y"), "1");
    std::string after;
    ReadFileBytes(Path(), after);
    // The mark at the start must survive the write, or the file would no longer be recognisable as
    // UTF-16.
    EXPECT_EQ(after.substr(0, 2), "\xff\xfe");
}

}  // namespace
}  // namespace pallix
