#pragma once

// XML helpers shared by the foundation classes; not part of the library's interface.

#include <QDomDocument>
#include <QLatin1String>
#include <QString>
#include <QTextCodec>

namespace fwxml {

// Far deeper than any description, reseller file or server answer nests.
constexpr int kMaxDepth = 256;

// How deep the elements of text nest, counted on the markup alone (comments, CDATA,
// processing instructions, declarations and quoted attribute values are skipped);
// counting stops once it passes limit.
inline int nestingDepth(const QString& text, int limit) {
    const int n = text.size();
    auto skipPast = [&text, n](const char* end, int from) {
        const int at = text.indexOf(QLatin1String(end), from);
        return at < 0 ? n : at + int(qstrlen(end));
    };
    auto at = [&text](int i, const char* prefix) {
        return text.midRef(i).startsWith(QLatin1String(prefix));
    };
    int depth = 0;
    int deepest = 0;
    int i = 0;
    while ((i = text.indexOf(QLatin1Char('<'), i)) >= 0) {
        if (at(i, "<!--")) {
            i = skipPast("-->", i + 4);
            continue;
        }
        if (at(i, "<![CDATA[")) {
            i = skipPast("]]>", i + 9);
            continue;
        }
        if (at(i, "<?")) {
            i = skipPast("?>", i + 2);
            continue;
        }
        const bool closing = at(i, "</");
        const bool declaration = at(i, "<!");
        // A tag runs to the first '>' outside quotes; a declaration also outside its
        // internal subset, whose comments may hold any character.
        QChar quote;
        int brackets = 0;
        int j = i + 1;
        for (; j < n; ++j) {
            const QChar c = text.at(j);
            if (!quote.isNull()) {
                if (c == quote)
                    quote = QChar();
            } else if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                quote = c;
            } else if (declaration && at(j, "<!--")) {
                j = skipPast("-->", j + 4) - 1;
            } else if (declaration && c == QLatin1Char('[')) {
                ++brackets;
            } else if (declaration && c == QLatin1Char(']')) {
                --brackets;
            } else if (c == QLatin1Char('>') && brackets <= 0) {
                break;
            }
        }
        if (closing) {
            --depth;
        } else if (!declaration && text.at(j - 1) != QLatin1Char('/')) {
            deepest = qMax(deepest, ++depth);
            if (deepest > limit)
                break;
        }
        i = j + 1;
        if (i >= n)
            break;
    }
    return deepest;
}

// QDomDocument::setContent, refusing first a text nested deeper than kMaxDepth: the
// DOM parser recurses once per level and runs out of stack on a deep enough text.
inline bool setContent(QDomDocument& doc, const QString& text) {
    if (nestingDepth(text, kMaxDepth) > kMaxDepth)
        return false;
    return doc.setContent(text);
}

// The same for raw bytes (a server answer): the depth is counted on the decoded text,
// and the DOM parser still sees the bytes so it honours the declared encoding.
inline bool setContent(QDomDocument& doc, const QByteArray& bytes) {
    QTextCodec* utf8 = QTextCodec::codecForName("UTF-8");
    const QString text = QTextCodec::codecForUtfText(bytes, utf8)->toUnicode(bytes);
    if (nestingDepth(text, kMaxDepth) > kMaxDepth)
        return false;
    return doc.setContent(bytes);
}

} // namespace fwxml
