#pragma once
// The language factory: language index -> catalogue object.
// Adding a catalogue: one source file in languages/ with its class and one
// line in the table of LanguageFactory.cpp.

#include "core/LangTrans.h"

#include <cstdint>
#include <memory>
#include <string_view>

namespace pallix {

// Indexes 0 to 29 name a language; every other index gives English.
inline constexpr int16_t kLanguageCount = 30;

// A new catalogue object for the index.
std::unique_ptr<LangTrans> CreateLangTrans(int16_t index);

// Name of the catalogue class that serves the index ("EnglishTrans",
// "FreCan", ...), the same for indexes sharing a catalogue.
std::string_view LangClassName(int16_t index);

// Menu item of the Language menu that carries the check mark for an index:
// 3 for 27, 0 outside 0 to 29, the index otherwise.
int16_t LanguageMenuItem(int16_t index);

// Caption of the Language menu item at a position 0 to 29 (empty outside).
std::u16string_view LanguageCaption(int16_t position);

// Makes SetLanguage (LangTrans.h) use this factory; called once at start by
// every program that shows catalogue texts.
void InstallLanguages();

}  // namespace pallix
