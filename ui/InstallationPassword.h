#pragma once
// The installation password is a setting of the installation, kept as a
// salted hash in the installation's defaults file next to the program
// (PCPallixDefaults.ini, [Installation] Password):
//   pbkdf2-sha256:<iterations>:<salt, hex>:<derived key, hex>
// The program holds no password; without the setting nothing unlocks.

#include <filesystem>
#include <string>
#include <string_view>

namespace pallix {

inline constexpr std::string_view kPasswordSection = "Installation";
inline constexpr std::string_view kPasswordKey = "Password";

// The stored form of `password` with the given salt bytes.
std::string HashInstallationPassword(std::u16string_view password, std::string_view salt, int iterations = 20000);
// true when `typed` matches the stored hash exactly (case counts).
bool MatchesPasswordHash(std::u16string_view typed, std::string_view stored);
// Checks against the setting of the installation.
bool CheckInstallationPassword(std::u16string_view typed, const std::filesystem::path& defaultsFile);
// Why no typed password can be checked: the defaults file is there but
// cannot be read by this user (the installer's, readable by its owner
// only), so the right password would be refused as a wrong one. The text
// of the box that says so, in English as the boxes about files are; empty
// when the file can be read or is not there.
std::u16string PasswordFileProblem(const std::filesystem::path& defaultsFile);
// That box's caption.
inline constexpr std::u16string_view kPasswordFileProblemCaption = u"File Open Read Error";
// How an installer sets a new password: a fresh random salt, the hash
// written to the defaults file. false when it could not be written.
bool StoreInstallationPassword(std::u16string_view password, const std::filesystem::path& defaultsFile);

}  // namespace pallix
