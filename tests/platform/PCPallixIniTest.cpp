// The shared keys of PCPallix.ini, for the forms the file is found in.
#include "platform/PCPallixIni.h"

#include "platform/FileSystem.h"
#include "tests/platform/ChildProcessTestUtil.h"

#include <gtest/gtest.h>

#include <fstream>
#include <optional>

namespace pallix {
namespace {

namespace fs = std::filesystem;

class PCPallixIniTest : public ::testing::Test {
protected:
    // Replaces the whole file, so cases do not mix. The temporary stream closes at the end of its
    // statement, and the bytes are on disk before IniFile opens the path. Binary mode keeps the
    // line ends exactly as given.
    IniFile With(const std::string& bytes) {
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
    // A missing file, section or key gives the default, but a key with nothing after the equals
    // sign gives an empty folder. The last case shows that names match in any letter case, that
    // blanks and the quotes around a value are dropped, and that the byte e8 comes through
    // unchanged. A trailing backslash is kept as stored.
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
        // Without this, the case with no file could find the one written by another case.
        fs::remove(Path());
        const IniFile ini = c.bytes ? With(c.bytes) : IniFile(Path());
        EXPECT_EQ(ReadPosFileDirectory(ini), c.pos);
        EXPECT_EQ(ReadXwcFileDirectory(ini), c.xwc);
    }
}

TEST_F(PCPallixIniTest, PosFolderOfAUtf16FileReadsAs8BitAndIsWrittenInPlace) {
    // "[POS File Directory]\r\nPath=C:\\Café\r\n[X]\r\nY=1\r\n" in UTF-16LE with its mark.
    const std::u16string text = u"[POS File Directory]\r\nPath=C:\\Caf\u00e9\r\n[X]\r\nY=1\r\n";
    // Built up byte by byte, because UTF-16 text is full of zero bytes, at which a plain literal
    // would be cut off when turned into a string.
    std::string bytes = "\xff\xfe";
    for (char16_t ch : text) {
        // Low byte first: U+00E9 becomes e9 00, and the read below gives it back as the single
        // byte e9.
        bytes += static_cast<char>(ch & 0xff);
        bytes += static_cast<char>(ch >> 8);
    }
    IniFile ini = With(bytes);
    EXPECT_EQ(ReadPosFileDirectory(ini), "C:\\Caf\xe9");
    ASSERT_TRUE(WritePosFileDirectory(ini, "D:\\out\\"));
    EXPECT_EQ(ReadPosFileDirectory(ini), "D:\\out\\");
    // The write must leave the other sections of the file readable.
    EXPECT_EQ(ini.ReadString("X", "Y"), "1");
    std::string after;
    ReadFileBytes(Path(), after);
    // The mark is still there, so the write did not turn the file into an 8-bit one.
    EXPECT_EQ(after.substr(0, 2), "\xff\xfe");
}

TEST_F(PCPallixIniTest, LastFileAndControllerCountWithEachCallersDefault) {
    struct Case {
        const char* bytes;
        const char* lastFile;   // with the main program's default
        int portsMain, portsTransferPage;
    };
    // The two readings of the port count differ only in the default passed, 1 or 0. An empty
    // Setting falls back to it, whereas an empty FileName stays empty. "two" is present but not a
    // number and reads as 0 for both callers, not as the default.
    const Case cases[] = {
        {"", "C:\\out\\None", 1, 0},
        {"[LastFileLoaded]\r\nFileName=\r\n[Multi Serial Ports]\r\nSetting=\r\n", "", 1, 0},
        {"[LastFileLoaded]\r\nFileName=C:\\out\\KitchenPallix0101.csv\r\n[Multi Serial Ports]\r\nSetting=3\r\n",
         "C:\\out\\KitchenPallix0101.csv", 3, 3},
        {"[Multi Serial Ports]\r\nSetting=two\r\n", "C:\\out\\None", 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const IniFile ini = With(c.bytes);
        EXPECT_EQ(ReadLastFileLoaded(ini), c.lastFile);
        EXPECT_EQ(ReadMultiSerialPorts(ini, 1), c.portsMain);
        EXPECT_EQ(ReadMultiSerialPorts(ini, 0), c.portsTransferPage);
    }
    // A caller's own default takes the place of C:\out\None when the file does not exist.
    EXPECT_EQ(ReadLastFileLoaded(IniFile(temp_ / "none.ini"), "No File Loaded"), "No File Loaded");
    IniFile ini = With("[Multi Serial Ports]\r\nSetting=1\r\n");
    ASSERT_TRUE(WriteMultiSerialPorts(ini, 2));
    EXPECT_EQ(ReadMultiSerialPorts(ini, 1), 2);
}

TEST_F(PCPallixIniTest, ComPortTextIsFourWhenMissingAndNothingWhenEmpty) {
    struct Case {
        const char* bytes;
        std::optional<int> expected;
    };
    // Three outcomes to keep apart: 4 when the key is missing, nothing when it is empty, and 0
    // when it holds text such as COM3. A section name must match as a whole, so [Communication
    // Port0] does not serve for "Communication Port" and the result is 4.
    const Case cases[] = {
        {"", 4},
        {"[Communication Port]\r\nPort=\r\n", std::nullopt},
        {"[communication port]\r\nport = 7\r\n", 7},
        {"[Communication Port]\r\nPort=COM3\r\n", 0},
        {"[Communication Port0]\r\nPort=2\r\n", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(ReadComPortText(With(c.bytes), "Communication Port"), c.expected);
    }
}

// Every program reads a port that is not empty as the same number: the main
// program's integer reading of the key.
TEST_F(PCPallixIniTest, ComPortTextReadsAsTheIntegerOfTheKey) {
    // Signs, blanks, both kinds of quotes, digits before and after other text, and numbers too
    // large for 32 bits, such as 4294967297, which is 2^32 + 1. No results are written down here;
    // the two readings only have to agree.
    const char* const values[] = {"7",  "+12", "-3",  " 5 ", "\"6\"", "'8'", "9x",         "x9",
                                  "0", "-",   "12 3", "4294967297", "-4294967297", "99999999999999999999"};
    for (const char* value : values) {
        SCOPED_TRACE(value);
        const IniFile ini = With(std::string("[Communication Port1]\r\nPort=") + value + "\r\n");
        const std::optional<int> port = ReadComPortText(ini, pcpallix_ini::kComPortC);
        // Stops before the dereference below, which is undefined for an empty optional.
        ASSERT_TRUE(port.has_value());
        EXPECT_EQ(*port, ini.ReadInt(pcpallix_ini::kComPortC, pcpallix_ini::kPort, 4));
    }
}

TEST_F(PCPallixIniTest, LanguageModeAndTemperatureUnit) {
    struct Case {
        const char* bytes;
        int language;
        bool pallixMode, celsius;
    };
    // The language is kept as a number, while the other two become flags. Text such as "yes"
    // leaves Pallix mode off, and a temperature setting of -1 counts as Celsius just as 1 does.
    const Case cases[] = {
        {"", 0, false, false},
        {"[Language]\r\nSetting=\r\n[Pallix Mode]\r\nSetting=\r\n[Temperature]\r\nSetting=\r\n", 0, false, false},
        {"[Language]\r\nSetting=5\r\n[Pallix Mode]\r\nSetting=1\r\n[Temperature]\r\nSetting=1\r\n", 5, true, true},
        {"[language]\r\nsetting= 3 \r\n[Pallix Mode]\r\nSetting=yes\r\n[Temperature]\r\nSetting=-1\r\n", 3, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        const IniFile ini = With(c.bytes);
        EXPECT_EQ(ReadLanguageSetting(ini), c.language);
        EXPECT_EQ(ReadPallixMode(ini), c.pallixMode);
        EXPECT_EQ(ReadCelsius(ini), c.celsius);
    }
    // Starts from 0 so that the first write has to change the stored value; the second then proves
    // the way back.
    IniFile ini = With("[Temperature]\r\nSetting=0\r\n");
    ASSERT_TRUE(WriteCelsius(ini, true));
    EXPECT_TRUE(ReadCelsius(ini));
    ASSERT_TRUE(WriteCelsius(ini, false));
    EXPECT_FALSE(ReadCelsius(ini));
}

}  // namespace
}  // namespace pallix
