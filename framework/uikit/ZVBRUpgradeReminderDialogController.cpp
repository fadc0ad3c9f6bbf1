#include "ZVBRUpgradeReminderDialogController.h"

#include "Bundle.h"
#include "DLImageLibrary.h"
#include "ZVBRHelper.h"
#include "ZVBRLogger.h"
#include "ZVBRPluginBundle.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLocale>
#include <QMouseEvent>
#include <QPixmap>
#include <QPushButton>

namespace {
constexpr int ImageSize = 64;

QString localized(const char *key)
{
    return ZVBRHelper::ZVKFlocalizeString(QString::fromLatin1(key));
}
} // namespace

ZVBRUpgradeReminderDialogController::ZVBRUpgradeReminderDialogController(
    const QVariantMap &dataDict, const Bundle *bundle)
    : ZVBRDialogController(QString::fromLatin1(NibName), bundle)
    , m_dataDict(dataDict)
{ }

ZVBRUpgradeReminderDialogController::~ZVBRUpgradeReminderDialogController() = default;

QVariantMap ZVBRUpgradeReminderDialogController::textsForLanguage(const QVariantMap &dataDict,
                                                                  const QString &languageCode)
{
    const QVariantMap localizedTexts = dataDict.value(QStringLiteral("localized")).toMap();
    const QVariant texts = localizedTexts.value(languageCode);
    if (texts.typeId() == QMetaType::QVariantMap)
        return texts.toMap();
    return localizedTexts.value(QStringLiteral("default")).toMap();
}

QString ZVBRUpgradeReminderDialogController::messageText(const QVariantMap &dataDict,
                                                         const QVariantMap &texts)
{
    const QString latest = dataDict.value(QStringLiteral("latest-version")).toString();
    const QString available
        = ZVBRLogger::stringWithFormat(localized("Upgrade.Available"), {zvbrProductName()});
    const QString info = texts.value(QStringLiteral("info")).toString();
    const QString infoPart = info.isEmpty() ? QString() : QStringLiteral("\n%1\n").arg(info);
    const QString whatsNew = ZVBRLogger::stringWithFormat(localized("Upgrade.WhatsNew"), {latest});
    QString changes;
    for (const QVariant &line : texts.value(QStringLiteral("changes")).toList())
        changes += QStringLiteral("• %1\n").arg(line.toString());
    return ZVBRLogger::stringWithFormat(QStringLiteral("%@\n%@\n%@\n\n%@"),
                                        {available, infoPart, whatsNew, changes});
}

void ZVBRUpgradeReminderDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_imageView = outlet<QLabel>(QStringLiteral("imageView"));
    m_titleLabel = outlet<QLabel>(QStringLiteral("titleLabel"));
    m_messageLabel = outlet<QLabel>(QStringLiteral("messageLabel"));
    m_checkboxTitleLabel = outlet<QLabel>(QStringLiteral("checkboxTitleLabel"));
    m_confirmationCheckbox = outlet<QCheckBox>(QStringLiteral("confirmationCheckbox"));
    m_skipUpgradeButton = outlet<QPushButton>(QStringLiteral("skipUpgradeButton"));
    m_notNowButton = outlet<QPushButton>(QStringLiteral("notNowButton"));
    m_downloadUpgradeButton = outlet<QPushButton>(QStringLiteral("downloadUpgradeButton"));

    // Until the picture named by the information arrives: the host's own icon.
    QIcon icon = DLImageLibrary::iconNamed(QStringLiteral("DLAppIcon"));
    if (icon.isNull())
        icon = QApplication::windowIcon();
    if (!icon.isNull())
        m_imageView->setPixmap(icon.pixmap(ImageSize, ImageSize));
    else
        setImage(QImage(zvbrPluginBundle()->pathForResource(QStringLiteral("VendamoIcon"),
                                                            QStringLiteral("png"))));

    const QVariantMap texts
        = textsForLanguage(m_dataDict, QLocale::languageToCode(QLocale().language()));
    const QString latest = m_dataDict.value(QStringLiteral("latest-version")).toString();
    m_titleLabel->setText(
        ZVBRLogger::stringWithFormat(localized("Upgrade.Title"), {zvbrProductName(), latest}));
    m_messageLabel->setText(messageText(m_dataDict, texts).trimmed());

    const QString confirmation = texts.value(QStringLiteral("confirmationString")).toString();
    m_checkboxTitleLabel->setText(confirmation);
    // Nothing to confirm: nothing to tick, and the download needs no confirmation.
    m_confirmationCheckbox->setVisible(!confirmation.isEmpty());
    m_checkboxTitleLabel->setVisible(!confirmation.isEmpty());
    m_checkboxTitleLabel->installEventFilter(this);

    m_skipUpgradeButton->setText(localized("Upgrade.Button.Skip"));
    m_notNowButton->setText(localized("Update.Button.Cancel"));
    m_downloadUpgradeButton->setText(localized("Upgrade.Button.Accept"));
    m_skipUpgradeButton->setProperty("tag", SkipResult);
    m_notNowButton->setProperty("tag", 0);
    m_downloadUpgradeButton->setProperty("tag", DownloadResult);
    for (QPushButton *button :
         {m_skipUpgradeButton.data(), m_notNowButton.data(), m_downloadUpgradeButton.data()})
        connect(button, &QPushButton::clicked, this, &ZVBRDialogController::closeWithTagOfSender);
    connect(m_confirmationCheckbox, &QCheckBox::toggled, this,
            &ZVBRUpgradeReminderDialogController::confirmationAction);
    m_downloadUpgradeButton->setEnabled(confirmation.isEmpty());

    windowIfLoaded()->setWindowTitle(m_titleLabel->text());
}

bool ZVBRUpgradeReminderDialogController::eventFilter(QObject *watched, QEvent *event)
{
    // The check box's title is a label of its own (it wraps); clicking it ticks the box.
    if (watched == m_checkboxTitleLabel && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton
        && m_confirmationCheckbox->isEnabled()) {
        m_confirmationCheckbox->toggle();
        return true;
    }
    return ZVBRDialogController::eventFilter(watched, event);
}

void ZVBRUpgradeReminderDialogController::setImage(const QImage &image)
{
    if (image.isNull())
        return;
    imageView()->setPixmap(QPixmap::fromImage(
        image.scaled(ImageSize, ImageSize, Qt::KeepAspectRatio, Qt::SmoothTransformation)));
}

void ZVBRUpgradeReminderDialogController::confirmationAction()
{
    downloadUpgradeButton()->setEnabled(confirmationCheckbox()->isChecked());
}

QLabel *ZVBRUpgradeReminderDialogController::imageView()
{
    window();
    return m_imageView;
}

QLabel *ZVBRUpgradeReminderDialogController::titleLabel()
{
    window();
    return m_titleLabel;
}

QLabel *ZVBRUpgradeReminderDialogController::messageLabel()
{
    window();
    return m_messageLabel;
}

QLabel *ZVBRUpgradeReminderDialogController::checkboxTitleLabel()
{
    window();
    return m_checkboxTitleLabel;
}

QCheckBox *ZVBRUpgradeReminderDialogController::confirmationCheckbox()
{
    window();
    return m_confirmationCheckbox;
}

QPushButton *ZVBRUpgradeReminderDialogController::skipUpgradeButton()
{
    window();
    return m_skipUpgradeButton;
}

QPushButton *ZVBRUpgradeReminderDialogController::notNowButton()
{
    window();
    return m_notNowButton;
}

QPushButton *ZVBRUpgradeReminderDialogController::downloadUpgradeButton()
{
    window();
    return m_downloadUpgradeButton;
}
