/*
 * Runs a colour choice around m_panel, which holds the current colour. A grid pick or a newly set
 * colour goes to the panel, then _q_newColorTypedIn turns its RGB value into hue, saturation and
 * value for the picker and the strip; a change in the strip comes back through _q_newHsv. The
 * colour tables are one set for the process: init loads the custom entries from the settings,
 * slots and static setters write them in place, and the destructor saves them. done reads the
 * result from the panel.
 */
#include "FwColorDialog.h"

#include "FwChooserForm.h"
#include "FwColorDialogMath.h"
#include "FwColorDialogParts.h"
#include "FwDialogForm.h"
#include "FwSettings.h"

#include <QBoxLayout>
#include <QDialogButtonBox>
#include <QEvent>
#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QSettings>

namespace {

// Shared by every dialog of the process, filled on first use.
struct ColorTables {
    QRgb standard[FwColorMath::kStandardCount];
    QRgb custom[FwColorMath::kCustomCount];
    // Raised by setCustomColor; while it is up, loadCustomColors and saveCustomColors return at
    // once.
    bool customSet = false;
};

// Refills in place, so the array pointers already handed to the grids stay valid when a test
// resets the tables.
void fillColorTables(ColorTables& t) {
    for (int i = 0; i < FwColorMath::kStandardCount; ++i)
        t.standard[i] = FwColorMath::standardEntry(i);
    for (QRgb& entry : t.custom)
        entry = 0xffffffff;
    t.customSet = false;
}

// Allocated once and not deleted, so a dialog destroyed late in shutdown can still save from the
// tables in its destructor.
ColorTables& initColorTables() {
    static ColorTables* tables = [] {
        auto* t = new ColorTables;
        fillColorTables(*t);
        return t;
    }();
    return *tables;
}

QSize& desktopSizeForTest() {
    static QSize size;
    return size;
}

QSize desktopSize() {
    if (!desktopSizeForTest().isEmpty())
        return desktopSizeForTest();
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->virtualSize() : QSize(800, 600);
}

// Where the toolkit's own dialog of old kept them; Qt 5's dialog uses another store.
const char kCustomOrganisation[] = "Trolltech";

QString customKey(int index) {
    return QStringLiteral("Qt/customColors/") + QString::number(index);
}

void loadCustomColors() {
    ColorTables& tables = initColorTables();
    if (tables.customSet)
        return;
    const auto store = FwSettings::openOrganisationStore(QLatin1String(kCustomOrganisation));
    for (int i = 0; i < FwColorMath::kCustomCount; ++i) {
        const QVariant value = store->value(customKey(i));
        bool ok = false;
        const uint rgb = value.toUInt(&ok);
        // A missing key or a value that is not a number leaves the entry as it was, which is
        // opaque white at first use.
        if (value.isValid() && ok)
            tables.custom[i] = rgb;
    }
}

void saveCustomColors() {
    ColorTables& tables = initColorTables();
    if (tables.customSet)
        return;
    const auto store = FwSettings::openOrganisationStore(QLatin1String(kCustomOrganisation));
    // The whole QRgb goes out as one unsigned number, opaque white as 4294967295, which toUInt
    // reads back unchanged.
    for (int i = 0; i < FwColorMath::kCustomCount; ++i)
        store->setValue(customKey(i), uint(tables.custom[i]));
    store->sync();
}

const Qt::WindowFlags kColorDialogFlags(0x8002103);

} // namespace

FwColorDialog::FwColorDialog(QWidget* parent) : FwColorDialog(QColor(Qt::white), parent) {}

FwColorDialog::FwColorDialog(const QColor& initial, QWidget* parent)
    : FwDialogBase(parent, kColorDialogFlags) {
    init(initial);
    postCreateDerivedDialog(true, false, nullptr);
}

// Saves whichever way the dialog was closed, so custom colours added before a Cancel are kept too.
FwColorDialog::~FwColorDialog() {
    saveCustomColors();
}

void FwColorDialog::setDesktopSizeForTest(const QSize& size) {
    desktopSizeForTest() = size;
}

void FwColorDialog::resetTablesForTest() {
    fillColorTables(initColorTables());
}

void FwColorDialog::init(const QColor& initial) {
    setSizeGripEnabled(false);
    setWindowTitle(tr("Select Color"));
    // Settled before buildLayout, which leaves out both grids and the Add button on a small
    // desktop; their pointers then stay null, which the later code tests for.
    m_smallDesktop = FwColorMath::isSmallDesktop(desktopSize());
    if (m_smallDesktop)
        FwColorPicker::setPickerSize(QSize(150, 100));
    buildLayout();
    // Has to precede setCurrentColor below, whose search of the custom grid compares against the
    // loaded entries.
    loadCustomColors();

    if (m_standard) {
        connect(m_standard, &FwWellArray::selected, this, &FwColorDialog::_q_newStandard);
        connect(m_custom, &FwWellArray::selected, this, &FwColorDialog::_q_newCustom);
        connect(m_addButton, &QPushButton::clicked, this, &FwColorDialog::_q_addCustom);
    }
    connect(m_picker, &FwColorPicker::newCol, m_strip,
            QOverload<int, int>::of(&FwColorLuminancePicker::setCol));
    connect(m_strip, &FwColorLuminancePicker::newHsv, this, &FwColorDialog::_q_newHsv);
    connect(m_panel, &FwColorShower::newCol, this, &FwColorDialog::_q_newColorTypedIn);
    connect(m_panel, &FwColorShower::currentColorChanged, this,
            &FwColorDialog::currentColorChanged);

    retranslateStrings();
    setCurrentColor(initial);
}

void FwColorDialog::buildLayout() {
    ColorTables& tables = initColorTables();
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "topVerticalLayout", "clientVerticalLayout");

    auto* content = new QFrame(client.frame);
    content->setObjectName(QStringLiteral("frmFontDialogContent"));
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setSizeConstraint(QLayout::SetFixedSize);
    auto* row = new QHBoxLayout;
    contentLayout->addLayout(row);

    if (!m_smallDesktop) {
        auto* left = new QVBoxLayout;
        row->addLayout(left);
        m_standard = new FwColorWell(content, FwColorMath::kStandardRows, FwColorMath::kGridColumns,
                                     tables.standard);
        m_basicLabel = new QLabel(content);
        m_basicLabel->setBuddy(m_standard);
        left->addWidget(m_basicLabel);
        left->addWidget(m_standard);
        left->addStretch();
        m_custom = new FwColorWell(content, FwColorMath::kCustomRows, FwColorMath::kGridColumns,
                                   tables.custom);
        m_custom->setAcceptDrops(true);
        m_customLabel = new QLabel(content);
        m_customLabel->setBuddy(m_custom);
        left->addWidget(m_customLabel);
        left->addWidget(m_custom);
        m_addButton = new QPushButton(content);
        // An auto-default button would become the default while it has the focus, and Enter would
        // then add a colour instead of pressing OK.
        m_addButton->setAutoDefault(false);
        left->addWidget(m_addButton);
    }

    auto* right = new QVBoxLayout;
    row->addLayout(right);
    auto* pickers = new QHBoxLayout;
    right->addLayout(pickers);
    auto* pickerColumn = new QVBoxLayout;
    pickers->addLayout(pickerColumn);
    m_picker = new FwColorPicker(content);
    m_picker->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    // Half the row's spacing goes above the picker and half below: 7 gives 3 each by integer
    // division, and a negative spacing counts as 0.
    const int halfSpacing = std::max(0, row->spacing()) / 2;
    pickerColumn->addSpacing(halfSpacing);
    pickerColumn->addWidget(m_picker);
    pickerColumn->addSpacing(halfSpacing);
    m_strip = new FwColorLuminancePicker(content);
    m_strip->setFixedWidth(20);
    pickers->addWidget(m_strip);
    right->addStretch();
    m_panel = new FwColorShower(content);
    right->addWidget(m_panel);
    client.layout->addWidget(content);

    m_buttons = FwChooserForm::addOkCancel(this, client);
}

void FwColorDialog::retranslateStrings() {
    setWindowTitle(tr("Select Color"));
    if (!m_smallDesktop) {
        m_basicLabel->setText(tr("&Basic colors"));
        m_customLabel->setText(tr("&Custom colors"));
        m_addButton->setText(tr("&Add to Custom Colors"));
    }
    m_panel->retranslateStrings();
}

void FwColorDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateStrings();
    FwDialogBase::changeEvent(event);
}

// --- the current colour

void FwColorDialog::setCurrentColor(const QColor& colour) {
    // rgb() yields the colour with alpha 255, so QColor(255, 0, 0, 128) is looked for in the grids
    // as 0xffff0000. The alpha is given to the panel only after selectColor, because a match there
    // runs a grid slot that sets the panel's RGB again.
    const QRgb rgb = colour.rgb();
    m_panel->setRgb(rgb);
    _q_newColorTypedIn(rgb);
    selectColor(colour);
    m_panel->setAlphaQuietly(colour.alpha());
    m_panel->rgbEd();
}

void FwColorDialog::setCurrentColor(QRgb rgb) {
    m_panel->setRgb(rgb);
    _q_newColorTypedIn(rgb);
}

QColor FwColorDialog::currentColor() const {
    return m_panel->currentQColor();
}

QColor FwColorDialog::currentQColor() const {
    return m_panel->currentQColor();
}

QRgb FwColorDialog::d_currentColor() const {
    return m_panel->currentColor();
}

void FwColorDialog::setCurrentQColor(const QColor& colour) {
    m_panel->setCurrentQColor(colour);
}

int FwColorDialog::currentAlpha() const {
    return 255;
}

void FwColorDialog::setCurrentAlpha(int alpha) {
    m_panel->setAlphaQuietly(alpha);
    m_panel->rgbEd();
}

void FwColorDialog::showAlpha(bool on) {
    m_panel->showAlpha(on);
}

bool FwColorDialog::isAlphaVisible() const {
    return m_panel->isAlphaVisible();
}

// Scans the basic grid before the custom one and stops at the first cell holding the colour, so a
// colour in both is marked in the basic grid. A match also makes it the current colour and takes
// the focus; without a match nothing changes.
bool FwColorDialog::selectColor(const QColor& colour) {
    if (!m_standard)
        return false;
    const QRgb rgb = colour.rgb();
    ColorTables& tables = initColorTables();
    struct Grid {
        FwColorWell* well;
        const QRgb* values;
        void (FwColorDialog::*pick)(int, int);
    };
    const Grid grids[] = {{m_standard, tables.standard, &FwColorDialog::_q_newStandard},
                          {m_custom, tables.custom, &FwColorDialog::_q_newCustom}};
    for (const Grid& grid : grids) {
        const int rows = grid.well->numRows();
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < grid.well->numCols(); ++c) {
                if (grid.values[FwColorMath::cellEntry(r, c, rows)] != rgb)
                    continue;
                (this->*grid.pick)(r, c);
                // The slot called directly clears the mark in the other grid only; this grid's own
                // mark is set here.
                grid.well->setCurrent(r, c);
                grid.well->setSelected(r, c);
                grid.well->setFocus();
                return true;
            }
    }
    return false;
}

// --- slots

void FwColorDialog::_q_newStandard(int row, int column) {
    const QRgb rgb =
        initColorTables().standard[FwColorMath::cellEntry(row, column, FwColorMath::kStandardRows)];
    m_panel->setRgb(rgb);
    _q_newColorTypedIn(rgb);
    if (m_custom)
        m_custom->setSelected(-1, -1);
}

void FwColorDialog::_q_newCustom(int row, int column) {
    const int index = FwColorMath::cellEntry(row, column, FwColorMath::kCustomRows);
    const QRgb rgb = initColorTables().custom[index];
    m_panel->setRgb(rgb);
    _q_newColorTypedIn(rgb);
    // The next Add overwrites the cell just picked: after a pick of entry 5 it writes entry 5 and
    // moves on to 6.
    m_nextCustom = index;
    if (m_standard)
        m_standard->setSelected(-1, -1);
}

void FwColorDialog::_q_addCustom() {
    // Writes the shared table without raising customSet, so the new colour is still saved.
    initColorTables().custom[m_nextCustom] = m_panel->currentColor();
    if (m_custom)
        m_custom->update();
    m_nextCustom = (m_nextCustom + 1) % FwColorMath::kCustomCount;
}

// The numbers are passed on as they came, not by way of RGB, because a grey has no hue there and
// the position in the picker would be lost.
void FwColorDialog::_q_newHsv(int h, int s, int v) {
    m_panel->setHsv(h, s, v);
    m_picker->setCol(h, s);
    m_strip->setCol(h, s, v);
}

// Pure red 0xffff0000 gives 0, 255, 255; grey 0xff808080 gives hue -1, saturation 0 and value 128,
// so setCol can receive a hue of -1.
void FwColorDialog::_q_newColorTypedIn(QRgb rgb) {
    int h = 0, s = 0, v = 0;
    QColor(rgb).getHsv(&h, &s, &v);
    m_picker->setCol(h, s);
    m_strip->setCol(h, s, v);
}

// --- results

void FwColorDialog::open(QObject* receiver, const char* member) {
    m_link.connect(this, SIGNAL(colorSelected(QColor)), receiver, member);
    QDialog::open();
}

void FwColorDialog::done(int result) {
    FwDialogBase::done(result);
    if (result == QDialog::Accepted) {
        // Stored before the signal, so a receiver that calls selectedColor gets the new colour.
        m_selected = m_panel->currentQColor();
        emit colorSelected(m_selected);
    } else {
        m_selected = QColor();
    }
    // Released only after the signal has gone out; any earlier and the receiver given to open
    // would miss it. A Cancel releases it too, so the next open starts unlinked.
    m_link.release(this, SIGNAL(colorSelected(QColor)));
}

// --- the tables

int FwColorDialog::customCount() {
    return FwColorMath::kCustomCount;
}

QRgb FwColorDialog::customColor(int index) {
    // An index out of range reads as opaque white, which cannot be told from an unused entry.
    if (index < 0 || index >= FwColorMath::kCustomCount)
        return 0xffffffff;
    return initColorTables().custom[index];
}

void FwColorDialog::setCustomColor(int index, QRgb colour) {
    ColorTables& tables = initColorTables();
    // Raised before the range check, so a call with an index out of range also ends loading and
    // saving.
    tables.customSet = true;
    if (index >= 0 && index < FwColorMath::kCustomCount)
        tables.custom[index] = colour;
}

void FwColorDialog::setStandardColor(int index, QRgb colour) {
    if (index >= 0 && index < FwColorMath::kStandardCount)
        initColorTables().standard[index] = colour;
}
