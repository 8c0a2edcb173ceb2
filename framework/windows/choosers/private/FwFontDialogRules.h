#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// How the font dialog picks its rows, apart from the widgets and the font database.
namespace FwFontRules {

struct FamilyName {
    QString family;
    QString foundry;
};
// "Name [Foundry]" split into its parts, each with the first letter of every word
// capitalised; a name without a bracketed foundry is all family.
FamilyName splitFamily(const QString& name);

// The row for the asked family: same family and foundry, else same family, else the
// default font's family, else the last-resort family, else 0; -1 for an empty list.
int chooseFamilyRow(const QStringList& families, const QString& asked, const QString& defaultFamily,
                    const QString& lastResortFamily);
// The row of the asked style, else of its Italic/Oblique twin, else 0; -1 for none.
int chooseStyleRow(const QStringList& styles, const QString& asked);
// The first size not below the asked one, else the last; -1 for none.
int chooseSizeRow(const QList<int>& sizes, int asked);

} // namespace FwFontRules
