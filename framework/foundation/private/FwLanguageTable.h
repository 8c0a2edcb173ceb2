#pragma once

#include <QLocale>
#include <QString>

namespace fw {

// One row of the ISO 639 name table; the end row's first byte is zero.
struct LanguageRow {
    char twoLetter[3];
    char threeLetter[4];
    char name[40];
};

extern const LanguageRow kLanguageRows[];

// The Windows language id a Windows desktop of this locale would report.
int windowsLanguageId(const QLocale& locale);
// The short code of the language folders for a Windows language id ("en" when unknown).
QString languageCodeForId(int languageId);
// The language's own name for a short code; else Qt's English name of it.
QString nativeLanguageNameOf(const QString& code);
// The English name of a two- or three-letter ISO 639 code; null when the table lacks it.
const char* languageNameFor(const char* code);

} // namespace fw
