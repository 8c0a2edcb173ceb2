// The entry class's constructor and the two parse entry points; the other operations
// live beside this file.

#include "MpPlayer.h"

#include "options/FnOptions.h"

#include <new>
#include <string>
#include <vector>

namespace {

// Nothing may leave an exported operation as an exception.
template <typename F> avMediainputfile* guardedParse(F&& makeWords) {
    try {
        return fnopt_ParseFirstInput(makeWords());
    } catch (...) {
        return nullptr;
    }
}

} // namespace

MpPlayer::MpPlayer(QObject* parent) : QObject(parent) {}

avMediainputfile* MpPlayer::parseFnInput(const QString& input) {
    return guardedParse([&] { return fnopt_SplitInputString(input.toUtf8().toStdString()); });
}

avMediainputfile* MpPlayer::parseFnInputEx(const QStringList& words) {
    return guardedParse([&] {
        std::vector<std::string> list;
        list.reserve(static_cast<size_t>(words.size()));
        for (const QString& w : words)
            list.push_back(w.toUtf8().toStdString());
        return list;
    });
}
