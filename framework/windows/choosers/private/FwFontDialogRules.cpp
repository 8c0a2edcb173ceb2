#include "FwFontDialogRules.h"

namespace FwFontRules {

namespace {

QString capitalised(QString text) {
    bool wordStart = true;
    for (QChar& c : text) {
        if (wordStart)
            c = c.toUpper();
        wordStart = c == QLatin1Char(' ');
    }
    return text;
}

int rowOfFamily(const QList<FamilyName>& listed, const FamilyName& wanted, bool foundryToo) {
    for (int i = 0; i < listed.size(); ++i)
        if (listed[i].family == wanted.family &&
            (!foundryToo || listed[i].foundry == wanted.foundry))
            return i;
    return -1;
}

} // namespace

FamilyName splitFamily(const QString& name) {
    FamilyName parts;
    const int open = name.indexOf(QLatin1Char('['));
    const int close = open < 0 ? -1 : name.indexOf(QLatin1Char(']'), open + 1);
    if (close < 0) {
        parts.family = name;
    } else {
        parts.foundry = name.mid(open + 1, close - open - 1);
        parts.family = name.left(open);
        if (parts.family.endsWith(QLatin1Char(' ')))
            parts.family.chop(1);
    }
    parts.family = capitalised(parts.family);
    parts.foundry = capitalised(parts.foundry);
    return parts;
}

int chooseFamilyRow(const QStringList& families, const QString& asked, const QString& defaultFamily,
                    const QString& lastResortFamily) {
    if (families.isEmpty())
        return -1;
    QList<FamilyName> listed;
    listed.reserve(families.size());
    for (const QString& name : families)
        listed.append(splitFamily(name));
    const FamilyName wanted = splitFamily(asked);
    int row = rowOfFamily(listed, wanted, true);
    if (row < 0)
        row = rowOfFamily(listed, wanted, false);
    if (row < 0)
        row = rowOfFamily(listed, splitFamily(defaultFamily), false);
    if (row < 0)
        row = rowOfFamily(listed, splitFamily(lastResortFamily), false);
    return row < 0 ? 0 : row;
}

int chooseStyleRow(const QStringList& styles, const QString& asked) {
    if (styles.isEmpty())
        return -1;
    int row = styles.indexOf(asked);
    if (row < 0) {
        QString twin = asked;
        if (twin.contains(QLatin1String("Italic")))
            twin.replace(QLatin1String("Italic"), QLatin1String("Oblique"));
        else if (twin.contains(QLatin1String("Oblique")))
            twin.replace(QLatin1String("Oblique"), QLatin1String("Italic"));
        row = styles.indexOf(twin);
    }
    return row < 0 ? 0 : row;
}

int chooseSizeRow(const QList<int>& sizes, int asked) {
    for (int i = 0; i < sizes.size(); ++i)
        if (sizes[i] >= asked)
            return i;
    return sizes.size() - 1;
}

} // namespace FwFontRules
