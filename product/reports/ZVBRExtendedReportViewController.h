#pragma once

#include "ZVBRReportViewController.h"

// The report viewer with a time-frame bar and a list filter above the page, for reports
// that ask for them; the choices are kept per report in its defaults.
class ZVBRExtendedReportViewController : public ZVBRReportViewController
{
    Q_OBJECT
public:
    ZVBRExtendedReportViewController();
    ~ZVBRExtendedReportViewController() override;
};
