#pragma once

#include "ViewController.h"

#include <QList>
#include <memory>

class MCReportWrapper;
class ZVBRJSReportBridge;
class ZVBRReportViewController;
class ZVBRRetainerPayment;
class WebView;

// The right side of the retainers tab: the report pages made for retainers ("classTypeName"
// "Retainer Payment"), shown for the selected retainer; object links open in the slide-over.
class ZVBRRetainerPaymentSummaryReportViewController : public ViewController
{
    Q_OBJECT
public:
    static constexpr const char *RetainerPaymentEntityName = "Retainer Payment";

    static std::shared_ptr<ZVBRRetainerPaymentSummaryReportViewController>
    initForRetainerPayment(const std::shared_ptr<ZVBRRetainerPayment> &retainerPayment);
    explicit ZVBRRetainerPaymentSummaryReportViewController(std::shared_ptr<ZVBRRetainerPayment> retainerPayment);
    ~ZVBRRetainerPaymentSummaryReportViewController() override;

    std::shared_ptr<ZVBRRetainerPayment> retainerPayment() const { return m_retainerPayment; }
    std::shared_ptr<ZVBRReportViewController> reportViewController() const { return m_reportViewController; }
    WebView *webView() const;

    // The report pages of the plug-in's report folders (searched through) whose
    // "classTypeName" is the entity name, by "order"; none at all when a page bundle there
    // cannot be opened.
    static QList<std::shared_ptr<MCReportWrapper>> reportWrappersForEntityName(const QString &entityName);

protected:
    void loadView() override;
    void viewDidLoad() override;

private:
    std::shared_ptr<ZVBRRetainerPayment> m_retainerPayment;
    std::shared_ptr<ZVBRReportViewController> m_reportViewController;
    // The pages' "zenvika": their tables' export buttons save through it.
    std::unique_ptr<ZVBRJSReportBridge> m_jsBridge;
};
