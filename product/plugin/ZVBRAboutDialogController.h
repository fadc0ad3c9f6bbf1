#pragma once

#include "ZVBRDialogController.h"

#include <QPointer>
#include <QVariantMap>

class Bundle;
class QLabel;
class QPushButton;

// The about sheet: the plug-in's name, its version with the build's commit, and its
// copyright, all read from the bundle's Info.plist.
class ZVBRAboutDialogController : public ZVBRDialogController
{
    Q_OBJECT
public:
    static constexpr const char *NibName = "ZVKFAboutDialogController";

    // The window form "ZVKFAboutDialogController" and the Info.plist of the bundle (the
    // plug-in's when null).
    explicit ZVBRAboutDialogController(const Bundle *bundle = nullptr);
    ~ZVBRAboutDialogController() override;

    // A new about sheet on the application's key window (a window of its own without one).
    static std::shared_ptr<ZVBRAboutDialogController> showAboutSheet();

    // "<short version> (<first 7 characters of the commit>)"; the version alone when the
    // Info values carry no commit.
    static QString versionText(const QVariantMap &infoDictionary);

    QLabel *titleLabel();
    QLabel *versionLabel();
    QLabel *copyrightLabel();
    QPushButton *closeButton();

protected:
    void windowDidLoad() override;

private:
    const Bundle *infoBundle() const;

    const Bundle *m_bundle = nullptr;
    QPointer<QLabel> m_titleLabel;
    QPointer<QLabel> m_versionLabel;
    QPointer<QLabel> m_copyrightLabel;
    QPointer<QPushButton> m_closeButton;
};
