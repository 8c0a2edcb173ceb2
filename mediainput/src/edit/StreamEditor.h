// Filter-graph editor of one or more named inputs ("i0", "i1" ...). Each input gets a
// chain composed from its edit settings; a custom graph text may join the chains. With
// stereo 3D a second graph edits the right eye and the two outputs are merged.
//
// Frames pushed in stay the caller's (the graph takes its own reference); frames handed
// out belong to the receiver. Used by one thread at a time.
#pragma once

#include "EditConf.h"
#include "EditorSource.h"
#include "FfHandles.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

struct AVFilterContext;
struct AVFilterGraph;
struct AVFrame;
class MediaStream;
class Stereo3DConverter;

// The pads the editor adds around one input's picture, in output pixels.
struct PadGeometry {
    double left = 0, top = 0, right = 0, bottom = 0;
};

class StreamEditor {
public:
    StreamEditor();
    ~StreamEditor();
    StreamEditor(const StreamEditor&) = delete;
    StreamEditor& operator=(const StreamEditor&) = delete;

    // Walks names, streams and confs in step until one of them runs out. props, when
    // given, fixes each input's source properties; otherwise they come from the streams.
    // A null stream needs props and its media type in mediaTypes.
    // 0 on success, else a negative code and no usable graph.
    int init(const std::string& customGraph, const std::vector<std::string>& names,
             const std::vector<MediaStream*>& streams, const std::vector<const EditConf*>& confs,
             const std::vector<SRC_ST_PROP>* props = nullptr,
             const std::vector<int>* mediaTypes = nullptr);

    // Null frame = end of stream of that input. 1 pushed, 0 no graph or no such input,
    // -1 failed stereo split, AVERROR_EXIT refused by the graph.
    int pushFrame(const std::string& name, AVFrame* frame);

    // Fills the pending outputs when both are empty.
    void pullOutputs();
    // Pulls, then whether a main or second-eye output is pending.
    bool hasOutput();
    bool hasPendingOutput() const { return pendingMain_ || pendingAux_; }
    // Pulls, then hands over the pending main output, else the second-eye one, else null.
    AVFrame* takeOutput();
    // Releases the pending outputs without pulling.
    void dropPending();
    // Pulls and releases until nothing comes.
    void discardAll();
    // Frames (or an end) went in since the graphs were built that may still sit in them.
    bool holdsInput() const;
    // A seek: pending outputs are dropped, and graphs that may still hold frames from before
    // it are built again, as changeInput does for name. 0 or a negative code.
    int restartForSeek(const std::string& name);

    // The input takes props (null: its stream's) and the graphs are rebuilt.
    int changeInput(const std::string& name, const SRC_ST_PROP* props);
    // The input the graph needs next, or an empty name.
    std::string chooseInput();

    void getVideoSize(int* width, int* height) const;
    int getAudioFormat(AUDIOPROP* out) const;
    // left, top, right, bottom; all 0 for an unknown name.
    void getInputPadding(const std::string& name, double pads[4]) const;
    PadGeometry inputPadding(const std::string& name) const;

    int mediaType() const { return mediaType_; }
    bool hasInput(const std::string& name) const { return inputs_.count(name) != 0; }
    bool hasGraph() const;
    // The texts the graphs were last built from.
    const std::string& graphText() const { return mainText_; }
    const std::string& auxGraphText() const { return auxText_; }

private:
    struct Input {
        std::unique_ptr<EditorSource> stream; // null for an input given by props alone
        EditConf conf;
        bool hasProps = false;
        SRC_ST_PROP props{};
        double pads[4] = {0, 0, 0, 0};
        int lastSrcWidth = 0;
        int lastSrcHeight = 0;
        int outWidth = 0;
        int outHeight = 0;
        int position = 0;
        std::string sourceArgs;
    };
    struct Graph {
        ff::FilterGraphPtr graph;
        std::vector<AVFilterContext*> sources; // by input position, owned by the graph
        AVFilterContext* sink = nullptr;
        void reset();
    };

    int composeAndBuild(const std::string& name);
    std::string composeAudio(Input& in);
    std::string composeVideo(const std::string& name, Input& in);
    std::string scaleAndPad(Input& in, CICropAndZoom& rect, int srcWidth, int srcHeight);
    int buildGraph(Graph& g, const std::string& text);
    int pushInto(Graph& g, int position, AVFrame* frame, const char* which);
    bool frameMatches(const Input& in, const AVFrame* frame) const;
    void pullStereo(AVFrame* mainRef, AVFrame* auxRef);
    const Input* inputAt(int position) const;

    std::map<std::string, Input> inputs_;
    int mediaType_ = -1;
    std::string customGraph_;
    Graph main_;
    Graph aux_;
    std::string mainText_;
    std::string auxText_;
    int inLayout_ = 0;
    int outLayout_ = 0;
    bool auxOn_ = false;
    bool swapEyes_ = false;
    bool stereoSplitOnPush_ = false;
    std::unique_ptr<Stereo3DConverter> stereo_;
    ff::FramePtr pendingMain_;
    ff::FramePtr pendingAux_;
    ff::FramePtr spare_; // an empty frame for the next pull
    // Since the graphs were last built: frames pushed, main outputs pulled, an end pushed.
    int64_t framesIn_ = 0;
    int64_t framesOut_ = 0;
    bool endIn_ = false;
};
