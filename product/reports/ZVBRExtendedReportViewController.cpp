#include "ZVBRExtendedReportViewController.h"

// Shell: the time-frame bar and list filter are being built.
ZVBRExtendedReportViewController::ZVBRExtendedReportViewController() = default;
ZVBRExtendedReportViewController::~ZVBRExtendedReportViewController() = default;
