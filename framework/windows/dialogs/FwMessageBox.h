#pragma once

#include "FwDialogBase.h"

#include <QDialogButtonBox>
#include <QIcon>
#include <QSize>

class QAbstractButton;
class QLabel;
class QPushButton;

// The framework's skinned message box: an icon kind, a text and standard buttons. The
// statics build, run and destroy one box per call and count as open framework dialogs.
class FW_API FwMessageBox : public FwDialogBase {
    Q_OBJECT
    Q_PROPERTY(QIcon iconInformation READ iconInformation WRITE setIconInformation)
    Q_PROPERTY(QIcon iconWarning READ iconWarning WRITE setIconWarning)
    Q_PROPERTY(QIcon iconCritical READ iconCritical WRITE setIconCritical)
    Q_PROPERTY(QIcon iconQuestion READ iconQuestion WRITE setIconQuestion)
    Q_PROPERTY(QIcon iconOK READ iconOK WRITE setIconOK)
    Q_PROPERTY(QIcon iconWrong READ iconWrong WRITE setIconWrong)
    Q_PROPERTY(QSize iconSize READ iconSize WRITE setIconSize)
public:
    enum Icon {
        NoIcon = 0,
        Information = 1,
        Warning = 2,
        Critical = 3,
        Question = 4,
        OK = 5,
        Wrong = 6,
    };
    Q_ENUM(Icon)
    using StandardButton = QDialogButtonBox::StandardButton;
    using StandardButtons = QDialogButtonBox::StandardButtons;

    explicit FwMessageBox(QWidget* parent = nullptr);
    ~FwMessageBox() override;

    void setMsgTitle(const QString& title);
    void setLabelInfo(const QString& text);
    QString labelInfo() const;

    void setIcon(Icon kind);
    void setIcon(const QIcon& icon);
    Icon icon() const { return m_kind; }
    QIcon messageBoxIcon(Icon kind) const;

    QIcon iconInformation() const { return m_icons[Information]; }
    void setIconInformation(const QIcon& icon) { setKindIcon(Information, icon); }
    QIcon iconWarning() const { return m_icons[Warning]; }
    void setIconWarning(const QIcon& icon) { setKindIcon(Warning, icon); }
    QIcon iconCritical() const { return m_icons[Critical]; }
    void setIconCritical(const QIcon& icon) { setKindIcon(Critical, icon); }
    QIcon iconQuestion() const { return m_icons[Question]; }
    void setIconQuestion(const QIcon& icon) { setKindIcon(Question, icon); }
    QIcon iconOK() const { return m_icons[OK]; }
    void setIconOK(const QIcon& icon) { setKindIcon(OK, icon); }
    QIcon iconWrong() const { return m_icons[Wrong]; }
    void setIconWrong(const QIcon& icon) { setKindIcon(Wrong, icon); }
    QSize iconSize() const { return m_iconSize; }
    // Takes effect at the next icon change.
    void setIconSize(const QSize& size) { m_iconSize = size; }

    void setButtons(StandardButtons buttons);
    QPushButton* addButton(StandardButton which);
    QPushButton* addButton(const QString& text, StandardButton which);
    QPushButton* button(StandardButton which) const;
    void setDefaultButton(QPushButton* button);
    // NoButton makes the first accept-role button the default, if there is one.
    void setDefaultButton(StandardButton which);

    // The clicked standard button, or NoButton when the box was closed without one
    // (Escape, Alt+F4); escapeButton only for a result of -1.
    static StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                  Icon kind, StandardButtons buttons = QDialogButtonBox::Ok,
                                  StandardButton defaultButton = QDialogButtonBox::NoButton,
                                  StandardButton escapeButton = QDialogButtonBox::NoButton);
    static StandardButton message(QWidget* parent, const QString& title, const QString& text,
                                  const QIcon& icon, StandardButtons buttons = QDialogButtonBox::Ok,
                                  StandardButton defaultButton = QDialogButtonBox::NoButton,
                                  StandardButton escapeButton = QDialogButtonBox::NoButton);
    static StandardButton information(QWidget* parent, const QString& title, const QString& text,
                                      StandardButtons buttons = QDialogButtonBox::Ok,
                                      StandardButton defaultButton = QDialogButtonBox::NoButton,
                                      StandardButton escapeButton = QDialogButtonBox::NoButton);
    static StandardButton warning(QWidget* parent, const QString& title, const QString& text,
                                  StandardButtons buttons = QDialogButtonBox::Ok,
                                  StandardButton defaultButton = QDialogButtonBox::NoButton,
                                  StandardButton escapeButton = QDialogButtonBox::NoButton);
    static StandardButton critical(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = QDialogButtonBox::Ok,
                                   StandardButton defaultButton = QDialogButtonBox::NoButton,
                                   StandardButton escapeButton = QDialogButtonBox::NoButton);
    static StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                   StandardButtons buttons = QDialogButtonBox::Ok,
                                   StandardButton defaultButton = QDialogButtonBox::NoButton,
                                   StandardButton escapeButton = QDialogButtonBox::NoButton);

    QDialogButtonBox* buttonBox() const { return m_buttonBox; }
    QLabel* iconLabel() const { return m_labelIcon; }

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void buttonClicked(QAbstractButton* button);

private:
    void buildForm();
    void setKindIcon(Icon kind, const QIcon& icon);
    void showIcon(const QIcon& icon);
    static StandardButton run(FwMessageBox* box, StandardButtons buttons,
                              StandardButton defaultButton, StandardButton escapeButton);

    QLabel* m_labelIcon = nullptr;
    QLabel* m_labelInfo = nullptr;
    QDialogButtonBox* m_buttonBox = nullptr;
    Icon m_kind = NoIcon;
    QIcon m_icons[Wrong + 1];
    QSize m_iconSize{-1, -1};
};
