/*
 * Turns a parameter text such as "key:value,key:value" into calls of registered handlers, and
 * offers forgiving number readers for their values. parseParams() drives it: nextToken() cuts at
 * commas, splitKeyValue() at the first colon, and onParsed() follows once after the last item. Bad
 * numbers become 0 or the nearest limit instead of an error, so callers that care must check the
 * count of values themselves.
 */
#include "InputParamParser.h"

#include <cctype>
#include <charconv>
#include <climits>

// Returns the position of the comma that ended the item, or -1 after the last one. For
// "fn:a\,b,x:1" the comma at 5 is escaped, so the item becomes "fn:a,b" and 7 is returned.
long InputParamParser::nextToken(const std::string& text, size_t start, std::string* item) {
    item->clear();
    if (start > text.size())
        return -1;
    size_t from = start;
    size_t search = start;
    for (;;) {
        size_t comma = text.find(',', search);
        if (comma == std::string::npos) {
            item->append(text, from, std::string::npos);
            return -1;
        }
        if (comma > from && text[comma - 1] == '\\') {
            item->append(text, from, comma - 1 - from);
            item->push_back(',');
            from = search = comma + 1;
            continue;
        }
        item->append(text, from, comma - from);
        return static_cast<long>(comma);
    }
}

// Only the first colon splits, so "fn:file:a.png" gives "fn" and "file:a.png". An item without a
// colon is its own value, which lets a bare keyword pass the empty-value test in parseParams().
void InputParamParser::splitKeyValue(const std::string& item, std::string* key,
                                     std::string* value) {
    size_t colon = item.find(':');
    if (colon == std::string::npos) {
        *key = item;
        *value = item;
        return;
    }
    *key = item.substr(0, colon);
    *value = item.substr(colon + 1);
}

void InputParamParser::parseParams(const std::string& text) {
    size_t pos = 0;
    std::string item, key, value;
    for (;;) {
        long end = nextToken(text, pos, &item);
        splitKeyValue(item, &key, &value);
        // Items with an empty key or value and unknown keys are skipped silently; a repeated key
        // calls its handler again, in text order.
        if (!key.empty() && !value.empty()) {
            auto it = handlers_.find(key);
            if (it != handlers_.end()) {
                // A handler may touch the table (a nested parse of the same kind).
                Handler handler = it->second;
                handler(value);
            }
        }
        if (end < 0)
            break;
        pos = static_cast<size_t>(end) + 1;
    }
    onParsed();
}

// Registering a key again replaces its handler.
void InputParamParser::registerKey(const std::string& key, Handler handler) {
    handlers_[key] = std::move(handler);
}

void InputParamParser::removeKey(const std::string& key) {
    handlers_.erase(key);
}

// Empty pieces in the middle are kept but a trailing one is dropped: "1::2:" gives "1", "" and
// "2", which splitInts() reads as 1, 0, 2.
std::vector<std::string> splitStrings(const std::string& value) {
    std::vector<std::string> pieces;
    size_t from = 0;
    for (;;) {
        size_t colon = value.find(':', from);
        if (colon == std::string::npos) {
            if (from < value.size())
                pieces.push_back(value.substr(from));
            return pieces;
        }
        pieces.push_back(value.substr(from, colon - from));
        from = colon + 1;
    }
}

void splitInts(const std::string& value, std::vector<int>* out) {
    out->clear();
    for (const std::string& piece : splitStrings(value))
        out->push_back(parseIntC32(piece));
}

// The values are left in out even when the count is wrong.
bool splitIntsExactly(const std::string& value, size_t count, std::vector<int>* out) {
    splitInts(value, out);
    return out->size() == count;
}

namespace {

// Leading white space and one optional sign, as the C library's number readers take them.
bool skipSpaceAndSign(const std::string& text, size_t* i) {
    while (*i < text.size() && std::isspace(static_cast<unsigned char>(text[*i])))
        ++*i;
    bool negative = false;
    if (*i < text.size() && (text[*i] == '+' || text[*i] == '-'))
        negative = text[(*i)++] == '-';
    return negative;
}

} // namespace

// Stops at the first character that is not a digit: "12abc" is 12 and "abc" is 0.
int64_t parseIntC(const std::string& text) {
    size_t i = 0;
    bool negative = skipSpaceAndSign(text, &i);
    int64_t result = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int digit = text[i] - '0';
        // Tested before multiplying, since signed overflow is undefined. Negative numbers are
        // built downwards, so INT64_MIN itself can be read.
        if (!negative && result > (INT64_MAX - digit) / 10)
            return INT64_MAX;
        if (negative && result < (INT64_MIN + digit) / 10)
            return INT64_MIN;
        result = negative ? result * 10 - digit : result * 10 + digit;
    }
    return result;
}

int parseIntC32(const std::string& text) {
    int64_t v = parseIntC(text);
    if (v > INT_MAX)
        return INT_MAX;
    if (v < INT_MIN)
        return INT_MIN;
    return static_cast<int>(v);
}

double parseDoubleC(const std::string& text) {
    size_t i = 0;
    bool negative = skipSpaceAndSign(text, &i);
    // from_chars accepts a minus of its own, so without this test "+-5" would be read as -5.
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        return 0.0;
    double v = 0.0;
    auto res = std::from_chars(text.data() + i, text.data() + text.size(), v);
    if (res.ec != std::errc())
        return 0.0;
    return negative ? -v : v;
}

// Casting a NaN or an out-of-range double to int is undefined, so NaN becomes 0 and the rest is
// clamped; -2.7 becomes -2.
int truncToInt(double v) {
    if (!(v == v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}
