#pragma once

// The pieces of the file-information calls that stand on their own: the copy of an
// opened input's record and the thumbnail grab.

#include <QStringList>

struct AVFileThumbnail;
struct AVFrame;
struct avMediainputfile;

namespace mpinfo {

// A copy of the input's record that owns everything it points to and outlives the input;
// null when memory ran out.
avMediainputfile* cloneFileInfo(const avMediainputfile* input);
// Frees a copy made by cloneFileInfo.
void releaseFileInfo(avMediainputfile* info);

// Reads the started input until a frame of the stream is chosen (an intra picture, else
// the 11th frame) and makes the thumbnail of it into the slot.
void grabThumbnail(avMediainputfile* input, int streamIndex, AVFileThumbnail** slot);
// Scales the frame into the slot's record (allocated when the slot is null).
void makeThumbnail(const AVFrame* frame, AVFileThumbnail** slot);

// The words of the quick thumbnail pass: each "normal=" description with a comma that no
// backslash escapes gets the trim item after that comma; the rest stay as they are.
QStringList trimmedForThumbnail(const QStringList& words);

} // namespace mpinfo
