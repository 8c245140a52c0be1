/*
 * Turns an installation password into a salted, deliberately slow hash kept as one line of text in
 * an INI file, and checks typed passwords against it. Storing draws a fresh salt and writes
 * scheme, iteration count, salt and key, joined by colons. Checking reads that line back, takes
 * the salt and count from it, derives the key again from the typed text and compares the two
 * complete lines. Since each line carries its own parameters, lines written with different
 * iteration counts can all be checked.
 */
#include "ui/InstallationPassword.h"

#include <QByteArray>
#include <QMessageAuthenticationCode>
#include <QRandomGenerator>
#include <QString>

#include <charconv>
#include <optional>
#include <vector>

#include "platform/CodePage.h"
#include "platform/FileSystem.h"
#include "platform/IniFile.h"
#include "platform/WinPath.h"
#include "ui/QtText.h"

namespace pallix {

namespace {

constexpr std::string_view kScheme = "pbkdf2-sha256";

QByteArray Pbkdf2(const QByteArray& password, const QByteArray& salt, int iterations) {
    // One block of PBKDF2-HMAC-SHA256 gives the 32-byte key.
    QMessageAuthenticationCode mac(QCryptographicHash::Sha256, password);
    mac.addData(salt);
    // The block number 1 as four big-endian bytes; the explicit length is needed because the
    // literal begins with zero bytes.
    mac.addData(QByteArray("\x00\x00\x00\x01", 4));
    QByteArray u = mac.result();
    QByteArray key = u;
    // Starts at 1 because the HMAC above already was the first iteration, so a count of 1 returns
    // it unchanged.
    for (int i = 1; i < iterations; ++i) {
        mac.reset();
        mac.addData(u);
        u = mac.result();
        for (qsizetype j = 0; j < key.size(); ++j) key[j] = static_cast<char>(key[j] ^ u[j]);
    }
    return key;
}

// Empty fields are kept: "a::b" gives three fields and an empty text gives one. The views point
// into `text`, which must outlive them.
std::vector<std::string_view> SplitFields(std::string_view text) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (true) {
        const std::size_t colon = text.find(':', start);
        fields.push_back(text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start));
        if (colon == std::string_view::npos) break;
        start = colon + 1;
    }
    return fields;
}

}  // namespace

std::string HashInstallationPassword(std::u16string_view password, std::string_view salt, int iterations) {
    const QByteArray key = Pbkdf2(ToQ(password).toUtf8(), QByteArray(salt.data(), static_cast<qsizetype>(salt.size())),
                                  iterations);
    const QByteArray saltHex = QByteArray(salt.data(), static_cast<qsizetype>(salt.size())).toHex();
    return std::string(kScheme) + ":" + std::to_string(iterations) + ":" + saltHex.toStdString() + ":" +
           key.toHex().toStdString();
}

bool MatchesPasswordHash(std::u16string_view typed, std::string_view stored) {
    const auto fields = SplitFields(stored);
    if (fields.size() != 4 || fields[0] != kScheme) return false;
    int iterations = 0;
    const auto [end, error] = std::from_chars(fields[1].data(), fields[1].data() + fields[1].size(), iterations);
    // from_chars stops at the first non-digit, so "100x" is caught by the `end` test. The upper
    // bound keeps a damaged count from stalling the check.
    if (error != std::errc() || end != fields[1].data() + fields[1].size() || iterations < 1 || iterations > 10'000'000)
        return false;
    const QByteArray salt = QByteArray::fromHex(QByteArray(fields[2].data(), static_cast<qsizetype>(fields[2].size())));
    // Rebuilding the line makes the comparison cover its spelling too: a count written "0100" or a
    // salt in upper-case hex does not match.
    const std::string expected = HashInstallationPassword(typed, salt.toStdString(), iterations);
    const std::string_view wanted = stored;
    // Compare the whole text whatever the first difference.
    if (expected.size() != wanted.size()) return false;
    unsigned char diff = 0;
    for (std::size_t i = 0; i < expected.size(); ++i)
        diff |= static_cast<unsigned char>(expected[i] ^ wanted[i]);
    return diff == 0;
}

bool CheckInstallationPassword(std::u16string_view typed, const std::filesystem::path& defaultsFile) {
    const IniFile file(defaultsFile);
    const std::string stored = file.ReadString(kPasswordSection, kPasswordKey, "");
    // With no stored hash every password is refused, even an empty one.
    return !stored.empty() && MatchesPasswordHash(typed, stored);
}

std::u16string PasswordFileProblem(const std::filesystem::path& defaultsFile) {
    const std::optional<std::string> why = WhyUnreadable(defaultsFile);
    if (!why) return {};
    return u"The installation password cannot be checked: " + WindowsPathText(defaultsFile) + u" cannot be read (" +
           Utf8ToWide(*why) + u").";
}

bool StoreInstallationPassword(std::u16string_view password, const std::filesystem::path& defaultsFile) {
    std::string salt(16, '\0');
    for (char& c : salt) c = static_cast<char>(QRandomGenerator::system()->bounded(256));
    IniFile file(defaultsFile);
    return file.WriteString(kPasswordSection, kPasswordKey, HashInstallationPassword(password, salt));
}

}  // namespace pallix
