/*
 * Serves numbered texts from one current catalogue, kept in a single shared state. Msg and
 * FurtherMsg ask CurrentLang, which answers in English while nothing is set. SetLanguage replaces
 * the catalogue through the installed factory, so InstallLangFactory must run first for another
 * language to take effect.
 */
#include "core/LangTrans.h"

#include "core/EnglishTrans.h"
#include "core/MainSettings.h"

namespace pallix {

namespace {

struct LanguageState {
    LangFactory factory = nullptr;
    std::unique_ptr<LangTrans> current;
};

LanguageState& State() {
    static LanguageState state;
    return state;
}

const LangTrans& English() {
    static const EnglishTrans english;
    return english;
}

}  // namespace

// SetLanguage and ReleaseCurrentLang destroy the set catalogue, so callers must not keep this
// reference across them.
const LangTrans& CurrentLang() {
    const auto& current = State().current;
    return current ? *current : English();
}

std::u16string Msg(uint16_t number) { return CurrentLang().Message(number); }

std::u16string FurtherMsg(uint16_t number) { return CurrentLang().FurtherText(number); }

std::u16string LangTrans::FurtherText(uint16_t number) const { return EnglishFurtherText(number); }

void SetLanguage(int16_t index) {
    auto& state = State();
    MainWindowSettings().StoreLanguageIndex(index);
    state.current.reset();
    std::unique_ptr<LangTrans> next;
    if (state.factory) next = state.factory(index);
    if (!next) next = std::make_unique<EnglishTrans>();
    state.current = std::move(next);
}

void InstallLangFactory(LangFactory factory) { State().factory = factory; }

void ReleaseCurrentLang() { State().current.reset(); }

}  // namespace pallix
