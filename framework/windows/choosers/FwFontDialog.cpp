/*
 * Runs a font choice as a cascade: the families of the writing system, the styles of the chosen
 * family, the sizes of that style, then the sample, whose font is the current font. The update
 * methods refill the lists, move their rows with signals blocked and call the next step
 * themselves, while a row highlighted by the user enters at its own level through a slot.
 * m_family, m_style and m_size hold what was asked for, not necessarily what the lists show, so a
 * refill can look for it again. done takes the result from the sample.
 */
#include "FwFontDialog.h"

#include "FwChooserForm.h"
#include "FwDialogForm.h"
#include "FwFontDialogRules.h"
#include "FwResourceMgr.h"

#include <QApplication>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QEvent>
#include <QFontInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QIntValidator>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringListModel>
#include <QStyle>

// --- FwFontListView ---------------------------------------------------------------------

FwFontListView::FwFontListView(QWidget* parent) : QListView(parent) {
    setModel(new QStringListModel(parent));
    // QStringListModel offers its rows for editing, so without this a double click would open an
    // editor.
    setEditTriggers(QAbstractItemView::NoEditTriggers);
}

QStringListModel* FwFontListView::model() const {
    return static_cast<QStringListModel*>(QListView::model());
}

void FwFontListView::setCurrentItem(int row) {
    setCurrentIndex(model()->index(row, 0));
}

int FwFontListView::count() const {
    return model()->rowCount();
}

QString FwFontListView::currentText() const {
    const int row = currentIndex().row();
    return row >= 0 ? text(row) : QString();
}

QString FwFontListView::text(int row) const {
    return model()->data(model()->index(row, 0), Qt::DisplayRole).toString();
}

// Reached by mouse, keyboard and setCurrentItem alike. Blocking the list's signals silences
// highlighted but not this method: the selection model is another object, so the view still
// follows the row.
void FwFontListView::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QListView::currentChanged(current, previous);
    if (current.isValid())
        emit highlighted(current.row());
}

// --- FwFontDialog -----------------------------------------------------------------------

namespace {

const Qt::WindowFlags kFontDialogFlags(0x2003);

// Qt 5's integer validator lets a number above the top through as unfinished while it has
// no more digits than the top; a size above 512 is refused as it is typed.
class SizeValidator : public QIntValidator {
public:
    SizeValidator(int bottom, int top, QObject* parent) : QIntValidator(bottom, top, parent) {}
    // Only an unfinished number is looked at again: 600 is refused, while an empty field, for
    // which toInt fails, stays unfinished and can be typed into anew.
    State validate(QString& input, int& pos) const override {
        const State state = QIntValidator::validate(input, pos);
        bool ok = false;
        const int value = input.toInt(&ok);
        return state == Intermediate && ok && value > top() ? Invalid : state;
    }
};

} // namespace

FwFontDialog::FwFontDialog(QWidget* parent) : FwDialogBase(parent, kFontDialogFlags) {
    init();
    postCreateDerivedDialog(true, false, nullptr);
}

FwFontDialog::FwFontDialog(const QFont& initial, QWidget* parent)
    : FwDialogBase(parent, kFontDialogFlags) {
    init();
    setCurrentFont(initial);
    postCreateDerivedDialog(true, false, nullptr);
}

FwFontDialog::~FwFontDialog() = default;

void FwFontDialog::init() {
    setWindowTitle(tr("Select Font"));

    m_familyEdit = new QLineEdit(this);
    m_familyEdit->setReadOnly(true);
    m_familyList = new FwFontListView(this);
    m_familyEdit->setFocusProxy(m_familyList);
    // Families too long for their column end in an ellipsis rather than a scroll bar.
    m_familyList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_familyLabel = new QLabel(this);
    m_familyLabel->setIndent(2);
    m_familyLabel->setBuddy(m_familyList);

    m_styleEdit = new QLineEdit(this);
    m_styleEdit->setReadOnly(true);
    m_styleList = new FwFontListView(this);
    m_styleEdit->setFocusProxy(m_styleList);
    m_styleList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_styleLabel = new QLabel(this);
    m_styleLabel->setIndent(2);
    m_styleLabel->setBuddy(m_styleList);

    m_sizeList = new FwFontListView(this);
    m_sizeList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_sizeEdit = new QLineEdit(this);
    m_sizeEdit->setFocusPolicy(Qt::ClickFocus);
    m_sizeEdit->setValidator(new SizeValidator(1, 512, this));
    m_sizeLabel = new QLabel(this);
    m_sizeLabel->setIndent(2);
    m_sizeLabel->setBuddy(m_sizeEdit);

    m_effects = new QGroupBox(this);
    auto* effectsLayout = new QVBoxLayout(m_effects);
    m_strikeout = new QCheckBox(m_effects);
    effectsLayout->addWidget(m_strikeout);
    m_underline = new QCheckBox(m_effects);
    effectsLayout->addWidget(m_underline);

    m_sample = new QGroupBox(this);
    auto* sampleLayout = new QHBoxLayout(m_sample);
    m_sampleEdit = new QLineEdit(m_sample);
    m_sampleEdit->setObjectName(QStringLiteral("sampleEdit"));
    // With its size hint ignored, a sample in a large font cannot push the layout apart.
    m_sampleEdit->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    m_sampleEdit->setAlignment(Qt::AlignCenter);
    m_sampleEdit->setText(QStringLiteral("AaBbYyZz"));
    sampleLayout->addWidget(m_sampleEdit);

    m_writingSystemCombo = new QComboBox(this);
    m_writingSystemLabel = new QLabel(this);
    m_writingSystemLabel->setIndent(2);
    m_writingSystemLabel->setBuddy(m_writingSystemCombo);

    connect(m_writingSystemCombo, QOverload<int>::of(&QComboBox::activated), this,
            &FwFontDialog::_q_writingSystemHighlighted);
    connect(m_familyList, &FwFontListView::highlighted, this, &FwFontDialog::_q_familyHighlighted);
    connect(m_styleList, &FwFontListView::highlighted, this, &FwFontDialog::_q_styleHighlighted);
    connect(m_sizeList, &FwFontListView::highlighted, this, &FwFontDialog::_q_sizeHighlighted);
    connect(m_sizeEdit, &QLineEdit::textChanged, this, &FwFontDialog::_q_sizeChanged);
    // clicked, unlike toggled, is not sent by setChecked, so setCurrentFont can set both boxes
    // without refreshing the sample half way.
    connect(m_strikeout, &QCheckBox::clicked, this, &FwFontDialog::_q_updateSample);
    connect(m_underline, &QCheckBox::clicked, this, &FwFontDialog::_q_updateSample);

    for (int i = 0; i < QFontDatabase::WritingSystemsCount; ++i) {
        const QString name =
            QFontDatabase::writingSystemName(static_cast<QFontDatabase::WritingSystem>(i));
        // The combo's index is later cast back to a writing system, so the loop stops at the first
        // nameless one; skipping it would shift the ones after.
        if (name.isEmpty())
            break;
        m_writingSystemCombo->addItem(name);
    }

    updateFamilies();
    // Signals are not blocked here: when row 0 is not yet current, _q_familyHighlighted runs and
    // records it as m_family.
    if (m_familyList->count() != 0)
        m_familyList->setCurrentItem(0);

    buildLayout();

    const double zoom = FwResourceMgr::getZoomDPI();
    // Minimum and maximum below are the same, so the dialog cannot be resized: a zoom of 1.25
    // fixes it at 625 by 500.
    const QSize size(int(500 * zoom), int(400 * zoom));
    resize(size);
    setMinimumSize(size);
    setMaximumSize(size);

    m_sizeEdit->installEventFilter(this);
    m_familyList->installEventFilter(this);
    m_styleList->installEventFilter(this);
    m_sizeList->installEventFilter(this);
    // Clicks land on the list's viewport, not on the list.
    m_sizeList->viewport()->installEventFilter(this);
    m_familyList->setFocus();
    retranslateStrings();
}

void FwFontDialog::buildLayout() {
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "topVerticalLayout", "clientVerticalLayout");
    auto* content = new QFrame(client.frame);
    content->setObjectName(QStringLiteral("frmFontDialogContent"));
    content->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto* grid = new QGridLayout(content);

    grid->addWidget(m_familyLabel, 0, 0);
    grid->addWidget(m_styleLabel, 0, 2);
    grid->addWidget(m_sizeLabel, 0, 4);
    grid->addWidget(m_familyEdit, 1, 0);
    grid->addWidget(m_styleEdit, 1, 2);
    grid->addWidget(m_sizeEdit, 1, 4);
    grid->addWidget(m_familyList, 2, 0);
    grid->addWidget(m_styleList, 2, 2);
    grid->addWidget(m_sizeList, 2, 4);
    grid->addWidget(m_effects, 4, 0);
    grid->addWidget(m_sample, 4, 2, 4, 3);
    grid->addWidget(m_writingSystemLabel, 5, 0);
    grid->addWidget(m_writingSystemCombo, 7, 0);
    // Of the spare width the family, style and size columns get 38, 24 and 10 parts of 72, about
    // 53, 33 and 14 percent.
    grid->setColumnStretch(0, 38);
    grid->setColumnStretch(2, 24);
    grid->setColumnStretch(4, 10);

    // The even spacing is replaced by gaps in chosen places: with 6, columns 1 and 3 become at
    // least 6 wide while label, field and list touch each other. spacing() is -1 when the
    // horizontal and vertical values differ, and the grid is then left as it is.
    const int spacing = grid->spacing();
    if (spacing >= 0) {
        grid->setSpacing(0);
        grid->setColumnMinimumWidth(1, spacing);
        grid->setColumnMinimumWidth(3, spacing);
        int bottom = 0;
        grid->getContentsMargins(nullptr, nullptr, nullptr, &bottom);
        grid->setRowMinimumHeight(3, bottom);
        grid->setRowMinimumHeight(6, 2);
    }
    client.layout->addWidget(content);

    m_buttons = FwChooserForm::addOkCancel(this, client);
}

void FwFontDialog::retranslateStrings() {
    m_familyLabel->setText(tr("&Font"));
    m_styleLabel->setText(tr("Font st&yle"));
    m_sizeLabel->setText(tr("&Size"));
    m_effects->setTitle(tr("Effects"));
    m_strikeout->setText(tr("Stri&keout"));
    m_underline->setText(tr("&Underline"));
    m_sample->setTitle(tr("Sample"));
    m_writingSystemLabel->setText(tr("Wr&iting System"));
}

void FwFontDialog::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange)
        retranslateStrings();
    FwDialogBase::changeEvent(event);
}

bool FwFontDialog::selectsAssociatedText() const {
    return style()->styleHint(QStyle::SH_FontDialog_SelectAssociatedText, nullptr, this);
}

void FwFontDialog::fitToContent(FwFontListView* list) {
    // Wide enough for its longest row beside the vertical scroll bar: a long style name
    // ("Condensed Bold Oblique") is neither cut nor scrolled sideways.
    list->ensurePolished();
    // With a longest row of 140, a bar of 16 and a frame of 1 the minimum is 140 + 16 + 2 = 158;
    // an empty list counts as 0 wide and keeps room for the bar.
    const int rows = list->count() == 0 ? 0 : list->sizeHintForColumn(0);
    const int bar = list->style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, list);
    list->setMinimumWidth(rows + bar + 2 * list->frameWidth());
}

// Moves the row without sending highlighted, which would run a slot and record the row as the
// user's own choice. The former block state is put back, so a call inside an already blocked
// stretch does not end it.
void FwFontDialog::chooseRow(FwFontListView* list, int row) {
    const bool was = list->blockSignals(true);
    list->setCurrentItem(row);
    list->blockSignals(was);
}

// --- the choice

void FwFontDialog::setCurrentFont(const QFont& font) {
    m_family = font.family();
    // The style the font resolves to: the font's own style text ("Normal") is a name the
    // database never lists, and the first style row ("Oblique") would be taken for it.
    m_style = m_fdb.styleString(QFontInfo(font));
    m_size = font.pointSize();
    // A font sized in pixels reports -1 here; QFontInfo then gives the points, 12 for 16 pixels at
    // 96 dots per inch.
    if (m_size == -1)
        m_size = QFontInfo(font).pointSize();
    // Set before updateFamilies, whose cascade ends in _q_updateSample, which reads both boxes.
    m_strikeout->setChecked(font.strikeOut());
    m_underline->setChecked(font.underline());
    updateFamilies();
}

QFont FwFontDialog::currentFont() const {
    return m_sampleEdit->font();
}

void FwFontDialog::updateFamilies() {
    const QStringList families =
        m_fdb.families(static_cast<QFontDatabase::WritingSystem>(m_writingSystem));
    m_familyList->model()->setStringList(families);
    // The toolkit's last-resort family is deprecated; the platform's general font is the
    // family it falls back to.
    const int row = FwFontRules::chooseFamilyRow(
        families, m_family, QApplication::font().family(),
        QFontDatabase::systemFont(QFontDatabase::GeneralFont).family());
    // m_family is not overwritten when another row is picked, so a family absent from this writing
    // system is looked for again at the next one.
    chooseRow(m_familyList, row);
    m_familyEdit->setText(m_familyList->currentText());
    if (selectsAssociatedText() && m_familyList->hasFocus())
        m_familyEdit->selectAll();
    updateStyles();
}

void FwFontDialog::updateStyles() {
    const QString family = m_familyList->currentText();
    const QStringList styles = family.isEmpty() ? QStringList() : m_fdb.styles(family);
    m_styleList->model()->setStringList(styles);
    if (styles.isEmpty()) {
        m_styleEdit->clear();
        m_smoothScalable = false;
    } else {
        chooseRow(m_styleList, FwFontRules::chooseStyleRow(styles, m_style));
        m_styleEdit->setText(m_styleList->currentText());
        if (selectsAssociatedText() && m_styleList->hasFocus())
            m_styleEdit->selectAll();
        // Has to be settled before updateSizes, which uses it to choose between the asked size and
        // a listed one.
        m_smoothScalable = m_fdb.isSmoothlyScalable(family, m_styleList->currentText());
    }
    fitToContent(m_styleList);
    updateSizes();
}

void FwFontDialog::updateSizes() {
    const QString family = m_familyList->currentText();
    if (family.isEmpty()) {
        m_sizeEdit->clear();
    } else {
        const QList<int> sizes = m_fdb.pointSizes(family, m_styleList->currentText());
        QStringList texts;
        for (int size : sizes)
            texts << QString::number(size);
        m_sizeList->model()->setStringList(texts);
        fitToContent(m_sizeList);
        const int row = FwFontRules::chooseSizeRow(sizes, m_size);
        chooseRow(m_sizeList, row);
        // Nothing asked yet: the first size offered is the one asked.
        if (m_size <= 0 && row >= 0)
            m_size = sizes[row];
        // Without the block, setText would run _q_sizeChanged, which could overwrite m_size with
        // the listed size.
        const bool was = m_sizeEdit->blockSignals(true);
        // A scalable font shows the size asked even if it is not listed, say 13 between 12 and 14;
        // any other shows the listed row's text, while m_size keeps 13 for the next font.
        m_sizeEdit->setText(m_smoothScalable ? QString::number(m_size) : m_sizeList->currentText());
        if (selectsAssociatedText() && m_sizeList->hasFocus())
            m_sizeEdit->selectAll();
        m_sizeEdit->blockSignals(was);
    }
    _q_updateSample();
}

void FwFontDialog::_q_updateSample() {
    const QString family = m_familyList->currentText();
    if (family.isEmpty())
        m_sampleEdit->clear();
    // Read from the field, not from m_size, so a font that does not scale is sampled at the listed
    // size. Empty text gives 0, which becomes 1 below, as a point size has to be above zero.
    const int size = m_sizeEdit->text().toInt();
    QFont font = m_fdb.font(family, m_style, size > 0 ? size : 1);
    font.setStrikeOut(m_strikeout->isChecked());
    font.setUnderline(m_underline->isChecked());
    // Comparing first limits currentFontChanged to real changes, though one action may lead here
    // more than once.
    if (font != m_sampleEdit->font()) {
        m_sampleEdit->setFont(font);
        emit currentFontChanged(font);
    }
}

// --- slots

void FwFontDialog::_q_writingSystemHighlighted(int index) {
    m_writingSystem = index;
    // Set before updateFamilies: if the writing system has no families, _q_updateSample clears the
    // text afterwards and the field stays empty.
    m_sampleEdit->setText(
        QFontDatabase::writingSystemSample(static_cast<QFontDatabase::WritingSystem>(index)));
    updateFamilies();
}

void FwFontDialog::_q_familyHighlighted(int row) {
    // The user's pick becomes m_family, while m_style and m_size stay, so the new family is
    // searched for the same style and size.
    m_family = m_familyList->text(row);
    m_familyEdit->setText(m_family);
    if (selectsAssociatedText() && m_familyList->hasFocus())
        m_familyEdit->selectAll();
    updateStyles();
}

void FwFontDialog::_q_styleHighlighted(int row) {
    const QString style = m_styleList->text(row);
    m_styleEdit->setText(style);
    if (selectsAssociatedText() && m_styleList->hasFocus())
        m_styleEdit->selectAll();
    m_style = style;
    updateSizes();
}

void FwFontDialog::_q_sizeHighlighted(int row) {
    const QString text = m_sizeList->text(row);
    // When the size differs from m_size, this first runs _q_sizeChanged through textChanged; the
    // steps below then find the same font, and no second currentFontChanged goes out.
    m_sizeEdit->setText(text);
    if (selectsAssociatedText() && m_sizeEdit->hasFocus())
        m_sizeEdit->selectAll();
    m_size = text.toInt();
    _q_updateSample();
}

void FwFontDialog::_q_sizeChanged(const QString& text) {
    const int size = text.toInt();
    if (size == m_size)
        return;
    m_size = size;
    if (m_sizeList->count() != 0) {
        QList<int> sizes;
        for (const QString& listed : m_sizeList->model()->stringList())
            sizes << listed.toInt();
        // The row follows the typed number with signals blocked; otherwise _q_sizeHighlighted
        // would put the row's size in place of a typed size that is not listed.
        chooseRow(m_sizeList, FwFontRules::chooseSizeRow(sizes, size));
    }
    _q_updateSample();
}

bool FwFontDialog::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (watched == m_sizeEdit &&
            (key->key() == Qt::Key_Up || key->key() == Qt::Key_Down ||
             key->key() == Qt::Key_PageUp || key->key() == Qt::Key_PageDown)) {
            // Moves the size list while the cursor stays in the field: the key goes to the list,
            // whose highlighted signal fills the field. Returning true keeps the field from
            // handling the key as well.
            const int before = m_sizeList->currentIndex().row();
            QApplication::sendEvent(m_sizeList, event);
            if (before != m_sizeList->currentIndex().row() && selectsAssociatedText())
                m_sizeEdit->selectAll();
            return true;
        }
        if ((watched == m_familyList || watched == m_styleList) &&
            (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            key->accept();
            accept();
            return true;
        }
    } else if (event->type() == QEvent::FocusIn && selectsAssociatedText()) {
        if (watched == m_familyList)
            m_familyEdit->selectAll();
        else if (watched == m_styleList)
            m_styleEdit->selectAll();
        else if (watched == m_sizeList)
            m_sizeEdit->selectAll();
    } else if (event->type() == QEvent::MouseButtonPress &&
               (watched == m_sizeList || watched == m_sizeList->viewport())) {
        // The press still goes on to the list and picks the row, while the focus moves to the
        // field so that a size can be typed straight away.
        m_sizeEdit->setFocus();
    }
    return FwDialogBase::eventFilter(watched, event);
}

// --- results

void FwFontDialog::open(QObject* receiver, const char* member) {
    m_link.connect(this, SIGNAL(fontSelected(QFont)), receiver, member);
    QDialog::open();
}

void FwFontDialog::done(int result) {
    FwDialogBase::done(result);
    if (result == QDialog::Accepted) {
        const QFont current = currentFont();
        // Compared with the font last accepted, or a default QFont after a Cancel, so accepting
        // the same font again sends only fontSelected.
        if (current != m_selectedFont)
            emit currentFontChanged(current);
        m_selectedFont = current;
        emit fontSelected(m_selectedFont);
    } else {
        m_selectedFont = QFont();
    }
    // Comes last so that the receiver given to open still gets fontSelected; after a Cancel it is
    // dropped without a call.
    m_link.release(this, SIGNAL(fontSelected(QFont)));
}
