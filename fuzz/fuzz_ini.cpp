// Settings files as any editor or older version may have left them: every
// section and key read back in both widths, then one edit written back and
// read again.

#include "fuzz/FuzzSupport.h"
#include "platform/IniFile.h"

using namespace pallix;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto path = box.Program() / "Fuzz.ini";
    fuzz::WriteBytes(path, fuzz::AsText(data, size));
    IniFile ini(path);
    for (const std::string& section : ini.Sections()) {
        for (const std::string& key : ini.Keys(section)) {
            (void)ini.ReadString(section, key, "default");
            (void)ini.ReadInt(section, key, -1);
            (void)ini.KeyExists(section, key);
        }
        (void)ini.SectionExists(section);
    }
    (void)ini.ReadStringW(u"Language", u"Setting", u"0");
    (void)ini.Edit([](IniFile::Editor& edit) {
        edit.WriteString("Communication Port", "Port", "4");
        edit.DeleteKey("Language", "Setting");
        edit.DeleteSection("GVTS");
    });
    (void)ini.ReadInt("Communication Port", "Port", 0);
    (void)ini.WriteStringW(u"Names", u"Name1", u"Caf\u00e9");
    (void)ini.ReadStringW(u"Names", u"Name1");
    return 0;
}
