// Reading the stored warmer profiles and the temperature arithmetic.

#include "PlanningTestSupport.h"

#include "planning/ProductProfiles.h"

namespace pallix {
namespace {

using testing_support::PlanningTest;

// A value's place in this header is its index in Fields, counted from 0: Hold is 3, Temp is 5, P1%
// is 9 and Lower is 15. The tests below address fields by these numbers, so a column moved here
// must move there too.
constexpr const char* kHeader = "Type,Name,Note,Hold,Cook,Temp,Lid,Turbo,P1T,P1%,P2T,P2%,x,P3%,Idle,Lower\r\n";
// Has no line break of its own. A last line without one is skipped by the reader, so a test must
// append the break or the profile never appears.
constexpr const char* kNuggets = "P,Nuggets,x,20,5,170,0,1,3,40,4,30,y,20,10,160";

class ProductProfilesTest : public PlanningTest {
protected:
    // Puts the header in front of the body, so the body holds profile lines only. Each call
    // replaces the file, which lets one test read the same body several times with different
    // letters.
    ProductProfileList Read(const std::string& body, std::string_view letter) {
        WriteAll(Path(), kHeader + body);
        return ReadProductProfiles(Path(), letter);
    }
    std::filesystem::path Path() const { return dir_ / "Product_Profiles.csv"; }
    static std::vector<std::string> Names(const ProductProfileList& list) {
        std::vector<std::string> names;
        for (const auto& p : list.profiles) names.push_back(p.Name());
        return names;
    }
};

TEST_F(ProductProfilesTest, HeaderOnlyGivesAnEmptyList) {
    const auto list = Read("", "D");
    // A file without profiles still counts as read; only the status tells it from a missing one,
    // since the list is empty either way.
    EXPECT_EQ(list.status, ProductProfileList::Status::Read);
    EXPECT_TRUE(list.profiles.empty());
}

TEST_F(ProductProfilesTest, DualTempLineGivesEveryField) {
    const auto list = Read(std::string(kNuggets) + "\r\n", "P");
    ASSERT_EQ(list.profiles.size(), 1u);
    const auto& f = list.profiles[0].Fields;
    EXPECT_EQ(list.profiles[0].Name(), "Nuggets");
    EXPECT_EQ(f[3], "20");   // hold
    EXPECT_EQ(f[4], "5");    // cook
    EXPECT_EQ(f[5], "170");  // upper
    EXPECT_EQ(f[15], "160"); // lower
    EXPECT_EQ(f[6], "0");    // lid
    EXPECT_EQ(f[7], "1");    // turbo
    EXPECT_EQ(f[8], "3");
    EXPECT_EQ(f[9], "40");
    EXPECT_EQ(f[10], "4");
    EXPECT_EQ(f[11], "30");
    EXPECT_EQ(f[13], "20");
    EXPECT_EQ(f[14], "10");
}

TEST_F(ProductProfilesTest, LettersSelectTheType) {
    std::string nuggetsD = kNuggets;
    nuggetsD[0] = 'D';
    std::string nuggetsLower = kNuggets;
    nuggetsLower[0] = 'd';
    // The four lines differ in their letter: D, M, lower-case d and P. The match is case
    // sensitive, so reading "D" gives one Nuggets and not two. The Fries line ends after its
    // temperature, which is enough for a profile to be read.
    const std::string body = nuggetsD + "\n" + "M,Fries,x,7,3,180\n" + nuggetsLower + "\n" + kNuggets + "\n";
    const auto duke = Read(body, "D");
    ASSERT_EQ(Names(duke), std::vector<std::string>{"Nuggets"});
    EXPECT_EQ(duke.profiles[0].Fields[15], "0");  // not read on a D line
    EXPECT_EQ(Names(Read(body, "M")), std::vector<std::string>{"Fries"});
    EXPECT_EQ(Names(Read(body, "P")), std::vector<std::string>{"Nuggets"});
    EXPECT_TRUE(Read(body, "").profiles.empty());  // "Duke/PC PHU" has no profiles
}

// A spreadsheet saves an empty cell as two commas in a row: the field stays
// empty in its place, and the fields after it keep theirs.
TEST_F(ProductProfilesTest, EmptyFieldStaysInItsPlace) {
    // The first line stops at field 14, while the second ends in a comma and so has an empty field
    // 15. Both must give "0" there, because a D line leaves the lower temperature at its default.
    const auto list = Read("D,Patty,,20,5,170,0,1,3,40,4,30,y,20,10\nD,Gap,x,20,5,170,0,,3,,4,30,y,20,10,\n", "D");
    ASSERT_EQ(list.profiles.size(), 2u);
    using Fields = std::array<std::string, 16>;
    EXPECT_EQ(list.profiles[0].Fields,
              (Fields{"D", "Patty", "", "20", "5", "170", "0", "1", "3", "40", "4", "30", "y", "20", "10", "0"}));
    EXPECT_EQ(list.profiles[1].Fields,
              (Fields{"D", "Gap", "x", "20", "5", "170", "0", "", "3", "", "4", "30", "y", "20", "10", "0"}));
    EXPECT_FALSE(list.profiles[1].Corrected) << "an empty field is no fault";
}

// Loaded values get the limits typed values get; a value outside them is
// taken as the nearest limit and the profile is marked corrected.
TEST_F(ProductProfilesTest, LoadedValuesTakeTheLimitsOfTypedValues) {
    // The limits depend on the type: a low temperature rises to 140 on an M line but to 150 on a P
    // line. The phases share the hold time, so in the Split line a hold of 10 less a first phase
    // of 8 cuts the second from 7 to 2. In the Long line the first phase takes all 660 minutes and
    // leaves 0. A lid that is no number becomes 0 and marks the profile, but " 20" and "+1" are
    // merely rewritten as "20" and "1", without a mark.
    const struct {
        const char* line;
        std::vector<std::pair<int, const char*>> fields;  // field, value after loading
        bool corrected;
    } cases[] = {
        {"D,Fine,x,20,5,170,1,2,3,40,4,30,y,20,10", {{3, "20"}, {5, "170"}, {6, "1"}, {7, "2"}, {9, "40"}}, false},
        {"D,Hot,x,20,700,250,5,3,3,45,4,30,y,20,41",
         {{3, "20"}, {4, "660"}, {5, "230"}, {6, "2"}, {7, "2"}, {9, "40"}, {14, "40"}}, true},
        {"D,Long,x,700,5,170,0,0,690,20,4,20,y,20,10", {{3, "660"}, {8, "660"}, {10, "0"}}, true},
        {"D,Split,x,10,5,170,0,0,8,20,7,20,y,20,10", {{8, "8"}, {10, "2"}}, true},
        {"P,Cold,x,10,5,120,0,1,3,20,4,20,y,20,10,300", {{5, "150"}, {15, "275"}}, true},
        {"M,Neg,x,-5,5,180", {{3, "0"}, {5, "180"}}, true},
        {"M,Cool,x,5,5,139", {{5, "140"}}, true},
        {"D,Word,x,20,5,170,abc,1,3,40,4,30,y,20,10", {{6, "0"}}, true},
        {"D,Blank,x, 20,5,170,0,+1,3,40,4,30,y,20,10", {{3, "20"}, {7, "1"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The line's own first character is the letter asked for, so each case is read as its own
        // type.
        const std::string letter(1, c.line[0]);
        const auto list = Read(std::string(c.line) + "\r\n", letter);
        ASSERT_EQ(list.profiles.size(), 1u);
        for (const auto& [field, value] : c.fields)
            EXPECT_EQ(list.profiles[0].Fields[static_cast<std::size_t>(field)], value) << "field " << field;
        EXPECT_EQ(list.profiles[0].Corrected, c.corrected);
    }
}

TEST_F(ProductProfilesTest, SkippedLines) {
    // The text before the padding is 18 characters long, so 110 digits bring the line to exactly
    // 128, not counting its line break. The edge line below gets 109 and stays at 127, which pins
    // the limit from both sides.
    const std::string longLine = "D,Long,x,20,5,170," + std::string(128 - 18, '1');
    ASSERT_EQ(longLine.size(), 128u);
    const std::string edge = "D,Edge,x,20,5,170," + std::string(127 - 18, '1');
    const std::string body = "\n" + longLine + "\r\n" + edge + "\r\n" + "D,Words,x,twenty,5,170\n" +
                             "D,Warm,x,20,5,\n" + "D,Last,x,20,5,170";
    // The empty line, the 128-character line, the hold time that is not a
    // number, the missing temperature and the last line without a line break
    // are skipped; the 127-character line is read.
    EXPECT_EQ(Names(Read(body, "D")), std::vector<std::string>{"Edge"});
}

TEST_F(ProductProfilesTest, AtMostOneHundredProfilesOfTheType) {
    std::string body;
    // Each M line is followed by a D line to show that the limit counts matching profiles and not
    // lines. If it counted lines, the first 100 would end with M49 instead of M99. The 101st
    // match, M100, is dropped.
    for (int i = 0; i < 101; ++i) body += "M,M" + std::to_string(i) + ",x,1,2,180\nD,D,x,1,2,180\n";
    const auto list = Read(body, "M");
    ASSERT_EQ(list.profiles.size(), 100u);
    EXPECT_EQ(list.profiles.back().Name(), "M99");
}

TEST_F(ProductProfilesTest, MissingAndUnreadableFiles) {
    EXPECT_EQ(ReadProductProfiles(dir_ / "none.csv", "D").status, ProductProfileList::Status::Missing);
    // A directory under the file's name exists but cannot be read as a file, which gives the
    // Unreadable status without depending on access rights.
    std::filesystem::create_directory(Path());
    EXPECT_EQ(ReadProductProfiles(Path(), "D").status, ProductProfileList::Status::Unreadable);
}

TEST(TemperatureArithmetic, RoundingAndConversion) {
    // An exact half goes down, so 65.5 gives 65, while 65.51 already gives 66. Below zero both
    // -17.2 and -17.8 give -18, so plain rounding to the nearest degree would fail here.
    struct Case {
        double in;
        int out;
    } cases[] = {{65.5, 65}, {65.51, 66}, {65.0, 65}, {-17.2, -18}, {-17.8, -18}, {0.4, 0}};
    for (const auto& c : cases) EXPECT_EQ(RoundTemperature(c.in), c.out) << c.in;
    // 150 F is about 65.56 C and shows as 66, yet 65 C converts back to 149 F. A limit of 150 F
    // therefore does not survive a trip through a Celsius value of 65.
    EXPECT_EQ(RoundTemperature(FahrenheitToCelsius(150)), 66);
    EXPECT_EQ(RoundTemperature(FahrenheitToCelsius(140)), 60);
    EXPECT_DOUBLE_EQ(CelsiusToFahrenheit(65), 149);
    // A leading blank and a sign are accepted, but the rest must be digits to the very end: one
    // trailing blank or a decimal point gives no value at all, not the part read so far.
    EXPECT_EQ(WholeNumber(" -12"), -12);
    EXPECT_FALSE(WholeNumber(""));
    EXPECT_FALSE(WholeNumber("12 "));
    EXPECT_FALSE(WholeNumber("1.5"));
}

}  // namespace
}  // namespace pallix
