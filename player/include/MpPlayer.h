/*
 * A thin QObject front that keeps no state of its own and reports failure by null, false or 0.
 * init starts SDL and uninit ends it, so they enclose the rest. A host plays in one call, or
 * parses first and passes the input to playFnStruct, and ends with closePlayer. Information calls
 * hand out copies that return through freeFileInfo and freeThumbnail.
 */
#pragma once

// The player library's entry: start and stop the library, open input strings, start
// and end previews, place video widgets, and copy a file's information with an
// optional thumbnail.

#include <QObject>
#include <QString>
#include <QStringList>
#include <cstdint>

#include "MpPlayerExport.h"
#include "MpPlayerRecords.h"

struct avMediainputfile;
class IPlayController;
class MpVideoWidget;
class QWidget;

class MPP_API MpPlayer : public QObject {
    Q_OBJECT
public:
    explicit MpPlayer(QObject* parent = nullptr);

    static bool init();
    static void uninit();

    avMediainputfile* parseFnInput(const QString& input);
    avMediainputfile* parseFnInputEx(const QStringList& words);

    IPlayController* playFnInput(const QString& input, AVPreviewContext* context);
    IPlayController* playFnInputEx(const QStringList& words, AVPreviewContext* context);
    IPlayController* playFnStruct(avMediainputfile* input, AVPreviewContext* context);
    bool closePlayer(IPlayController** controller);

    MpVideoWidget* createVideoWidget(QWidget* host);
    bool destroyVideoWidget(QWidget* host);

    // *info must be null on entry. thumbnail may be null for no picture; a record already in it
    // may carry the wanted width and height.
    static bool getFileInfoAndThumbnail(const QString& input, avMediainputfile** info,
                                        AVFileThumbnail** thumbnail);
    static bool getFileInfoAndThumbnailEx(const QStringList& words, avMediainputfile** info,
                                          AVFileThumbnail** thumbnail);
    static bool freeFileInfo(avMediainputfile** info);
    static bool freeThumbnail(AVFileThumbnail** thumbnail);

    static int checkFontConf(int create);
    static uint64_t get_default_channel_layout(int channels);
    static int rational_reduce(int* num, int* den, int64_t numerator, int64_t denominator,
                               int64_t max);

protected:
    // Static, so the information calls work without a player object.
    static bool getFileInfoAndThumbnailImpl(avMediainputfile* input, avMediainputfile** info,
                                            AVFileThumbnail** thumbnail);
    static bool retrieveStreamExtInfo(avMediainputfile* input, int streamIndex,
                                      AVFileThumbnail** thumbnail);
};
