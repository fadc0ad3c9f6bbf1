#pragma once

#include "ViewController.h"

#include <QList>
#include <QPointer>
#include <memory>
#include <optional>

class MCReportWrapper;
class QLabel;
class ZVBRContainerView;
class ZVBRExtendedReportViewController;

// The reports screen of the side bar: the extended report viewer over every report page
// found in the plug-in's report folders, its pop-up limited to the global reports the user
// may see. The chosen report is remembered under the viewer's identifier "Global".
class ZVBRGlobalReportingViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *AutoLoadIdentifier = "Global";
    static constexpr const char *ReportExtension = ".zvwreport";
    static constexpr const char *NoReportsMessage
        = "The report pages could not be read. The log names the report that failed.";

    ZVBRGlobalReportingViewController();
    ~ZVBRGlobalReportingViewController() override;

    // Every report bundle of the plug-in's report folders, opened, with the shared
    // resources' path and URL added to its info dictionary and sorted by "order" (reports
    // without one first). Missing folders are skipped; a folder that cannot be listed is
    // logged and skipped. nullopt (logged) when a bundle cannot be opened: then no report
    // is shown at all rather than a list that silently lacks one.
    static std::optional<QList<std::shared_ptr<MCReportWrapper>>> retrieveReportWrappers();

    std::shared_ptr<ZVBRExtendedReportViewController> reportViewController() const
    {
        return m_reportViewController;
    }
    // The message shown instead of the viewer when the reports could not be read.
    QLabel *messageLabel() const;

protected:
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRExtendedReportViewController> m_reportViewController;
    QPointer<ZVBRContainerView> m_reportContainerView;
    QPointer<QLabel> m_messageLabel;
};
