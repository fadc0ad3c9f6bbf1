/*
 * Shows the plug-in's about sheet. The constructor names the window form and keeps an optional
 * bundle. windowDidLoad looks up the labels and the button by outlet name and fills them from that
 * bundle's info dictionary and from localized strings. The accessors then return the filled
 * widgets. versionText is static, so it can build the version line without any window.
 */
#include "ZVBRAboutDialogController.h"

#include "Bundle.h"
#include "ZVBRHelper.h"
#include "ZVBRLogger.h"
#include "ZVBRPluginBundle.h"

#include <QLabel>
#include <QPixmap>
#include <QPushButton>

ZVBRAboutDialogController::ZVBRAboutDialogController(const Bundle *bundle)
    : ZVBRDialogController(QString::fromLatin1(NibName), bundle)
    , m_bundle(bundle)
{ }

ZVBRAboutDialogController::~ZVBRAboutDialogController() = default;

std::shared_ptr<ZVBRAboutDialogController> ZVBRAboutDialogController::showAboutSheet()
{
    // Made with no bundle, so infoBundle falls back to the plug-in's own; the returned shared
    // pointer lets the caller keep the controller alive.
    auto controller = std::make_shared<ZVBRAboutDialogController>();
    controller->runSheetInWindow(nullptr, {});
    return controller;
}

const Bundle *ZVBRAboutDialogController::infoBundle() const
{
    return m_bundle ? m_bundle : zvbrPluginBundle();
}

QString ZVBRAboutDialogController::versionText(const QVariantMap &infoDictionary)
{
    const QString version = infoDictionary.value(QStringLiteral("CFBundleShortVersionString")).toString();
    const QString commit = infoDictionary.value(QStringLiteral("git-commit")).toString().trimmed();
    if (commit.isEmpty())
        return version;
    // Only the first seven characters of the trimmed commit are kept: version "2.1" with commit "
    // 9f8e7d6c5b " gives "2.1 (9f8e7d6)", and a blank commit gives just "2.1".
    return ZVBRLogger::stringWithFormat(QStringLiteral("%@ (%@)"), {version, commit.left(7)});
}

void ZVBRAboutDialogController::windowDidLoad()
{
    ZVBRDialogController::windowDidLoad();
    m_titleLabel = outlet<QLabel>(QStringLiteral("titleLabel"));
    m_versionLabel = outlet<QLabel>(QStringLiteral("versionLabel"));
    m_copyrightLabel = outlet<QLabel>(QStringLiteral("copyrightLabel"));
    m_closeButton = outlet<QPushButton>(QStringLiteral("closeButton"));

    const Bundle *bundle = infoBundle();
    const QVariantMap info = bundle->infoDictionary();
    const QString productName = zvbrProductName();
    // The title label is filled before the window title is copied from its text further down.
    m_titleLabel->setText(ZVBRLogger::stringWithFormat(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("About.Title")),
                                                       {productName}));
    m_versionLabel->setText(ZVBRLogger::stringWithFormat(
        ZVBRHelper::ZVKFlocalizeString(QStringLiteral("About.Version")), {versionText(info)}));
    m_copyrightLabel->setText(info.value(QStringLiteral("NSHumanReadableCopyright")).toString());
    m_closeButton->setText(ZVBRHelper::ZVKFlocalizeString(QStringLiteral("Sheet.Close")));
    // The image outlet is optional, and the label is left untouched when the form has none or the
    // PNG loads as null. A 128 x 96 image is scaled to 64 x 48, keeping its aspect ratio.
    if (auto *icon = optionalOutlet<QLabel>(QStringLiteral("imageView"))) {
        const QPixmap image(bundle->pathForResource(QStringLiteral("VendamoIcon"), QStringLiteral("png")));
        if (!image.isNull())
            icon->setPixmap(image.scaled(64, 64, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    windowIfLoaded()->setWindowTitle(m_titleLabel->text());
    // Close ends the dialog through the base class's accept slot.
    connect(m_closeButton, &QPushButton::clicked, this, &ZVBRDialogController::accept);
}

QLabel *ZVBRAboutDialogController::titleLabel()
{
    // window() is called before the field is returned, because the field is only set in
    // windowDidLoad; the other three accessors follow the same pattern.
    window();
    return m_titleLabel;
}

QLabel *ZVBRAboutDialogController::versionLabel()
{
    window();
    return m_versionLabel;
}

QLabel *ZVBRAboutDialogController::copyrightLabel()
{
    window();
    return m_copyrightLabel;
}

QPushButton *ZVBRAboutDialogController::closeButton()
{
    window();
    return m_closeButton;
}
