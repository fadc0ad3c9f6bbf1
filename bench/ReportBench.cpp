// A 200-line invoice rendered to PDF through the built-in invoice template: the layout
// script, the merge (every line's values read through the template accessors) and the
// page layout and PDF writing. Run on its own: --benchmark_filter=InvoiceToPdf.

#include "DLPObjectContext.h"
#include "Decimal.h"
#include "GWEstimate+ZVBRReportAccessors.h"
#include "GWEstimate.h"
#include "GWLineItem+ZVBR.h"
#include "GWLineItem.h"
#include "MCReportGenerator.h"
#include "MCReportLocator.h"
#include "ZVBRDocument.h"
#include "ZVBRLineItem.h"
#include "ZVBRPlugin.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <benchmark/benchmark.h>
#include <memory>

namespace {

// Fonts need a GUI application; made before any benchmark makes a plain one.
const bool guiApplicationReady = [] {
    // Uses the offscreen platform unless one is already set, so rendering needs no display.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // These are static because the application keeps the argc and argv it is given for as long as
    // it lives.
    static int argc = 1;
    static char name[] = "vendamo_bench";
    static char *argv[] = {name, nullptr};
    // Makes an application only when none exists yet.
    if (!QCoreApplication::instance())
        new QGuiApplication(argc, argv);
    return true;
}();

class ReportBenchPlugin : public ZVBRPlugin
{
public:
    QString connectorMapForeignAppName() const override { return QStringLiteral("ZVBR"); }
};

struct InvoiceWorld
{
    explicit InvoiceWorld(int lines)
    {
        QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
        context = DLPObjectContext::open(QStringLiteral("sqlite::memory:"));
        plugin = std::make_unique<ReportBenchPlugin>();
        plugin->setObjectContext(context.get());
        zvbrRegisterEstimateReportKeys();
        zvbrRegisterLineItemReportKeys();
        auto &locator = MCReportLocator::sharedReportLocator();
        // An empty user folder leaves the source tree's template folder as the one added here.
        locator.setUserTemplatesFolder(QString());
        locator.addTemplateFolder(QDir(QStringLiteral(VENDAMO_SOURCE_DIR)).filePath(QStringLiteral("resources/Templates")));
        auto estimate = context->create<GWEstimate>(QStringLiteral("Estimate"));
        estimate->setName(QStringLiteral("Fit-out"));
        (void)context->saveChanges();
        document = ZVBRDocument::initWithEstimate(estimate);
        document->setDocumentTypeCode(ZVBRDocument::Invoice);
        document->setEstimateNumber(QStringLiteral("INV-0042"));
        for (int i = 0; i < lines; ++i) {
            auto line = ZVBRLineItem::createCustomLineItemForDocument(document);
            line->setName(QStringLiteral("Line item %1 with a description of realistic length").arg(i + 1));
            // Units cycle from 1 to 7: i = 0 gives 1, i = 6 gives 7, and i = 7 gives 1 again.
            line->setUnits(Decimal(1 + i % 7));
            line->setCostOfGoods(Decimal::fromParts(1000 + i * 37, -2));
            line->setSalePrice(Decimal::fromParts(1500 + i * 41, -2));
        }
        (void)context->saveChanges();
        // Every layout option is set to true, so the render includes each optional part the
        // template offers.
        for (const QString &key : ZVBRDocument::layoutOptionKeys())
            options.insert(key, true);
    }
    // The context is detached from the plugin before the members are destroyed in reverse order:
    // options, document, plugin, then context.
    ~InvoiceWorld() { plugin->setObjectContext(nullptr); }

    std::unique_ptr<DLPObjectContext> context;
    std::unique_ptr<ReportBenchPlugin> plugin;
    std::shared_ptr<ZVBRDocument> document;
    QVariantMap options;
};

// The world is built once, outside the timing; each iteration builds a fresh generator and renders
// the whole invoice.
void BM_InvoiceToPdf(benchmark::State &state)
{
    InvoiceWorld world(int(state.range(0)));
    const auto wrappers = world.document->availableReportWrappers();
    if (wrappers.isEmpty()) {
        state.SkipWithError("no invoice template");
        return;
    }
    int pages = 0;
    for (auto _ : state) {
        // The same options map is passed for both option arguments.
        auto generator = world.document->reportGeneratorForReportWrapper(wrappers.first(), world.options, world.options);
        if (!generator->generateReport()) {
            state.SkipWithError("the invoice did not render");
            return;
        }
        // Only the last iteration's page count reaches the counter.
        pages = generator->pageCount();
        // Reading the PDF's size keeps the writing step from being optimised away.
        benchmark::DoNotOptimize(generator->pdfData().size());
    }
    state.counters["pages"] = pages;
}
// Renders a 200-line invoice, reported in milliseconds.
BENCHMARK(BM_InvoiceToPdf)->Arg(200)->Unit(benchmark::kMillisecond);

} // namespace
