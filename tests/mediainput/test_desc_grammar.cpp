// The grammar every input description shares: items, the backslash-comma escape,
// key:value splitting and the list helpers.
#include "InputParamParser.h"

#include <gtest/gtest.h>

#include <climits>
#include <clocale>
#include <string>
#include <vector>

namespace {

// Records "key=value" for every item that reached a handler.
class Recorder : public InputParamParser {
public:
    Recorder() {
        for (const char* key : {"a", "b", "fn", "sts"})
            registerKey(key, [this, k = std::string(key)](const std::string& v) {
                seen.push_back(k + "=" + v);
            });
    }
    void onParsed() override { ++parsedCalls; }
    std::vector<std::string> seen;
    int parsedCalls = 0;
};

struct ItemsRow {
    const char* text;
    std::vector<std::string> expected;
};

const ItemsRow kItemRows[] = {
    {"", {}},
    {"a:1", {"a=1"}},
    {",a:1", {"a=1"}},                            // leading comma: an empty first item
    {"a:1,,b:2", {"a=1", "b=2"}},                 // the empty item between is skipped
    {"a:1,", {"a=1"}},                            // trailing comma adds an empty item
    {"fn", {"fn=fn"}},                            // no colon: key and value are the whole item
    {"a:", {}},                                   // empty value
    {":1", {}},                                   // empty key
    {"zz:1,a:2", {"a=2"}},                        // unknown key
    {"a:1,a:2", {"a=1", "a=2"}},                  // each occurrence runs its handler
    {"a:1:2:3", {"a=1:2:3"}},                     // further colons belong to the value
    {"a:b=c", {"a=b=c"}},                         // so do further '='
    {"a:x\\,y,b:2", {"a=x,y", "b=2"}},            // one backslash keeps the comma
    {"a:x\\\\,y", {"a=x\\,y"}},                   // two leave an escaped comma for the next level
    {"fn:C:\\dir\\f.mp4", {"fn=C:\\dir\\f.mp4"}}, // other backslashes stay
    {"a:\\", {"a=\\"}},
    {"a:\\,b:1", {"a=,b:1"}},
    {"\\,", {}}, // item "," has no handler
    {",,,,", {}},
    {"b:\\,\\,\\,", {"b=,,,"}},
};

TEST(DescriptionGrammar, ItemsReachTheirHandlersLeftToRight) {
    for (const ItemsRow& row : kItemRows) {
        SCOPED_TRACE(row.text);
        Recorder r;
        r.parseParams(row.text);
        EXPECT_EQ(r.seen, row.expected);
        EXPECT_EQ(r.parsedCalls, 1);
    }
}

TEST(DescriptionGrammar, NextTokenReportsTheEndingCommaOrMinusOne) {
    Recorder r;
    std::string item;
    EXPECT_EQ(r.nextToken("ab,cd", 0, &item), 2);
    EXPECT_EQ(item, "ab");
    EXPECT_EQ(r.nextToken("ab,cd", 3, &item), -1);
    EXPECT_EQ(item, "cd");
    EXPECT_EQ(r.nextToken(",x", 0, &item), 0);
    EXPECT_EQ(item, "");
    EXPECT_EQ(r.nextToken("a\\,b,c", 0, &item), 4);
    EXPECT_EQ(item, "a,b");
    EXPECT_EQ(r.nextToken("abc", 10, &item), -1); // past the end: nothing
    EXPECT_EQ(item, "");
}

// Each nested level strips one backslash before a comma: the outer "fn" value is parsed
// again as the inner level's parameter text.
class Nesting : public InputParamParser {
public:
    explicit Nesting(std::vector<std::string>* inner) {
        registerKey("fn", [inner](const std::string& v) {
            Recorder r;
            r.parseParams(v);
            inner->insert(inner->end(), r.seen.begin(), r.seen.end());
        });
        registerKey("b", [this](const std::string& v) { outer.push_back("b=" + v); });
    }
    void onParsed() override {}
    std::vector<std::string> outer;
};

TEST(DescriptionGrammar, NestedValueNeedsOneBackslashPerLevel) {
    std::vector<std::string> inner;
    Nesting n(&inner);
    n.parseParams("b:1,fn:a:x\\\\,y\\,b:2,b:3");
    EXPECT_EQ(n.outer, (std::vector<std::string>{"b=1", "b=3"}));
    EXPECT_EQ(inner, (std::vector<std::string>{"a=x,y", "b=2"}));
}

TEST(DescriptionGrammar, RemovedKeyIsNoLongerHandled) {
    Recorder r;
    r.removeKey("fn");
    EXPECT_FALSE(r.hasKey("fn"));
    r.parseParams("fn:x,a:1");
    EXPECT_EQ(r.seen, (std::vector<std::string>{"a=1"}));
}

struct StringsRow {
    const char* value;
    std::vector<std::string> expected;
};

TEST(DescriptionLists, SplitStringsKeepsInnerEmptiesAndDropsTheLast) {
    const StringsRow rows[] = {
        {"", {}},    {"a", {"a"}},         {"a:", {"a"}},    {"a::b", {"a", "", "b"}},
        {":", {""}}, {"0:1:", {"0", "1"}}, {"::", {"", ""}},
    };
    for (const StringsRow& row : rows) {
        SCOPED_TRACE(row.value);
        EXPECT_EQ(splitStrings(row.value), row.expected);
    }
}

TEST(DescriptionLists, SplitIntsReadsLikeAtoiAndSaturates) {
    std::vector<int> out = {7, 7};
    splitInts(" 12x:-3:+4:abc::99999999999:-99999999999", &out);
    EXPECT_EQ(out, (std::vector<int>{12, -3, 4, 0, 0, INT_MAX, INT_MIN}));
    splitInts("", &out);
    EXPECT_TRUE(out.empty());
}

TEST(DescriptionLists, NumbersReadInTheCLocaleWhateverTheHostSet) {
    const char* old = std::setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    EXPECT_DOUBLE_EQ(parseDoubleC("300.9"), 300.9);
    EXPECT_DOUBLE_EQ(parseDoubleC(" -1.5"), -1.5);
    EXPECT_DOUBLE_EQ(parseDoubleC("+2"), 2.0);
    EXPECT_DOUBLE_EQ(parseDoubleC("1e3x"), 1000.0);
    EXPECT_DOUBLE_EQ(parseDoubleC("abc"), 0.0);
    EXPECT_DOUBLE_EQ(parseDoubleC("--1"), 0.0);
    EXPECT_DOUBLE_EQ(parseDoubleC(""), 0.0);
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german)
        GTEST_SKIP() << "de_DE.UTF-8 not installed";
}

TEST(DescriptionLists, TruncationNeverOverflows) {
    EXPECT_EQ(truncToInt(300.9), 300);
    EXPECT_EQ(truncToInt(-2.7), -2);
    EXPECT_EQ(truncToInt(1e300), INT_MAX);
    EXPECT_EQ(truncToInt(-1e300), INT_MIN);
    EXPECT_EQ(truncToInt(parseDoubleC("nan")), 0);
    EXPECT_EQ(parseIntC("9223372036854775808"), INT64_MAX);
    EXPECT_EQ(parseIntC("-9223372036854775809"), INT64_MIN);
}

} // namespace
