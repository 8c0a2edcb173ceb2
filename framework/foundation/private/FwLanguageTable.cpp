#include "FwLanguageTable.h"

#include <QCoreApplication>

#include <cstring>

namespace fw {

namespace {

// Windows primary language ids (the low 10 bits of a language id).
struct LangIdRow {
    QLocale::Language language;
    int primary;
};

const LangIdRow kLangIds[] = {
    {QLocale::Afrikaans, 0x36},
    {QLocale::Albanian, 0x1C},
    {QLocale::SwissGerman, 0x84},
    {QLocale::Amharic, 0x5E},
    {QLocale::Arabic, 0x01},
    {QLocale::Armenian, 0x2B},
    {QLocale::Assamese, 0x4D},
    {QLocale::Azerbaijani, 0x2C},
    {QLocale::Bashkir, 0x6D},
    {QLocale::Basque, 0x2D},
    {QLocale::Belarusian, 0x23},
    {QLocale::Bengali, 0x45},
    {QLocale::Bosnian, 0x1A},
    {QLocale::Breton, 0x7E},
    {QLocale::Bulgarian, 0x02},
    {QLocale::Catalan, 0x03},
    {QLocale::Chinese, 0x04},
    {QLocale::Corsican, 0x83},
    {QLocale::Croatian, 0x1A},
    {QLocale::Czech, 0x05},
    {QLocale::Danish, 0x06},
    {QLocale::Divehi, 0x65},
    {QLocale::Dutch, 0x13},
    {QLocale::English, 0x09},
    {QLocale::Estonian, 0x25},
    {QLocale::Faroese, 0x38},
    {QLocale::Filipino, 0x64},
    {QLocale::Finnish, 0x0B},
    {QLocale::French, 0x0C},
    {QLocale::WesternFrisian, 0x62},
    {QLocale::Galician, 0x56},
    {QLocale::Georgian, 0x37},
    {QLocale::German, 0x07},
    {QLocale::Greek, 0x08},
    {QLocale::Greenlandic, 0x6F},
    {QLocale::Gujarati, 0x47},
    {QLocale::Hausa, 0x68},
    {QLocale::Hebrew, 0x0D},
    {QLocale::Hindi, 0x39},
    {QLocale::Hungarian, 0x0E},
    {QLocale::Icelandic, 0x0F},
    {QLocale::Igbo, 0x70},
    {QLocale::Indonesian, 0x21},
    {QLocale::Inuktitut, 0x5D},
    {QLocale::Irish, 0x3C},
    {QLocale::Xhosa, 0x34},
    {QLocale::Zulu, 0x35},
    {QLocale::Italian, 0x10},
    {QLocale::Japanese, 0x11},
    {QLocale::Kannada, 0x4B},
    {QLocale::Kashmiri, 0x60},
    {QLocale::Kazakh, 0x3F},
    {QLocale::Khmer, 0x53},
    {QLocale::Kiche, 0x86},
    {QLocale::Kinyarwanda, 0x87},
    {QLocale::Konkani, 0x57},
    {QLocale::Korean, 0x12},
    {QLocale::Kirghiz, 0x40},
    {QLocale::Lao, 0x54},
    {QLocale::Latvian, 0x26},
    {QLocale::Lithuanian, 0x27},
    {QLocale::LowerSorbian, 0x2E},
    {QLocale::UpperSorbian, 0x2E},
    {QLocale::Luxembourgish, 0x6E},
    {QLocale::Macedonian, 0x2F},
    {QLocale::Malay, 0x3E},
    {QLocale::Malayalam, 0x4C},
    {QLocale::Maltese, 0x3A},
    {QLocale::Manipuri, 0x58},
    {QLocale::Maori, 0x81},
    {QLocale::Mapuche, 0x7A},
    {QLocale::Marathi, 0x4E},
    {QLocale::Mohawk, 0x7C},
    {QLocale::Mongolian, 0x50},
    {QLocale::Nepali, 0x61},
    {QLocale::NorwegianBokmal, 0x14},
    {QLocale::NorwegianNynorsk, 0x14},
    {QLocale::Occitan, 0x82},
    {QLocale::Oriya, 0x48},
    {QLocale::Pashto, 0x63},
    {QLocale::Persian, 0x29},
    {QLocale::Polish, 0x15},
    {QLocale::Portuguese, 0x16},
    {QLocale::Punjabi, 0x46},
    {QLocale::Quechua, 0x6B},
    {QLocale::Romanian, 0x18},
    {QLocale::Romansh, 0x17},
    {QLocale::Russian, 0x19},
    {QLocale::NorthernSami, 0x3B},
    {QLocale::Sanskrit, 0x4F},
    {QLocale::Gaelic, 0x91},
    {QLocale::Serbian, 0x1A},
    {QLocale::Sindhi, 0x59},
    {QLocale::Sinhala, 0x5B},
    {QLocale::Slovak, 0x1B},
    {QLocale::Slovenian, 0x24},
    {QLocale::NorthernSotho, 0x6C},
    {QLocale::Spanish, 0x0A},
    {QLocale::Swahili, 0x41},
    {QLocale::Swedish, 0x1D},
    {QLocale::Syriac, 0x5A},
    {QLocale::Tajik, 0x28},
    {QLocale::CentralMoroccoTamazight, 0x5F},
    {QLocale::Tamil, 0x49},
    {QLocale::Tatar, 0x44},
    {QLocale::Telugu, 0x4A},
    {QLocale::Thai, 0x1E},
    {QLocale::Tibetan, 0x51},
    {QLocale::Tigrinya, 0x73},
    {QLocale::Tswana, 0x32},
    {QLocale::Turkish, 0x1F},
    {QLocale::Turkmen, 0x42},
    {QLocale::Uighur, 0x80},
    {QLocale::Ukrainian, 0x22},
    {QLocale::Urdu, 0x20},
    {QLocale::Uzbek, 0x43},
    {QLocale::Vietnamese, 0x2A},
    {QLocale::Welsh, 0x52},
    {QLocale::Wolof, 0x88},
    {QLocale::Sakha, 0x85},
    {QLocale::SichuanYi, 0x78},
    {QLocale::Yoruba, 0x6A},
};

// Windows sub-languages of Chinese, by region.
int chineseSubLanguage(const QLocale& locale) {
    switch (locale.country()) {
    case QLocale::Taiwan:
        return 0x01;
    case QLocale::China:
        return 0x02;
    case QLocale::HongKong:
        return 0x03;
    case QLocale::Singapore:
        return 0x04;
    case QLocale::Macau:
        return 0x05;
    default:
        return locale.script() == QLocale::TraditionalHanScript ? 0x01 : 0x02;
    }
}

struct CodeRow {
    int primary;
    const char* code;
};

const CodeRow kCodes[] = {
    {0x01, "ar"}, {0x02, "bg"}, {0x03, "ca"}, {0x05, "cs"}, {0x06, "da"}, {0x07, "de"},
    {0x08, "el"}, {0x0A, "es"}, {0x0B, "fi"}, {0x0C, "fr"}, {0x0D, "he"}, {0x0E, "hu"},
    {0x0F, "is"}, {0x10, "it"}, {0x11, "ja"}, {0x12, "ko"}, {0x13, "nl"}, {0x14, "no"},
    {0x15, "pl"}, {0x16, "pt"}, {0x17, "rm"}, {0x18, "ro"}, {0x19, "ru"}, {0x1A, "hr"},
    {0x1B, "sk"}, {0x1C, "sq"}, {0x1D, "sv"}, {0x1E, "th"}, {0x1F, "tr"}, {0x51, "bo"},
};

struct NativeRow {
    const char* code;
    const char* name; // UTF-8
};

const NativeRow kNativeNames[] = {
    {"zh_CN", "简体中文"}, {"zh_TW", "繁體中文"},  {"zh_HK", "繁體中文(HK)"},
    {"en", "English"},     {"de", "Deutsch"},      {"el", "Ελληνικά"},
    {"fr", "Français"},    {"it", "Italiano"},     {"es", "Español"},
    {"pt", "Português"},   {"ru", "русский язык"}, {"ja", "日本語"},
    {"ko", "韓國語"},      {"ar", "العربية"},      {"bg", "български език"},
    {"th", "ไทย"},         {"he", "עברית"},        {"ca", "Català"},
    {"cs", "česky"},       {"da", "dansk"},        {"fi", "suomi"},
    {"hu", "Magyar"},      {"is", "Íslenska"},     {"nl", "Nederlands"},
    {"no", "Norsk"},       {"pl", "polski"},       {"rm", "rumantsch grischun"},
    {"ro", "română"},      {"hr", "hrvatski"},     {"sk", "slovenčina"},
    {"sq", "Shqip"},       {"sv", "svenska"},      {"tr", "Türkçe"},
    {"bo", "བོད་ཡིག"},
};

} // namespace

const LanguageRow kLanguageRows[] = {
    {"  ", "   ", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Not Specified")},
    {"aa", "aar", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Afar")},
    {"ab", "abk", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Abkhaz")},
    {"ae", "ave", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Avestan")},
    {"af", "afr", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Afrikaans")},
    {"ak", "aka", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Akan")},
    {"am", "amh", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Amharic")},
    {"an", "arg", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Aragonese")},
    {"ar", "ara", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Arabic")},
    {"as", "asm", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Assamese")},
    {"av", "ava", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Avaric")},
    {"ay", "aym", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Aymara")},
    {"az", "aze", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Azerbaijani")},
    {"ba", "bak", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bashkir")},
    {"be", "bel", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Belarusian")},
    {"bg", "bul", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bulgarian")},
    {"bh", "bih", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bihari")},
    {"bi", "bis", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bislama")},
    {"bm", "bam", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bambara")},
    {"bn", "ben", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bengali")},
    {"bo", "tib", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tibetan Standard")},
    {"bo", "bod", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tibetan Standard")},
    {"br", "bre", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Breton")},
    {"bs", "bos", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Bosnian")},
    {"ca", "cat", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Catalan")},
    {"ce", "che", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chechen")},
    {"ch", "cha", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chamorro")},
    {"co", "cos", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Corsican")},
    {"cr", "cre", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Cree")},
    {"cs", "cze", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Czech")},
    {"cs", "ces", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Czech")},
    {"cu", "chu", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Old Church Slavonic")},
    {"cv", "chv", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chuvash")},
    {"cy", "wel", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Welsh")},
    {"cy", "cym", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Welsh")},
    {"da", "dan", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Danish")},
    {"de", "ger", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "German")},
    {"de", "deu", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "German")},
    {"dv", "div", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Divehi")},
    {"dz", "dzo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Dzongkha")},
    {"ee", "ewe", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ewe")},
    {"el", "gre", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Greek")},
    {"el", "ell", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Greek")},
    {"en", "eng", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "English")},
    {"eo", "epo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Esperanto")},
    {"es", "spa", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Spanish")},
    {"et", "est", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Estonian")},
    {"eu", "baq", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Basque")},
    {"eu", "eus", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Basque")},
    {"fa", "per", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Persian")},
    {"fa", "fas", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Persian")},
    {"ff", "ful", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Fula")},
    {"fi", "fin", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Finnish")},
    {"fj", "fij", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Fijian")},
    {"fo", "fao", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Faroese")},
    {"fr", "fre", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "French")},
    {"fr", "fra", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "French")},
    {"fy", "fry", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Western Frisian")},
    {"ga", "gle", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Irish")},
    {"gd", "gla", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Scottish Gaelic")},
    {"gl", "glg", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Galician")},
    {"gn", "grn", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Guarani")},
    {"gu", "guj", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Gujarati")},
    {"gv", "glv", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Manx")},
    {"ha", "hau", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Hausa")},
    {"he", "heb", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Hebrew")},
    {"hi", "hin", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Hindi")},
    {"ho", "hmo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Hiri Motu")},
    {"hr", "hrv", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Croatian")},
    {"ht", "hat", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Haitian")},
    {"hu", "hun", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Hungarian")},
    {"hy", "arm", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Armenian")},
    {"hy", "hye", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Armenian")},
    {"hz", "her", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Herero")},
    {"ia", "ina", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Interlingua")},
    {"id", "ind", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Indonesian")},
    {"ie", "ile", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Interlingue")},
    {"ig", "ibo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Igbo")},
    {"ii", "iii", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Nuosu")},
    {"ik", "ipk", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Inupiaq")},
    {"io", "ido", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ido")},
    {"is", "ice", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Icelandic")},
    {"is", "isl", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Icelandic")},
    {"it", "ita", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Italian")},
    {"iu", "iku", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Inuktitut")},
    {"ja", "jpn", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Japanese")},
    {"jv", "jav", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Javanese")},
    {"ka", "geo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Georgian")},
    {"ka", "kat", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Georgian")},
    {"kg", "kon", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kongo")},
    {"ki", "kik", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kikuyu")},
    {"kj", "kua", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kwanyama")},
    {"kk", "kaz", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kazakh")},
    {"kl", "kal", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kalaallisut")},
    {"km", "khm", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Khmer")},
    {"kn", "kan", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kannada")},
    {"ko", "kor", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Korean")},
    {"kr", "kau", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kanuri")},
    {"ks", "kas", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kashmiri")},
    {"ku", "kur", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kurdish")},
    {"kv", "kom", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Komi")},
    {"kw", "cor", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Cornish")},
    {"ky", "kir", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kyrgyz")},
    {"la", "lat", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Latin")},
    {"lb", "ltz", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Luxembourgish")},
    {"lg", "lug", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ganda")},
    {"li", "lim", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Limburgish")},
    {"ln", "lin", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Lingala")},
    {"lo", "lao", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Lao")},
    {"lt", "lit", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Lithuanian")},
    {"lu", "lub", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Luba-Katanga")},
    {"lv", "lav", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Latvian")},
    {"mg", "mlg", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Malagasy")},
    {"mh", "mah", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Marshallese")},
    {"mi", "mao", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Maori")},
    {"mi", "mri", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Maori")},
    {"mk", "mac", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Macedonian")},
    {"mk", "mkd", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Macedonian")},
    {"ml", "mal", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Malayalam")},
    {"mn", "mon", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Mongolian")},
    {"mr", "mar", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Marathi")},
    {"ms", "may", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Malay")},
    {"ms", "msa", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Malay")},
    {"mt", "mlt", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Maltese")},
    {"my", "bur", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Burmese")},
    {"my", "mya", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Burmese")},
    {"na", "nau", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Nauru")},
    {"nb", "nob", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Norwegian Bokmal")},
    {"nd", "nde", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "North Ndebele")},
    {"ne", "nep", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Nepali")},
    {"ng", "ndo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ndonga")},
    {"nl", "dut", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Dutch")},
    {"nl", "nld", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Dutch")},
    {"nn", "nno", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Norwegian Nynorsk")},
    {"no", "nor", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Norwegian")},
    {"nr", "nbl", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "South Ndebele")},
    {"nv", "nav", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Navajo")},
    {"ny", "nya", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chichewa")},
    {"oc", "oci", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Occitan")},
    {"oj", "oji", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ojibwe")},
    {"om", "orm", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Oromo")},
    {"or", "ori", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Oriya")},
    {"os", "oss", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ossetian")},
    {"pa", "pan", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Panjabi")},
    {"pi", "pli", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Pali")},
    {"pl", "pol", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Polish")},
    {"ps", "pus", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Pashto")},
    {"pt", "por", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Portuguese")},
    {"qu", "que", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Quechua")},
    {"rm", "roh", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Romansh")},
    {"rn", "run", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kirundi")},
    {"ro", "rum", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Romanian")},
    {"ro", "ron", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Romanian")},
    {"ru", "rus", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Russian")},
    {"rw", "kin", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Kinyarwanda")},
    {"sa", "san", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sanskrit")},
    {"sc", "srd", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sardinian")},
    {"sd", "snd", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sindhi")},
    {"se", "sme", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Northern Sami")},
    {"sg", "sag", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sango")},
    {"si", "sin", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sinhala")},
    {"sk", "slo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Slovak")},
    {"sk", "slk", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Slovak")},
    {"sl", "slv", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Slovene")},
    {"sm", "smo", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Samoan")},
    {"sn", "sna", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Shona")},
    {"so", "som", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Somali")},
    {"sq", "alb", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Albanian")},
    {"sq", "sqi", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Albanian")},
    {"sr", "srp", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Serbian")},
    {"ss", "ssw", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Swati")},
    {"st", "sot", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Southern Sotho")},
    {"su", "sun", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Sundanese")},
    {"sv", "swe", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Swedish")},
    {"sw", "swa", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Swahili")},
    {"ta", "tam", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tamil")},
    {"te", "tel", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Telugu")},
    {"tg", "tgk", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tajik")},
    {"th", "tha", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Thai")},
    {"ti", "tir", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tigrinya")},
    {"tk", "tuk", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Turkmen")},
    {"tl", "tgl", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tagalog")},
    {"tn", "tsn", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tswana")},
    {"to", "ton", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tonga")},
    {"tr", "tur", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Turkish")},
    {"ts", "tso", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tsonga")},
    {"tt", "tat", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tatar")},
    {"tw", "twi", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Twi")},
    {"ty", "tah", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Tahitian")},
    {"ug", "uig", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Uyghur")},
    {"uk", "ukr", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Ukrainian")},
    {"ur", "urd", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Urdu")},
    {"uz", "uzb", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Uzbek")},
    {"ve", "ven", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Venda")},
    {"vi", "vie", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Vietnamese")},
    {"vo", "vol", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Volapuk")},
    {"wa", "wln", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Walloon")},
    {"wo", "wol", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Wolof")},
    {"xh", "xho", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Xhosa")},
    {"yi", "yid", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Yiddish")},
    {"yo", "yor", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Yoruba")},
    {"za", "zha", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Zhuang")},
    {"zh", "chi", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chinese")},
    {"zh", "zho", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Chinese")},
    {"zu", "zul", QT_TRANSLATE_NOOP("Framework_LanguageName_String", "Zulu")},
    {"", "", ""},
};

int windowsLanguageId(const QLocale& locale) {
    const QLocale::Language language = locale.language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return 0x0409;
    for (const LangIdRow& row : kLangIds) {
        if (row.language != language)
            continue;
        int sub = 0x01;
        if (language == QLocale::Chinese)
            sub = chineseSubLanguage(locale);
        else if (language == QLocale::English && locale.country() == QLocale::UnitedKingdom)
            sub = 0x02;
        else if (language == QLocale::NorwegianNynorsk)
            sub = 0x02;
        return (sub << 10) | row.primary;
    }
    return 0x0409; // languages Windows has no id for read as English
}

QString languageCodeForId(int languageId) {
    const int primary = languageId & 0x3FF;
    if (primary == 0x04)
        return (languageId & 0xFC00) == 0x0800 ? QStringLiteral("zh_CN") : QStringLiteral("zh_TW");
    for (const CodeRow& row : kCodes) {
        if (row.primary == primary)
            return QString::fromLatin1(row.code);
    }
    return QStringLiteral("en");
}

QString nativeLanguageNameOf(const QString& code) {
    for (const NativeRow& row : kNativeNames) {
        if (code == QLatin1String(row.code))
            return QString::fromUtf8(row.name);
    }
    return QLocale::languageToString(QLocale(code).language());
}

const char* languageNameFor(const char* code) {
    if (!code)
        return nullptr;
    const std::size_t length = std::strlen(code);
    if (length != 2 && length != 3)
        return nullptr;
    for (const LanguageRow* row = kLanguageRows; row->twoLetter[0] != '\0'; ++row) {
        const char* key = length == 2 ? row->twoLetter : row->threeLetter;
        if (std::strcmp(key, code) == 0)
            return row->name;
    }
    return nullptr;
}

} // namespace fw
