// The stream behind one editor input, as far as the editor asks it. The streams live in a
// layer above the editor: that layer answers through this class and installs its maker
// when the library loads, so the editor needs nothing of the streams' own class.
#pragma once

#include "EditConf.h"

#include <memory>
#include <string>

class MediaStream;
class StreamEditor;

class EditorSource {
public:
    virtual ~EditorSource() = default;
    virtual int mediaType() = 0;
    virtual void getSrcProp(SRC_ST_PROP* props) = 0;
    virtual bool isEOF() = 0;
    // Nonzero when the stream followed the change of another input and its own
    // properties changed with it.
    virtual int onEditorChanged(StreamEditor* editor, const std::string& changedName,
                                SRC_ST_PROP* changedProps) = 0;
};

using EditorSourceMaker = std::unique_ptr<EditorSource> (*)(MediaStream* stream);

void installEditorSourceMaker(EditorSourceMaker maker);
// Null for a null stream, or before the streams' layer installed its maker.
std::unique_ptr<EditorSource> editorSourceOf(MediaStream* stream);
