/*
 * Maps a language index to the catalogue object, class name and menu caption that belong to it.
 * All of these come from one constant table whose row position is the index, so the rows must stay
 * in index order. The lookups share one range check and differ in what they give for an index
 * outside the table: creation and class name fall back to English, the menu item to 0, the caption
 * to empty text. InstallLanguages hands the creating function to the core, which is how the
 * table's catalogues become reachable from there.
 */
#include "languages/LanguageFactory.h"

#include "core/EnglishTrans.h"
#include "languages/BulgarianTrans.h"
#include "languages/ChineseSimpTrans.h"
#include "languages/ChineseTradTrans.h"
#include "languages/CzechTrans.h"
#include "languages/DanishTrans.h"
#include "languages/DutchTrans.h"
#include "languages/FreCan.h"
#include "languages/GermanTrans.h"
#include "languages/HebrewTrans.h"
#include "languages/HungaryTrans.h"
#include "languages/ItalianTrans.h"
#include "languages/JapaneseTrans.h"
#include "languages/KoreanTrans.h"
#include "languages/LatinTrans.h"
#include "languages/MongolianTrans.h"
#include "languages/NorwayTrans.h"
#include "languages/PolandTrans.h"
#include "languages/PortugalTrans.h"
#include "languages/PortugueseBrazilTrans.h"
#include "languages/RomaniaTrans.h"
#include "languages/RussianTrans.h"
#include "languages/SlovakiaTrans.h"
#include "languages/SloveniaTrans.h"
#include "languages/SwedenTrans.h"
#include "languages/SwitzerlandTrans.h"
#include "languages/ThaiTrans.h"
#include "languages/TurkeyTrans.h"

#include <array>

namespace pallix {

namespace {

// Gives every catalogue class a maker of the same signature, returning the base pointer, so that
// the table can hold them all as one plain function pointer type.
template <class Catalogue>
std::unique_ptr<LangTrans> Make() {
    return std::make_unique<Catalogue>();
}

struct Language {
    std::u16string_view caption;          // Language menu item
    std::string_view className;           // catalogue class of the language
    // Called only when a catalogue is asked for, so the table itself builds none of them.
    std::unique_ptr<LangTrans> (*create)();
};

// One line per language index: its menu caption, its catalogue class and
// how to make it (Canadian French and Japanese serve two indexes each).
const std::array<Language, kLanguageCount> kLanguages{{
    /*  0 */ {u"English", "EnglishTrans", Make<EnglishTrans>},
    /*  1 */ {u"Espa\u00f1ol (Spanish)", "LatinTrans", Make<LatinTrans>},
    /*  2 */ {u"Deutsch (German)", "GermanTrans", Make<GermanTrans>},
    /*  3 */ {u"Francaise Canadienne", "FreCan", Make<FreCan>},
    /*  4 */ {u"Nederlands (Dutch)", "DutchTrans", Make<DutchTrans>},
    /*  5 */ {u"\u65e5\u672c\u8a9e (Japanese)", "JapaneseTrans", Make<JapaneseTrans>},
    /*  6 */ {u"svenska (Swedish)", "SwedenTrans", Make<SwedenTrans>},
    /*  7 */ {u"Norway", "NorwayTrans", Make<NorwayTrans>},
    /*  8 */ {u"\u0420\u0443\u0441\u0441\u043a\u0438\u0439 \u044f\u0437\u044b\u043a (Russian)", "RussianTrans", Make<RussianTrans>},
    /*  9 */ {u"\ud55c\uad6d\uc778 (Korean)", "KoreanTrans", Make<KoreanTrans>},
    /* 10 */ {u"\u4e2d\u6587\uff08\u7e41\u9ad4)", "ChineseTradTrans", Make<ChineseTradTrans>},
    /* 11 */ {u"\u4e2d\u6587\uff08\u7b80\u4f53)", "ChineseSimpTrans", Make<ChineseSimpTrans>},
    /* 12 */ {u"Italiano (Italian)", "ItalianTrans", Make<ItalianTrans>},
    /* 13 */ {u"Portugu\u00eas (Portuguese)", "PortugalTrans", Make<PortugalTrans>},
    /* 14 */ {u"\u0411\u044a\u043b\u0433\u0430\u0440\u0441\u043a\u0438 (Bulgarian)", "BulgarianTrans", Make<BulgarianTrans>},
    /* 15 */ {u"Slovensk\u00fd (Slovak)", "SlovakiaTrans", Make<SlovakiaTrans>},
    /* 16 */ {u"T\u00fcrk\u00e7e (Turkish)", "TurkeyTrans", Make<TurkeyTrans>},
    /* 17 */ {u"Dansk (Danish)", "DanishTrans", Make<DanishTrans>},
    /* 18 */ {u"\u0e20\u0e32\u0e29\u0e32\u0e44\u0e17\u0e22  (Thai)", "ThaiTrans", Make<ThaiTrans>},
    /* 19 */ {u"\u65e5\u672c\u8a9e (Japanese)", "JapaneseTrans", Make<JapaneseTrans>},
    /* 20 */ {u"Czech", "CzechTrans", Make<CzechTrans>},
    /* 21 */ {u"Portuguese Brazil", "PortugueseBrazilTrans", Make<PortugueseBrazilTrans>},
    /* 22 */ {u"Hungary", "HungaryTrans", Make<HungaryTrans>},
    /* 23 */ {u"Poland", "PolandTrans", Make<PolandTrans>},
    /* 24 */ {u"Romania", "RomaniaTrans", Make<RomaniaTrans>},
    /* 25 */ {u"Switzerland French", "SwitzerlandTrans", Make<SwitzerlandTrans>},
    /* 26 */ {u"Slovenia", "SloveniaTrans", Make<SloveniaTrans>},
    /* 27 */ {u"Francaise", "FreCan", Make<FreCan>},
    /* 28 */ {u"Hebrew", "HebrewTrans", Make<HebrewTrans>},
    /* 29 */ {u"Mongolian", "MongolianTrans", Make<MongolianTrans>},
}};

// The index is signed, so negative values must be refused here, before the callers cast it to
// size_t; -1 would otherwise become a huge subscript.
bool Named(int16_t index) { return index >= 0 && index < kLanguageCount; }

}  // namespace

// Each call makes a new catalogue that the caller owns; 3 and 27 give two separate FreCan objects.
std::unique_ptr<LangTrans> CreateLangTrans(int16_t index) {
    return Named(index) ? kLanguages[static_cast<size_t>(index)].create() : Make<EnglishTrans>();
}

// The fallback name must stay the class that CreateLangTrans makes for the same index.
std::string_view LangClassName(int16_t index) {
    return Named(index) ? kLanguages[static_cast<size_t>(index)].className : "EnglishTrans";
}

// Folds index 27 onto item 3, the other FreCan row. Index 19 shares its class with 5 in the same
// way but keeps its own item, so 19 gives 19. An index outside the table gives 0, the English
// item.
int16_t LanguageMenuItem(int16_t index) {
    if (!Named(index)) return 0;
    return index == 27 ? int16_t{3} : index;
}

// Looks up the row directly, without the folding of LanguageMenuItem: position 27 gives its own
// caption, not that of 3. The view points at a literal and stays valid for the whole run.
std::u16string_view LanguageCaption(int16_t position) {
    return Named(position) ? kLanguages[static_cast<size_t>(position)].caption : std::u16string_view{};
}

void InstallLanguages() { InstallLangFactory(&CreateLangTrans); }

}  // namespace pallix
