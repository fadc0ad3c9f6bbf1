#pragma once

#include "ZVBRDialogController.h"

#include <QImage>
#include <QPointer>
#include <QVariantMap>

class QCheckBox;
class QLabel;
class QPushButton;

// The sheet that reminds of a newer version: an image, a title, what is new (in the user's
// language where the upgrade information has it), a confirmation check box, and three
// buttons. It ends with 1 when the user skips the version, 2 to download it, 0 for not now.
class ZVBRUpgradeReminderDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *NibName = "ZVKFUpgradeReminderDialogController";
    static constexpr qint64 SkipResult = 1;
    static constexpr qint64 DownloadResult = 2;

    // The upgrade information as fetched; the window form "ZVKFUpgradeReminderDialogController"
    // in the bundle (the plug-in's when null).
    explicit ZVBRUpgradeReminderDialogController(const QVariantMap &dataDict,
                                                 const Bundle *bundle = nullptr);
    ~ZVBRUpgradeReminderDialogController() override;

    QVariantMap dataDict() const { return m_dataDict; }
    // The texts object for a language code: its member of "localized", else "default".
    static QVariantMap textsForLanguage(const QVariantMap &dataDict, const QString &languageCode);
    // The message label's text for those texts.
    static QString messageText(const QVariantMap &dataDict, const QVariantMap &texts);
    // Shows the image (the one at "plugin-icon-url" once it has been fetched).
    void setImage(const QImage &image);

    QLabel *imageView();
    QLabel *titleLabel();
    QLabel *messageLabel();
    QLabel *checkboxTitleLabel();
    QCheckBox *confirmationCheckbox();
    QPushButton *skipUpgradeButton();
    QPushButton *notNowButton();
    QPushButton *downloadUpgradeButton();

public slots:
    // The download button is enabled exactly while the check box is on.
    void confirmationAction();

protected:
    void windowDidLoad() override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QVariantMap m_dataDict;
    QPointer<QLabel> m_imageView;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_messageLabel;
    QPointer<QLabel> m_checkboxTitleLabel;
    QPointer<QCheckBox> m_confirmationCheckbox;
    QPointer<QPushButton> m_skipUpgradeButton;
    QPointer<QPushButton> m_notNowButton;
    QPointer<QPushButton> m_downloadUpgradeButton;
};
