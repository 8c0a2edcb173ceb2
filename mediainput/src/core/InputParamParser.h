#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

// Reads the parameter text of an input description: comma-separated items, each
// "key:value" (an item without ':' is both key and value). A backslash directly before a
// comma keeps the comma inside the item; each level of parsing removes one such backslash.
class InputParamParser {
public:
    using Handler = std::function<void(const std::string& value)>;

    InputParamParser() = default;
    virtual ~InputParamParser() = default;
    InputParamParser(const InputParamParser&) = delete;
    InputParamParser& operator=(const InputParamParser&) = delete;

    // Takes the item that starts at start into item; returns the position of the comma
    // that ended it, or -1 when it ran to the end of the text.
    virtual long nextToken(const std::string& text, size_t start, std::string* item);
    virtual void splitKeyValue(const std::string& item, std::string* key, std::string* value);
    // Called once after the last item: the input builds its stream table here.
    virtual void onParsed() = 0;

    // Runs every item through its handler, left to right, then onParsed.
    void parseParams(const std::string& text);

    void registerKey(const std::string& key, Handler handler);
    void removeKey(const std::string& key);
    bool hasKey(const std::string& key) const { return handlers_.count(key) != 0; }

private:
    std::map<std::string, Handler> handlers_;
};

// Splits a value at every ':'; empty pieces between colons stay, a final empty piece
// is dropped.
std::vector<std::string> splitStrings(const std::string& value);
// The same pieces read as decimal integers the way atoi reads them (out is emptied first).
void splitInts(const std::string& value, std::vector<int>* out);
// splitInts, then whether exactly count values came out.
bool splitIntsExactly(const std::string& value, size_t count, std::vector<int>* out);

// atoi/atol/atof of the C library, but saturating instead of overflowing and always in
// the C locale, whatever locale the host set.
int64_t parseIntC(const std::string& text);
int parseIntC32(const std::string& text);
double parseDoubleC(const std::string& text);
// Truncates toward zero like a cast, but NaN gives 0 and out-of-range values saturate.
int truncToInt(double v);
