// The process-wide table of input keywords and the options lent to one parse.
//
// A description is a bare file name (read as "normal" with "fn:" and the whole text) or a
// keyword, "=" and its parameter text. The keyword table is built once and never torn
// down. The options lent by avMedia_ParseInputFile belong to the thread that parses:
// another thread's parse never sees them.
#pragma once

#include "MediaInputRecords.h"

#include <map>
#include <memory>
#include <string>

class MediaInputBase;

// Builds one input from the parameter text of its keyword; always an object.
using InputCreator = MediaInputBase* (*)(const std::string& params);

// Constructs T and runs its items; every keyword's creator is one of these.
template <class T> MediaInputBase* createInput(const std::string& params) {
    std::unique_ptr<T> input(new T());
    input->parseParams(params);
    return input.release();
}

class MediaInputRegistry {
public:
    static MediaInputRegistry& instance();

    // Null for an unknown keyword (compared exactly).
    InputCreator creator(const std::string& keyword) const;

    // The options every file opened during the current thread's parse opens with; all
    // zero when none were lent.
    FnInputParams* lentOptions();
    // Copies the record (its pointers stay the caller's); null lends nothing.
    void lendOptions(const FnInputParams* options);
    // Back to nothing lent; frees what the engine added for the parse.
    void clearLentOptions();
    // Sets a format option in the lent options. The caller's dictionary is copied first,
    // so it is never changed.
    void setLentFormatOption(const char* key, const char* value);

private:
    MediaInputRegistry();
    std::map<std::string, InputCreator> kinds_;
};

// Builds the input of a description; null for an unknown keyword or a description that
// nests deeper than the engine follows.
MediaInputBase* parseInputDescription(const std::string& text);
