#pragma once

// XML helpers shared by the foundation classes; not part of the library's interface.

#include <QByteArray>
#include <QDomDocument>
#include <QLatin1String>
#include <QRegularExpression>
#include <QString>
#include <QTextCodec>
#include <QXmlStreamReader>

namespace fwxml {

// Far deeper than any description, reseller file or server answer nests.
constexpr int kMaxDepth = 256;
// Far larger than any of them; a larger text or answer counts as malformed.
constexpr int kMaxBytes = 1024 * 1024;

// The bytes of a server answer or file as the XML parser reads them: a byte-order mark,
// else the pattern of "<" in UTF-32 or UTF-16, else the declared encoding, else UTF-8.
// False for an encoding that no codec here knows.
inline bool decode(const QByteArray& bytes, QString& text) {
    QTextCodec* codec = QTextCodec::codecForUtfText(bytes, nullptr);
    if (!codec && bytes.size() >= 4) {
        const char* b = bytes.constData();
        const char* name = nullptr;
        if (b[0] == 0 && b[1] == 0 && b[2] == 0 && b[3] == '<')
            name = "UTF-32BE";
        else if (b[0] == '<' && b[1] == 0 && b[2] == 0 && b[3] == 0)
            name = "UTF-32LE";
        else if (b[0] == 0 && b[1] == '<')
            name = "UTF-16BE";
        else if (b[0] == '<' && b[1] == 0)
            name = "UTF-16LE";
        if (name)
            codec = QTextCodec::codecForName(name);
    }
    if (!codec) {
        QByteArray encoding = "UTF-8";
        if (bytes.startsWith("<?xml")) {
            const int end = bytes.indexOf("?>");
            static const QRegularExpression declared(
                QStringLiteral("encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
            const QRegularExpressionMatch m =
                declared.match(QString::fromLatin1(bytes.left(end < 0 ? 0 : end)));
            if (m.hasMatch())
                encoding = m.captured(1).toLatin1();
        }
        codec = QTextCodec::codecForName(encoding);
        if (!codec)
            return false;
    }
    text = codec->toUnicode(bytes);
    if (text.startsWith(QChar(0xFEFF)))
        text.remove(0, 1);
    return true;
}

// Whether the DOM parser may be handed the text: well-formed to a streaming parser that
// keeps no stack, nested no deeper than kMaxDepth (the DOM parser recurses once per level
// and runs out of stack on a deep enough text), without a document type declaration
// (none of these files needs one; its entities could nest or expand without bound) and
// without entity references beyond the predefined ones.
inline bool isSafe(const QString& text) {
    if (text.size() > kMaxBytes)
        return false;
    QXmlStreamReader reader(text);
    int depth = 0;
    while (!reader.atEnd()) {
        switch (reader.readNext()) {
        case QXmlStreamReader::StartElement:
            if (++depth > kMaxDepth)
                return false;
            break;
        case QXmlStreamReader::EndElement:
            --depth;
            break;
        case QXmlStreamReader::DTD:
        case QXmlStreamReader::EntityReference:
            return false;
        default:
            break;
        }
    }
    return !reader.hasError();
}

// QDomDocument::setContent on a text that passed isSafe.
inline bool setContent(QDomDocument& doc, const QString& text) {
    return isSafe(text) && doc.setContent(text);
}

// The same for raw bytes (a server answer): decoded once, and the DOM parser is handed
// that same text, so the check and the parser cannot read the bytes differently.
inline bool setContent(QDomDocument& doc, const QByteArray& bytes) {
    QString text;
    return bytes.size() <= kMaxBytes && decode(bytes, text) && setContent(doc, text);
}

} // namespace fwxml
