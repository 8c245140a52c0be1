// The monitor's language files (YRQ<suffix>.dll: text data beside the
// program, which anyone may have edited): read as at a change of language,
// and every text, menu, dialog and accelerator of the program asked of it,
// with the message inserts filled in.

#include <string>

#include "fuzz/FuzzSupport.h"
#include "monitor/MonitorLanguage.h"
#include "monitor/MonitorStrings.h"

using namespace pallix;
using namespace pallix::yrq;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const fuzz::Sandbox& box = fuzz::TheSandbox();
    const auto file = box.Root() / "YRQ Pallix" / "YRQde.dll";
    fuzz::WriteBytes(file, fuzz::AsText(data, size));
    (void)GetFileLanguage(file);
    auto library = ResourceLibrary::Load(file);
    if (!library)
        return 0;
    (void)IndexOfLanguageId(library->Language(), false);
    (void)LocaleNameOfLanguageId(library->Language());
    Resources::Current().UseLibrary(std::make_shared<const ResourceLibrary>(std::move(*library)));
    const Resources& r = Resources::Current();
    for (unsigned id : {104u, 57344u, 57345u, 58001u, 58005u, 58006u, 58017u, 58018u, 58025u, 58031u, 58042u, 58050u,
                        58060u, 58061u, 58062u, 35771u, 57638u})
        (void)FormatMessageText(LoadString(id), {45, 1600});
    for (const char* key : {"File", "Edit", "View", "Tools", "Help", "32797", "57607", "57664"})
        (void)r.MenuText(key);
    for (unsigned dialog : {100u, 102u, 132u, 145u, 146u, 147u, 149u})
        for (unsigned control : {0u, 1u, 2u, 1021u, 1036u, 1063u})
            (void)r.DialogText(dialog, control);
    for (const char* keys : {"Ctrl+P", "Ctrl+Q", "Ctrl+R", "Ctrl+T", "Ctrl+Z"})
        (void)r.Accelerator(keys);
    Resources::Current().UseLibrary(nullptr);
    return 0;
}
