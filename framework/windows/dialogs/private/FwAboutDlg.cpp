#include "FwAboutDlg.h"

#include "FwDialogForm.h"
#include "FwExternalAddress.h"
#include "FwProductInfo.h"
#include "FwResourceMgr.h"

#include <QBoxLayout>
#include <QEvent>
#include <QFrame>
#include <QLabel>
#include <QPixmap>

#include <cmath>

namespace {

QFrame* addFrame(QWidget* parent, QBoxLayout* into, const char* name) {
    auto* frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    into->addWidget(frame);
    return frame;
}

QLabel* addLabel(QWidget* parent, QBoxLayout* into, const char* name, Qt::Alignment align) {
    auto* label = new QLabel(parent);
    label->setObjectName(QLatin1String(name));
    label->setAlignment(align);
    // Names and versions come from the product description: shown as text, not markup.
    label->setTextFormat(Qt::PlainText);
    into->addWidget(label);
    return label;
}

void makeBold(QLabel* label) {
    QFont font = label->font();
    font.setBold(true);
    font.setWeight(75);
    label->setFont(font);
    label->setWordWrap(true);
}

} // namespace

FwAboutDlg::FwAboutDlg(QWidget* parent, ClientHook afterFill)
    : FwDialogBase(parent), m_afterFill(std::move(afterFill)) {
    buildForm();
    updateVersionLayout();
    updateAboutInfo();
    postCreateDerivedDialog(true, false, nullptr);
}

FwAboutDlg::~FwAboutDlg() = default;

void FwAboutDlg::runOver(QWidget* window, ClientHook afterFill) {
    FwAboutDlg dialog(window, std::move(afterFill));
    dialog.adjuestDlgSizeAndShow(window);
    dialog.exec();
}

void FwAboutDlg::buildForm() {
    setObjectName(QStringLiteral("FwAboutDlg"));
    resize(476, 314);
    const FwDialogForm::Client client =
        FwDialogForm::addClient(this, "verticalLayout_2", "verticalLayout_4");
    m_client = client.frame;

    QFrame* imageFrame = addFrame(m_client, client.layout, "frmAboutImageContainter");
    auto* imageRow = new QHBoxLayout(imageFrame);
    imageRow->setObjectName(QStringLiteral("horizontalLayout_3"));
    imageRow->addStretch();
    m_image = new QLabel(imageFrame);
    m_image->setObjectName(QStringLiteral("lblAboutImage"));
    m_image->setMinimumSize(476, 138);
    m_image->setAlignment(Qt::AlignCenter);
    imageRow->addWidget(m_image);
    imageRow->addStretch();

    QFrame* content = addFrame(m_client, client.layout, "frmContent");
    auto* contentLayout = new QVBoxLayout(content);
    contentLayout->setObjectName(QStringLiteral("verticalLayout"));

    m_horzFrame = addFrame(content, contentLayout, "frmHorzProductVersion");
    auto* horz = new QHBoxLayout(m_horzFrame);
    horz->setObjectName(QStringLiteral("horizontalLayout"));
    m_product = addLabel(m_horzFrame, horz, "labelProduct", Qt::AlignLeft | Qt::AlignVCenter);
    makeBold(m_product);
    m_product->setMinimumHeight(30);
    horz->addStretch();
    m_version = addLabel(m_horzFrame, horz, "labelVersion", Qt::AlignRight | Qt::AlignVCenter);

    m_vertFrame = addFrame(content, contentLayout, "frmVertProductVersion");
    auto* vert = new QVBoxLayout(m_vertFrame);
    vert->setObjectName(QStringLiteral("verticalLayout_3"));
    m_product2 = addLabel(m_vertFrame, vert, "labelProduct_2", Qt::AlignCenter);
    makeBold(m_product2);
    m_version2 = addLabel(m_vertFrame, vert, "labelVersion_2", Qt::AlignCenter);

    m_onlyFrame = addFrame(content, contentLayout, "frmOnlyProductVersion");
    auto* only = new QHBoxLayout(m_onlyFrame);
    only->setObjectName(QStringLiteral("horizontalLayout_2"));
    m_onlyVersion = addLabel(m_onlyFrame, only, "lblOnlyProductVersion", Qt::AlignCenter);

    m_homePage = addLabel(content, contentLayout, "labelHomePage", Qt::AlignLeft);
    m_support = addLabel(content, contentLayout, "labelSupport", Qt::AlignLeft);
    m_copyright = addLabel(content, contentLayout, "labelCopyright", Qt::AlignLeft);
    // The addresses come from the description files: through the one gate for them.
    for (QLabel* link : {m_homePage, m_support}) {
        link->setOpenExternalLinks(false);
        link->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
        connect(link, &QLabel::linkActivated, this,
                [](const QString& address) { fw::openExternalAddress(address); });
    }
    retranslateUi();
}

void FwAboutDlg::retranslateUi() {
    setWindowTitle(tr("About"));
    m_product->setText(tr("Product"));
    m_product2->setText(tr("Product"));
    m_version->setText(tr("version"));
    m_version2->setText(tr("version"));
    m_homePage->setText(tr("HomePage"));
    m_support->setText(tr("Support"));
    m_copyright->setText(tr("Copyright"));
}

void FwAboutDlg::changeEvent(QEvent* event) {
    if (event->type() == QEvent::LanguageChange) {
        retranslateUi();
        updateAboutInfo();
    }
    FwDialogBase::changeEvent(event);
}

// --- properties

void FwAboutDlg::setHorzProductVersion(bool on) {
    if (on == m_horz)
        return;
    m_horz = on;
    m_horzFrame->setVisible(on);
    m_vertFrame->setVisible(!on);
}

void FwAboutDlg::setOnlyProductVersion(bool on) {
    m_only = on;
    updateVersionLayout();
}

void FwAboutDlg::setLinkFontColor(const QColor& colour) {
    m_linkColor = colour;
    updateAboutInfo();
}

void FwAboutDlg::updateVersionLayout() {
    m_onlyFrame->setVisible(m_only);
    m_horzFrame->setVisible(!m_only && m_horz);
    m_vertFrame->setVisible(!m_only && !m_horz);
}

// --- the fill

QString FwAboutDlg::linkHtml(const QString& address, const QColor& colour) {
    const QString escaped = address.toHtmlEscaped();
    if (colour.isValid())
        return QStringLiteral(" <a href=\"%1\" style=\"color:%2\">%1</a>")
            .arg(escaped, colour.name());
    return QStringLiteral(" <a href=\"%1\">%1</a>").arg(escaped);
}

FwAboutDlg::Line FwAboutDlg::homePageLine(int state, bool onlyShowLinkWhenHidden,
                                          const QString& address, const QColor& colour) {
    if (state != 0)
        return {tr("HomePage:").toHtmlEscaped() + linkHtml(address, colour), true, true};
    if (onlyShowLinkWhenHidden)
        return {address, false, true};
    return {QString(), false, false};
}

FwAboutDlg::Line FwAboutDlg::supportLine(int state, const QString& address, const QColor& colour) {
    return {tr("Support:").toHtmlEscaped() + linkHtml(address, colour), true, state != 0};
}

void FwAboutDlg::applyLine(QLabel* label, const Line& line) {
    label->setTextFormat(line.rich ? Qt::RichText : Qt::PlainText);
    if (line.visible || !line.text.isEmpty())
        label->setText(line.text);
    label->setVisible(line.visible);
}

void FwAboutDlg::updateAboutInfo() {
    const FwProductInfo* product = FwProductInfo::instance();
    m_product->setText(product->productName());
    m_product2->setText(product->productName());

    const QString version = tr("Version: %1").arg(product->productVersion());
    for (QLabel* label : {m_version, m_version2, m_onlyVersion})
        label->setText(version);

    applyLine(m_homePage, homePageLine(product->homePageControlState(),
                                       product->homePageOnlyShowLinkWhenHided(),
                                       product->homePage(), m_linkColor));
    applyLine(m_support,
              supportLine(product->supportControlState(), product->supportUrl(), m_linkColor));

    // The rights line: "Copyright", then the years and the company.
    m_copyright->setText(
        tr("Copyright") + QLatin1Char(' ') +
        tr("%1 %2. All rights reserved.").arg(product->foundToYear(), product->companyFullName()));

    const QPixmap picture(FwResourceMgr::instance()->aboutImagePath());
    if (picture.isNull()) {
        m_image->setPixmap(QPixmap());
        m_image->setMinimumSize(0, 0);
        m_image->setMaximumSize(0, 0);
    } else {
        const double zoom = FwResourceMgr::getZoomDPI();
        const QSize size(int(std::lround(picture.width() * zoom)),
                         int(std::lround(picture.height() * zoom)));
        m_image->setMinimumSize(size);
        m_image->setMaximumSize(size);
        m_image->setPixmap(picture.scaled(size, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }

    if (m_afterFill)
        m_afterFill(m_client);
}
