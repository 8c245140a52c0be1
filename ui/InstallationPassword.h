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
// How an installer sets a new password: a fresh random salt, the hash
// written to the defaults file. false when it could not be written.
bool StoreInstallationPassword(std::u16string_view password, const std::filesystem::path& defaultsFile);

}  // namespace pallix
