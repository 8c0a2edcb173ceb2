// How the inputs open the inputs their descriptions name: a nested description, a file with
// the options lent to the current parse. The keyword table that builds inputs sits above
// them, so it installs itself here when the library loads; until then nothing opens.
#pragma once

#include "MediaInputRecords.h"

#include <string>

class MediaInputBase;

class NestedInputOpener {
public:
    // The caller owns the input; null for an unknown keyword or a description nested
    // deeper than the engine follows.
    virtual MediaInputBase* openDescription(const std::string& text) = 0;
    // The options every file opened during the current thread's parse opens with.
    virtual FnInputParams* lentOptions() = 0;
    // Sets a format option in the lent options, leaving the caller's dictionary as it is.
    virtual void setLentFormatOption(const char* key, const char* value) = 0;

protected:
    ~NestedInputOpener() = default;
};

void installNestedInputOpener(NestedInputOpener* opener);
// The installed opener; before one is installed, one that opens nothing and lends no
// options.
NestedInputOpener& nestedInputOpener();
