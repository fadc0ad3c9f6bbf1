/*
 * Builds and caches the one filled store the volume benchmarks run against, registers each case
 * for both stores, and drives the benchmark program. world() keeps a single VolumeWorld in a
 * file-local pointer. A call for the same store returns it. A call for the other store detaches
 * the plug-in from the old context and destroys that world, then opens, signs in and fills or
 * locates the new one. Failures are written into the world's problem text rather than stopping the
 * program, so measure() skips every case of that store with the same message. run() installs the
 * application, locale and printed interaction before any case runs, and releases the world before
 * clearing the interaction.
 */
#include "VolumeWorld.h"

#include "AlertsShown.h"
#include "BenchStores.h"
#include "GWContact.h"
#include "GWUser.h"
#include "Interaction.h"
#include "MemoryAllocator.h"
#include "ZVBRClassRegistration.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QLocale>
#include <QUrl>
#include <cstdio>
#include <string>

namespace VolumeBench {

namespace {

// Nothing waits on a person here: an alert is printed and answered with its first button.
class PrintedInteraction : public Interaction
{
public:
    // The alert is counted with AlertsShown and both of its texts go to stderr. FirstButton is
    // then returned, so code waiting on a choice carries on as if the first button had been
    // pressed.
    AlertAnswer runAlert(const Alert &alert) override
    {
        AlertsShown::note();
        std::fprintf(stderr, "alert: %s %s\n", qPrintable(alert.messageText), qPrintable(alert.informativeText));
        AlertAnswer answer;
        answer.button = FirstButton;
        return answer;
    }
    // Open and save panels answer as cancelled (no value), and URLs are reported as opened, so no
    // dialog or browser is ever involved.
    std::optional<QStringList> runOpenPanel(const OpenPanel &) override { return std::nullopt; }
    std::optional<QString> runSavePanel(const SavePanel &) override { return std::nullopt; }
    bool openUrl(const QUrl &) override { return true; }
};

// One store is filled and signed in at a time (the plug-in is one per process): the cases of
// one store run together, and the world of the other is let go first.
std::unique_ptr<VolumeWorld> filled;
Store filledStore = SQLite;

// Clears the plug-in's object context before the world is destroyed, so the plug-in no longer
// refers to the context while the world is let go.
void releaseWorld()
{
    if (filled && filled->plugin)
        filled->plugin->setObjectContext(nullptr);
    filled.reset();
}

} // namespace

// Returns the cached world when it belongs to `store`; otherwise builds a new one. That means
// opening the store, finding or creating the signed-in user 'ada', creating the plug-in, and then
// either locating a kept fill or filling afresh.
VolumeWorld *world(Store store, benchmark::State &state)
{
    // A world with a problem is returned from cache too, so a failed open or fill is not retried
    // for the rest of that store's cases.
    if (filled && filledStore == store)
        return filled.get();
    releaseWorld();
    filledStore = store;
    filled = std::make_unique<VolumeWorld>();
    auto &slot = filled;
    VolumeWorld &w = *slot;
    // Only the SQLite cases consult the kept file; for PostgreSQL keptFile stays empty and this
    // branch is never taken.
    const QString keptFile = store == SQLite ? qEnvironmentVariable("VENDAMO_VOLUME_SQLITE_FILE") : QString();
    const bool reusePostgres = store == PostgreSQL && qEnvironmentVariable("VENDAMO_VOLUME_REUSE") == QLatin1String("1");
    // A new file is filled in memory and then written out whole: a file store would sync each
    // of the fill's many saves to disk.
    const bool keepWhenFilled = !keptFile.isEmpty() && !QFileInfo::exists(keptFile);
    // The file is named and already exists, so it is opened directly. Example: file set but absent
    // means keepWhenFilled, so the fill goes into an empty store and is copied out at the end;
    // file present means it is opened here and read back.
    if (!keptFile.isEmpty() && !keepWhenFilled) {
        BenchStores::ensureApplication();
        QString error;
        w.context = DLPObjectContext::open(QStringLiteral("sqlite:") + QFileInfo(keptFile).absoluteFilePath(), &error);
        // The case is marked skipped at once; the null context below also records the problem for
        // later cases of this store.
        if (!w.context)
            state.SkipWithError(qPrintable(QStringLiteral("cannot open %1: %2").arg(keptFile, error)));
    } else if (reusePostgres) {
        BenchStores::ensureApplication();
        QString error;
        // No error is reported on this path; a null context is caught by the check just below.
        w.context = DLPObjectContext::open(qEnvironmentVariable("VENDAMO_BENCH_DATABASE_URL").trimmed(), &error);
    } else {
        w.context = BenchStores::openEmpty(store == SQLite ? BenchStores::Store::SQLite : BenchStores::Store::PostgreSQL,
                                           state);
    }
    if (!w.context) {
        w.problem = QStringLiteral("skipped: the store could not be opened (PostgreSQL: set VENDAMO_BENCH_DATABASE_URL)");
        return slot.get();
    }
    QString error;
    // A kept store was filled before when its signed-in user is there.
    const auto users = w.context->objects<GWUser>(QStringLiteral("User"), QStringLiteral("loginName == 'ada'"));
    const bool kept = !users.isEmpty();
    if (kept) {
        w.context->setUser(users.first());
    } else {
        auto contact = w.context->create<GWContact>(QStringLiteral("Contact"));
        contact->setFirstName(QStringLiteral("Ada"));
        auto user = w.context->create<GWUser>(QStringLiteral("User"));
        user->setName(QStringLiteral("Ada Admin"));
        user->setLoginName(QStringLiteral("ada"));
        user->setIsAdmin(true);
        user->setContact(contact);
        w.context->setUser(user);
        (void)w.context->saveChanges();
    }
    // Classes are registered before the plug-in object is constructed over the context.
    zvbrRegisterClasses(BenchStores::pluginBundlePath());
    w.plugin = std::make_unique<ZVDayliteBidrell>();
    w.plugin->setObjectContext(w.context.get());
    // With no usable VENDAMO_VOLUME_SCALE the scale is 0.05. For a kept store the volume still
    // records the asked scale, but the data comes from locate(), not from it.
    const double scale = VolumeData::Volume::scaleFromEnvironment(0.05);
    w.volume = VolumeData::Volume::scaled(scale);
    QElapsedTimer timer;
    timer.start();
    if (kept) {
        if (!VolumeData::locate(*w.context, &w.data, &error)) {
            w.problem = QStringLiteral("the kept store cannot be used: %1").arg(error);
            return slot.get();
        }
    } else if (!VolumeData::fill(*w.context, w.volume, &w.data, &error)) {
        w.problem = QStringLiteral("filling failed: %1").arg(error);
        return slot.get();
    }
    // fillSeconds times only the locate or fill step, not opening the store or creating the user.
    w.fillSeconds = timer.nsecsElapsed() / 1e9;
    // The filled store is written whole to the kept file with SQLite's VACUUM INTO. keepWhenFilled
    // guarantees the file did not exist when this world was built.
    if (keepWhenFilled
        && !w.context->store().execute(QStringLiteral("VACUUM INTO ?"), {QFileInfo(keptFile).absoluteFilePath()}, &error)) {
        w.problem = QStringLiteral("the fill could not be kept in %1: %2").arg(keptFile, error);
        return slot.get();
    }
    std::fprintf(stderr,
                 "%s: %s %g: %d documents, %d lines, %lld products, %lld jobs, %d payments and allocations (%d "
                 "retainers), %d activities, %s in %.1f s\n",
                 store == SQLite ? "SQLite" : "PostgreSQL", kept ? "kept fill, scale asked" : "scale", scale,
                 w.data.documentCount, w.data.lineCount, qlonglong(w.data.products.size()),
                 qlonglong(w.data.jobs.size()), w.data.paymentCount, w.data.retainerCount, w.data.activityCount,
                 kept ? "read back" : "filled", w.fillSeconds);
    return slot.get();
}


void registerCases(const std::vector<std::pair<const char *, std::function<void(benchmark::State &)>>> &cases)
{
    // All SQLite cases are registered before all PostgreSQL ones, so cases run store by store and
    // each store is filled only once.
    for (const Store store : {SQLite, PostgreSQL}) {
        for (const auto &[name, function] : cases) {
            // Arg(store) becomes state.range(0), which measure() turns back into a Store. Each
            // case runs one iteration, timed in milliseconds of wall-clock time.
            benchmark::RegisterBenchmark((std::string(store == SQLite ? "SQLite/" : "PostgreSQL/") + name).c_str(),
                                         function)
                ->Arg(store)
                ->Unit(benchmark::kMillisecond)
                ->Iterations(1)
                ->UseRealTime();
        }
    }
}

int run(int argc, char **argv)
{
    MemoryAllocator::startWithSettings(argv);
    // The offscreen platform is used unless QT_QPA_PLATFORM is already set.
    qputenv("QT_QPA_PLATFORM", qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    // Qt requires this attribute to be set before the QApplication is constructed.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QApplication app(argc, argv);
    // A fixed locale keeps formatted numbers and dates the same on every machine.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::Australia));
    PrintedInteraction interaction;
    Interaction::setCurrent(&interaction);
    benchmark::Initialize(&argc, argv);
    benchmark::AddCustomContext("GLIBC_TUNABLES", qEnvironmentVariable("GLIBC_TUNABLES").toStdString());
    // Unknown arguments end the program with 1 before any case runs.
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    // The world is released while the QApplication still exists; the interaction it may use is
    // cleared only afterwards.
    releaseWorld();
    Interaction::setCurrent(nullptr);
    return 0;
}

} // namespace VolumeBench
