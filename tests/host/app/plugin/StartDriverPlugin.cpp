#include "StartDriverPlugin.h"

#include "ClassRegistry.h"
#include "WebView.h"
#include "TestDeadline.h"

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QTreeWidget>
#include <cstdio>

namespace {

constexpr int StepMs = 100;
// Within the tests' wait for the program, so that the driver tells what it last saw.
constexpr int TimeLimitMs = 2 * TestDeadline::EventMs;

QPushButton *visibleButton(const QString &text)
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (QPushButton *button : window->findChildren<QPushButton *>()) {
            if (button->isVisible() && button->isEnabled() && button->text() == text)
                return button;
        }
    }
    return nullptr;
}

template<class T> T *visibleChild()
{
    for (QWidget *window : QApplication::topLevelWidgets()) {
        if (!window->isVisible())
            continue;
        for (T *child : window->findChildren<T *>()) {
            if (child->isVisible())
                return child;
        }
    }
    return nullptr;
}

} // namespace

StartDriverPlugin::StartDriverPlugin(QObject *parent)
    : DLPlugin(parent)
{ }

void StartDriverPlugin::pluginDidLoad()
{
    m_clock.start();
    QTimer::singleShot(StepMs, this, &StartDriverPlugin::step);
}

void StartDriverPlugin::step()
{
    if (m_finished)
        return;
    if (m_clock.elapsed() > TimeLimitMs) {
        finish(3,
               QStringLiteral("no report page within the time (signed in: %1, report chosen: %2, "
                              "page loaded: %3)")
                   .arg(m_signedIn)
                   .arg(m_reportChosen)
                   .arg(m_pageLoaded));
        return;
    }
    if (!m_signedIn) {
        if (QPushButton *signIn = visibleButton(QStringLiteral("Sign In"))) {
            signIn->click();
            m_signedIn = true;
        }
    } else if (!m_reportChosen) {
        auto *sidebar = visibleChild<QTreeWidget>();
        const QList<QTreeWidgetItem *> items = sidebar
            ? sidebar->findItems(QStringLiteral("Vendamo"), Qt::MatchExactly | Qt::MatchRecursive)
            : QList<QTreeWidgetItem *>();
        if (!items.isEmpty()) {
            sidebar->setCurrentItem(items.first());
            m_reportChosen = true;
        }
    } else if (WebView *page = visibleChild<WebView>()) {
        if (!page->problemText().isEmpty()) {
            finish(4, QStringLiteral("the page says: %1").arg(page->problemText()));
            return;
        }
        if (!m_pageAsked) {
            m_pageAsked = true;
            connect(page, &WebView::loadFinished, this, [this](bool ok) { m_pageLoaded = m_pageLoaded || ok; });
        }
        if (!m_evaluating) {
            // Its text, once there is some: the page may have loaded before it was watched,
            // and a long page arrives in parts.
            m_evaluating = true;
            QPointer<StartDriverPlugin> self(this);
            page->evaluateScript(QStringLiteral("document.body ? document.body.innerText : ''"),
                                 [self](const QVariant &text) {
                                     if (!self)
                                         return;
                                     self->m_evaluating = false;
                                     if (!text.toString().trimmed().isEmpty())
                                         self->finish(
                                             0,
                                             QStringLiteral("report page shown: %1")
                                                 .arg(text.toString().simplified().left(80)));
                                 });
        }
    }
    QTimer::singleShot(StepMs, this, &StartDriverPlugin::step);
}

void StartDriverPlugin::finish(int status, const QString &text)
{
    if (m_finished)
        return;
    m_finished = true;
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
    QCoreApplication::exit(status);
}

extern "C" __attribute__((visibility("default"))) void DLPluginRegisterClasses(const char *)
{
    REGISTER_CLASS_NAMED(StartDriverPlugin, "StartDriverPlugin");
}
