// The two widget styles: no focus rectangle in item views, no etched disabled text.
#include "Framework.h"
#include "FwItemViewCustomStyle.h"
#include "FwTestKit.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QListView>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOptionFocusRect>

#include <functional>

namespace {

using mp::test::FwLayout;

// Each call starts from a fresh white image of the same size, so two results compare equal exactly
// when the same pixels were set. The callback must not keep the painter, which lives only for this
// call.
QImage paint(const std::function<void(QPainter&)>& draw) {
    QImage image(120, 40, QImage::Format_ARGB32);
    image.fill(Qt::white);
    QPainter painter(&image);
    draw(painter);
    return image;
}

// Looks for the exact colour value. A blend from antialiasing does not count, and one pure pixel
// is enough to return true.
bool hasColour(const QImage& image, QRgb colour) {
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, y) == colour)
                return true;
    return false;
}

// The option carries its own black text colour and white background, so the frame stands out
// against the white image.
QImage focusFrame(QStyle& style) {
    return paint([&style](QPainter& p) {
        QStyleOptionFocusRect option;
        option.rect = QRect(5, 5, 100, 20);
        option.palette.setColor(QPalette::WindowText, Qt::black);
        option.backgroundColor = Qt::white;
        style.drawPrimitive(QStyle::PE_FrameFocusRect, &option, &p);
    });
}

TEST(ItemViewStyle, DrawsNoFocusRectangleAndEverythingElseAsItsBase) {
    mp::test::qtApp();
    // Both styles get a separate instance of the same factory style, so a difference between the
    // pictures comes from the custom layer.
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Windows")));
    FwItemViewCustomStyle custom(QStyleFactory::create(QStringLiteral("Windows")));
    const QImage blank = paint([](QPainter&) {});
    // Without this check a base style that painted nothing would make the next comparison pass for
    // the wrong reason.
    ASSERT_NE(focusFrame(*plain), blank); // the base does draw one
    EXPECT_EQ(focusFrame(custom), blank);

    // A raised button panel stands in for the primitives that must pass through to the base
    // unchanged.
    auto panel = [](QStyle& style) {
        return paint([&style](QPainter& p) {
            QStyleOption option;
            option.rect = QRect(5, 5, 100, 20);
            option.state = QStyle::State_Enabled | QStyle::State_Raised;
            style.drawPrimitive(QStyle::PE_PanelButtonCommand, &option, &p);
        });
    };
    EXPECT_EQ(panel(custom), panel(*plain));
}

TEST(ItemViewStyle, CustomizeWidgetStyleNeedsThePlatformStyle) {
    FwLayout layout;
    QListView view;
    // Kept to show that the refused call leaves the view's style pointer alone.
    QStyle* before = view.style();
    ASSERT_EQ(Framework::platformStyle(), nullptr); // before start-up
    EXPECT_FALSE(Framework::customizeWidgetStyle(&view));
    EXPECT_EQ(view.style(), before);

    layout.write(QStringLiteral("product/product.xml"), "<Info/>");
    static char name[] = "host";
    char* argv[] = {name, nullptr};
    Framework::init(0, 1, argv);
    ASSERT_NE(Framework::platformStyle(), nullptr);
    EXPECT_TRUE(Framework::customizeWidgetStyle(&view));
    auto* custom = qobject_cast<FwItemViewCustomStyle*>(view.style());
    ASSERT_NE(custom, nullptr);
    // Comparing object names rather than pointers allows the base to be another instance of the
    // platform's style.
    EXPECT_EQ(custom->baseStyle()->objectName(), Framework::platformStyle()->objectName());
    // One style object per call.
    QListView other;
    EXPECT_TRUE(Framework::customizeWidgetStyle(&other));
    QStyle* second = other.style();
    EXPECT_NE(second, view.style());
    // The framework leaves the styles to their widgets' owner.
    view.setStyle(nullptr);
    // Both views let go of their styles before the deletes. In the other order they would still
    // point at destroyed objects.
    other.setStyle(nullptr);
    delete custom;
    delete second;
    Framework::uninit();
}

// One way of painting text; shadowRemoved picks between the two kinds of check at the end of the
// test.
struct EtchRow {
    const char* name;
    bool enabled;
    const char* text;
    QPalette::ColorRole role;
    bool shadowRemoved;
};

class NoEtch : public ::testing::TestWithParam<EtchRow> {};

// "Windows" etches disabled text with the Light colour, painted here in pure red.
TEST_P(NoEtch, RemovesOnlyTheShadowOfDisabledText) {
    mp::test::qtApp();
    const EtchRow& row = GetParam();
    std::unique_ptr<QStyle> plain(QStyleFactory::create(QStringLiteral("Windows")));
    FwCustomStyleNoEtch noEtch(QStyleFactory::create(QStringLiteral("Windows")));
    QPalette palette;
    // Setting a role without naming a colour group sets it for all groups, so disabled text gets
    // the red shadow too.
    palette.setColor(QPalette::Light, QColor(255, 0, 0));
    auto draw = [&](QStyle& style) {
        return paint([&](QPainter& p) {
            QFont font = p.font();
            // A size in pixels keeps the label independent of the screen's resolution, so it fits
            // the fixed rectangle.
            font.setPixelSize(20);
            p.setFont(font);
            style.drawItemText(&p, QRect(2, 2, 116, 36), Qt::AlignLeft | Qt::AlignTop, palette,
                               row.enabled, QString::fromUtf8(row.text), row.role);
        });
    };
    const QImage mine = draw(noEtch);
    const QImage theirs = draw(*plain);
    const QRgb red = qRgb(255, 0, 0);
    if (row.shadowRemoved) {
        // The plain style must show red first; otherwise finding no red in the other picture would
        // prove nothing.
        ASSERT_TRUE(hasColour(theirs, red));
        EXPECT_FALSE(hasColour(mine, red));
    } else {
        // Where no shadow is to be removed the whole picture must match, so position and colour of
        // the text are covered as well.
        EXPECT_EQ(mine, theirs);
    }
}

// The last argument turns the name field into the test's suffix, so names must be unique and made
// of characters valid in an identifier.
INSTANTIATE_TEST_SUITE_P(
    Rows, NoEtch,
    ::testing::Values(EtchRow{"DisabledWindowText", false, "Label", QPalette::WindowText, true},
                      EtchRow{"DisabledText", false, "Label", QPalette::Text, true},
                      EtchRow{"DisabledButtonText", false, "Label", QPalette::ButtonText, true},
                      EtchRow{"Enabled", true, "Label", QPalette::WindowText, false},
                      EtchRow{"DisabledOtherRole", false, "Label", QPalette::HighlightedText,
                              false},
                      EtchRow{"DisabledEmpty", false, "", QPalette::WindowText, false}),
    [](const ::testing::TestParamInfo<EtchRow>& info) { return std::string(info.param.name); });

TEST(NoEtchStyle, IsNeverGivenOutsideWindows8) {
    mp::test::qtApp();
    QListView view;
    QStyle* before = view.style();
    Framework::customStyleNoEtchWin8(&view);
    EXPECT_EQ(view.style(), before);
}

} // namespace
