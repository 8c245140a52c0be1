// The installation password as an installer meets it: the defaults file laid
// out by the installation holds the hash of the default "quorb", and a hash
// made outside the programs (PBKDF2-HMAC-SHA256 of the UTF-8 password, as
// Python's hashlib.pbkdf2_hmac makes it, which the README tells installers to
// use) is taken as it stands.
#include "ui/InstallationPassword.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace pallix {
namespace {

TEST(InstallationPassword, TheInstalledDefaultsFileHoldsTheDefaultPassword) {
    const std::filesystem::path defaults =
        std::filesystem::path(PALLIX_SOURCE_DIR) / "dist" / "POSInterface" / "PCPallixDefaults.ini";
    EXPECT_TRUE(CheckInstallationPassword(u"quorb", defaults));
    for (const std::u16string wrong : {u"Quorb", u"quorb ", u"", u"quor"})
        EXPECT_FALSE(CheckInstallationPassword(wrong, defaults)) << std::string(wrong.begin(), wrong.end());
}

TEST(InstallationPassword, AHashMadeOutsideTheProgramsIsAccepted) {
    // hashlib.pbkdf2_hmac("sha256", password.encode(), salt, 20000) with the
    // salt 00112233445566778899aabbccddeeff.
    const struct {
        std::u16string password;
        const char* stored;
    } cases[] = {
        {u"quorb2",
         "pbkdf2-sha256:20000:00112233445566778899aabbccddeeff:"
         "8a64d47179e051a6416e46da72fa50f63054bafbd46608a1ebff4fd14277f955"},
        {u"K\u00fcche-\u00df",
         "pbkdf2-sha256:20000:00112233445566778899aabbccddeeff:"
         "d917c35092230cd0a24b78d4801e0154cf1b33a9f33985e1039088369d50a30e"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(MatchesPasswordHash(c.password, c.stored)) << c.stored;
        EXPECT_FALSE(MatchesPasswordHash(c.password + u"x", c.stored)) << c.stored;
    }
}

}  // namespace
}  // namespace pallix
