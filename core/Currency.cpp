/*
 * Keeps the fixed currency table and turns a menu index into one of its rows. CurrencyMenuItem
 * holds the only range check, and CurrencyFor goes through it, so the table is never read out of
 * bounds. A row's position is its index, so inserting or moving rows changes what an index already
 * in the settings means; new rows belong at the end, together with a higher kCurrencyCount. Too
 * many rows fail to compile, but too few do not: the remaining ones would silently be zero,
 * including their sales divisor.
 */
#include "core/Currency.h"

#include "core/MainSettings.h"

namespace pallix {

namespace {

// Menu order. Rows 4 and 5 have menu items that are never shown.
constexpr CurrencyRow kCurrencies[kCurrencyCount] = {
    /*  0 */ {u"Dollar($)", 1, 9999, 300, 500, ""},
    /*  1 */ {u"Peso($)", 1, 9999, 300, 500, ""},
    /*  2 */ {u"Euro", 1, 9999, 300, 500, ""},
    /*  3 */ {u"\u5186 (Yen)", 100, 9999, 300, 500, "YEN"},
    /*  4 */ {u"Rupiah(Rp)", 1000, 999999, 300, 500, ""},
    /*  5 */ {u"ANG(Guilder)", 1, 9999, 300, 500, ""},
    /*  6 */ {u"SEK(Krona)", 10, 9999, 300, 500, "SEK"},
    /*  7 */ {u"NOK(Krona)", 10, 9999, 300, 500, "NOK"},
    /*  8 */ {u"\u0440\u0443\u0431\u043b\u044c (Ruble)", 10, 9999, 300, 500, "RUB"},
    /*  9 */ {u"\uc6d0 (WON)", 1000, 999, 300, 500, "WON"},
    /* 10 */ {u"\u65b0\u81fa\u5e63(TWD)", 100, 9999, 300, 500, "TWD"},
    /* 11 */ {u"HKD", 1, 9999, 300, 500, "HKD"},
    /* 12 */ {u"\u4eba\u6c11\u5e01 (CNY)", 1, 9999, 300, 500, "CNY"},
    /* 13 */ {u"Quatari Riyal ", 1, 9999, 300, 500, "QAR"},
    /* 14 */ {u" Kuwaiti Dinar", 1, 999, 30, 50, "KWD"},
    /* 15 */ {u"\u043b\u0435\u0432  (Lev)", 1, 9999, 300, 500, "Lev"},
    /* 16 */ {u"T\u00fcrk liras\u0131 (Turkish lira)", 1, 9999, 300, 500, "TL"},
    /* 17 */ {u"Dirham UAE ", 10, 9999, 300, 500, "AED"},
    /* 18 */ {u"Thai Baht \u0e3f", 10, 9999, 300, 500, "THB"},
    /* 19 */ {u"Crown (DCR)", 10, 9999, 300, 500, "DCR"},
    /* 20 */ {u"Ringgit (MYR)", 1, 9999, 300, 500, "MYR"},
    /* 21 */ {u"Tenge(KZT)", 100, 9999, 300, 500, "KZT"},
    /* 22 */ {u"Peso (COP)", 1000, 9999, 300, 500, "COP"},
    /* 23 */ {u"Peso (DOP)", 100, 9999, 300, 500, "DOP"},
    /* 24 */ {u"Quetzal (GTQ)", 10, 9999, 300, 500, "GTQ"},
    /* 25 */ {u"Lempira (HNL)", 10, 9999, 300, 500, "HNL"},
    /* 26 */ {u"Guaran\u00ed (PYG)", 10, 9999, 300, 500, "PYG"},
    /* 27 */ {u"Nuevo Sol (PEN)", 10, 9999, 300, 500, "PEN"},
    /* 28 */ {u"Bol\u00edvar fuerte (VEF)", 1, 9999, 300, 500, "VEF"},
    /* 29 */ {u"Peso (UYU)", 100, 9999, 300, 500, "UYU"},
    /* 30 */ {u"Peso (ARS)", 10, 9999, 300, 500, "ARS"},
    /* 31 */ {u"Boliviano (BOB)", 10, 9999, 300, 500, "BOB"},
    /* 32 */ {u"Dollar (SRD)", 10, 9999, 300, 500, "SRD"},
    /* 33 */ {u"Dollar (TTD)", 10, 9999, 300, 500, "TTD"},
    /* 34 */ {u"Guilder (ANG)", 10, 9999, 300, 500, "ANG"},
    /* 35 */ {u"Balboa (PAB)", 10, 9999, 300, 500, "PAB"},
    /* 36 */ {u"Dollar (JMD)", 100, 9999, 300, 500, "JMD"},
    /* 37 */ {u"Reais (BRL)", 1, 9999, 300, 500, "BRL"},
    /* 38 */ {u"Dinar (JOD)", 1, 999, 30, 50, "JOD"},
    /* 39 */ {u"Pound (EGP)", 10, 9999, 300, 500, "EGP"},
    /* 40 */ {u"Pound (LBP)", 1, 9999, 300, 500, "LBP"},
    /* 41 */ {u"Rupiah (IDR)", 1000, 9999, 300, 500, "IDR"},
    /* 42 */ {u"Peso (PHP)", 10, 9999, 300, 500, "PHP"},
    /* 43 */ {u"Dollar (SGD)", 1, 9999, 300, 500, "SGD"},
    /* 44 */ {u"Koruna (CZK)", 10, 9999, 300, 500, "CZK"},
    /* 45 */ {u"Forint (HUF)", 100, 9999, 300, 500, "HUF"},
    /* 46 */ {u"Zloty (PLN)", 10, 9999, 300, 500, "PLN"},
    /* 47 */ {u"Leu (RON)", 1, 9999, 300, 500, "RON"},
    /* 48 */ {u"Swiss franc (CHF)", 1, 9999, 300, 500, "CHF"},
    /* 49 */ {u"Col\u00f3n (CRC)", 1000, 9999, 300, 500, "CRC"},
    /* 50 */ {u"Riyal (SAR)", 1, 9999, 300, 500, "SAR"},
    /* 51 */ {u"Peso (CLP)", 1000, 9999, 300, 500, "CLP"},
    /* 52 */ {u"Bahamian Dollar (BSD)", 1, 9999, 300, 500, "BSD"},
    /* 53 */ {u" Nicaragua Cordoba(NIO)", 10, 9999, 300, 500, "NIO"},
    /* 54 */ {u"Oman Riyal(OMR)", 1, 999, 300, 500, "OMR"},
    /* 55 */ {u"Morrocon Dinar(MAD)", 10, 9999, 300, 500, "MAD"},
    /* 56 */ {u"East Caribean Dollar(XCD)", 1, 9999, 300, 500, "XCD"},
    /* 57 */ {u"Bahrain Dinar(BD)", 1, 9999, 300, 500, "BD"},
    /* 58 */ {u"Barbados Dollar(BBD)", 1, 9999, 300, 500, "BBD"},
    /* 59 */ {u"South African Rand(ZAR)", 10, 9999, 300, 500, "ZAR"},
    /* 60 */ {u"Sri Lankan rupee(LKR)", 100, 9999, 300, 500, "LKR"},
    /* 61 */ {u"Fiji Dollar(FJD)", 1, 9999, 300, 500, "FJD"},
    /* 62 */ {u"West African CFA franc(XOF)", 100, 9999, 300, 500, "XOF"},
    /* 63 */ {u"Shekel(ILS)", 1, 9999, 300, 500, "ILS"},
    /* 64 */ {u"Mongolian Tuqrik(MNT)", 1000, 9999, 300, 500, "MNT"},
};

}  // namespace

// The reference points into a constant table that lasts as long as the program, so callers may
// keep it. Index 41 gives the IDR row; -1 and 65 both give row 0, the dollar.
const CurrencyRow& CurrencyFor(int index) {
    return kCurrencies[CurrencyMenuItem(index)];
}

// The count is cast to int so that the comparison stays signed. The last row, 64, is returned as
// it is, while 65 and -1 become 0.
int CurrencyMenuItem(int index) {
    return index >= 0 && index < static_cast<int>(kCurrencyCount) ? index : 0;
}

// The index is handed on without a range check, because the settings are to store it unchanged. A
// stored 70 therefore stays 70, and CurrencyMenuItem maps it to item 0 when the menu needs its
// check mark. The order of choices matters for the code: going from row 3 to row 0 leaves "YEN" in
// place, as row 0 has no code of its own.
void ApplyCurrency(int16_t index) { MainWindowSettings().ApplyCurrency(index); }

}  // namespace pallix
