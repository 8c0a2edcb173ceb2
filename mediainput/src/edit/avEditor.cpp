#include "avEditor.h"

#include "CLocale.h"
#include "CropZoom.h"
#include "EditorExports.h"
#include "EditorSource.h"
#include "MediaInputRecords.h"
#include "MiLog.h"
#include "MiLogTags.h"
#include "StreamEditor.h"
#include "SubRect.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/frame.h>
}

#include <cstring>
#include <new>

namespace {

constexpr const char* kTag = mitag::kEditorExports;

StreamEditor* editorOf(void* handle) {
    return static_cast<StreamEditor*>(handle);
}

std::string inputName(int n) {
    return formatC("i%d", n);
}

// Nothing may leave an exported function as an exception.
template <typename F> int guarded(F&& body) {
    try {
        return body();
    } catch (const std::bad_alloc&) {
        miLog(kTag, MI_LOG_ERROR, "out of memory in the stream editor");
    } catch (...) {
        miLog(kTag, MI_LOG_ERROR, "unexpected failure in the stream editor");
    }
    return -1;
}

// Asks the stream behind a host's record for its source properties; false without one.
bool askSourceProps(MediaStream* stream, SRC_ST_PROP* out) {
    const std::unique_ptr<EditorSource> source = editorSourceOf(stream);
    if (!source)
        return false;
    source->getSrcProp(out);
    return true;
}

struct EditorInputs {
    std::vector<std::string> names;
    std::vector<MediaStream*> streams;
    std::vector<EditConf> confs;
    std::vector<SRC_ST_PROP> props;
    std::vector<int> types;
};

// Builds the editor from the collected inputs into *handle; -1 leaves it null.
int createFrom(void** handle, const char* graph, EditorInputs& in, bool withProps) {
    std::vector<const EditConf*> confs;
    for (const EditConf& c : in.confs)
        confs.push_back(&c);
    auto editor = std::make_unique<StreamEditor>();
    if (editor->init(graph ? graph : "", in.names, in.streams, confs,
                     withProps ? &in.props : nullptr, &in.types) < 0)
        return -1;
    *handle = editor.release();
    return 0;
}

} // namespace

EditConf editConfFromAV(const AVEditConf& from, int position) {
    EditConf conf;
    if (from.enableCropZoom) {
        conf.cropOn = true;
        conf.cropZoom = from.cropZoom;
        conf.outWidth = from.outWidth;
        conf.outHeight = from.outHeight;
        if (static_cast<long long>(from.aspectNum) * from.aspectDen == 0) {
            conf.aspectNum = from.outWidth;
            conf.aspectDen = from.outHeight;
        } else {
            conf.aspectNum = from.aspectNum;
            conf.aspectDen = from.aspectDen;
        }
        conf.padAllowed = true;
    }
    if (from.enableEffectA) {
        conf.volumeOn = true;
        conf.volume = from.effectA.volume;
    }
    if (from.enableEffectV) {
        conf.effectOn = true;
        conf.effect = from.effectV;
    }
    if (from.enable3D) {
        miLog(kTag, MI_LOG_INFO, "stream %d has 3d setting, input type: %d", position,
              from.video3D.inputLayout);
        conf.stereoOn = true;
        conf.video3D = from.video3D;
    }
    return conf;
}

int avEditor_createEditor(void** editor, const char* graph, int count, const char* const* names,
                          avMediaInputStream* const* streams, AVEditConf* const* confs,
                          SRC_ST_PROP* const* props) {
    if (!editor || *editor || count <= 0 || !names || !streams || !confs)
        return -1;
    return guarded([&] {
        EditorInputs in;
        for (int i = 0; i < count; ++i) {
            if (!names[i] || !streams[i] || !confs[i])
                return -1;
            MediaStream* stream = streams[i]->stream;
            SRC_ST_PROP prop{};
            if (props && props[i])
                prop = *props[i];
            else if (!askSourceProps(stream, &prop))
                return -1; // nothing to describe the source
            if (streams[i]->mediaType == AVMEDIA_TYPE_VIDEO)
                miLog(kTag, MI_LOG_INFO, "to construct an editor for video, width: %d, height: %d",
                      prop.video.width, prop.video.height);
            in.names.emplace_back(names[i]);
            in.streams.push_back(stream);
            in.confs.push_back(editConfFromAV(*confs[i], i));
            in.props.push_back(prop);
            in.types.push_back(streams[i]->mediaType);
        }
        return createFrom(editor, graph, in, true);
    });
}

int avEditor_createAudioEditor(void** editor, const char* graph, const char* name,
                               avMediaInputStream* stream, AVEditConf* conf, SRC_ST_PROP* props,
                               AUDIOPROP* format) {
    if (!editor || *editor || !name || !stream || !conf || (!props && !stream->stream))
        return -1;
    return guarded([&] {
        EditorInputs in;
        in.names.emplace_back(name);
        in.streams.push_back(stream->stream);
        in.confs.push_back(editConfFromAV(*conf, 0));
        if (format)
            in.confs.back().setAudioFormat(*format);
        if (props)
            in.props.push_back(*props);
        in.types.push_back(stream->mediaType);
        return createFrom(editor, graph, in, props != nullptr);
    });
}

int avEditor_closeEditor(void** editor) {
    if (!editor || !*editor)
        return -1;
    StreamEditor* e = editorOf(*editor);
    e->dropPending();
    delete e;
    *editor = nullptr;
    return 0;
}

int avEditor_chooseInputID(void* editor) {
    if (!editor)
        return -1;
    return guarded([&] {
        const std::string name = editorOf(editor)->chooseInput();
        if (name == "i0")
            return 0;
        if (name == "i1")
            return 1;
        return -1;
    });
}

int avEditor_pushFrames(void* editor, int n, AVFrame* frame) {
    if (!editor)
        return -1;
    return guarded([&] { return editorOf(editor)->pushFrame(inputName(n), frame); });
}

int avEditor_hasOutput(void* editor) {
    if (!editor)
        return -1;
    return guarded([&] { return editorOf(editor)->hasOutput() ? 1 : 0; });
}

int avEditor_getOutput(void* editor, AVFrame** out) {
    if (!editor || !out)
        return -1;
    *out = nullptr;
    return guarded([&] {
        *out = editorOf(editor)->takeOutput();
        return 0;
    });
}

int avEditor_discardAll(void* editor) {
    if (!editor)
        return -1;
    return guarded([&] {
        editorOf(editor)->discardAll();
        return 0;
    });
}

int avEditor_changeStreamProp(void* editor, int n, SRC_ST_PROP* props) {
    if (!editor)
        return -1;
    return guarded([&] { return editorOf(editor)->changeInput(inputName(n), props); });
}

int avEditor_getStreamProp(avMediaInputStream* stream, SRC_ST_PROP* out) {
    if (!stream || !stream->stream || !out)
        return -1;
    return guarded([&] { return askSourceProps(stream->stream, out) ? 0 : -1; });
}

int avEditor_getStreamPadding(void* editor, int n, AVCropAndPad* out) {
    if (!out)
        return -1;
    std::memset(out, 0, sizeof(*out));
    if (!editor)
        return -1;
    return guarded([&] {
        double pads[4];
        editorOf(editor)->getInputPadding(inputName(n), pads);
        out->padLeft = static_cast<int>(pads[0]);
        out->padTop = static_cast<int>(pads[1]);
        out->padRight = static_cast<int>(pads[2]);
        out->padBottom = static_cast<int>(pads[3]);
        return 0;
    });
}

int avUtil_parseCropAndZoom(const CICropAndZoom* zoom, const _vfd* src, const _vfd* dst,
                            AVCropAndPad* out) {
    if (!zoom || !src || !dst || !out)
        return -1;
    CICropAndZoom rect = *zoom;
    double pads[4];
    cropZoomGeometry(rect, *src, *dst, pads);
    out->cropLeft = rect.x;
    out->cropTop = rect.y;
    out->cropRight = src->width - rect.width - rect.x;
    out->cropBottom = src->height - rect.height - rect.y;
    out->padLeft = static_cast<int>(pads[0]);
    out->padTop = static_cast<int>(pads[1]);
    out->padRight = static_cast<int>(pads[2]);
    out->padBottom = static_cast<int>(pads[3]);
    return 0;
}

int avUtil_renderSubRect(uint8_t* picture, int lineSize, int width, int height,
                         const AVSubtitleRect* rect) {
    if (!picture || !rect)
        return -1;
    blendSubRect(picture, lineSize, width, height, *rect);
    return 0;
}
