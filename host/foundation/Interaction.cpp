/*
 * Implements Interaction's non-virtual helpers on top of runAlert and openUrl, and keeps the
 * process-wide current Interaction in an atomic pointer that falls back to a lazily built
 * QtInteraction while nothing is installed. A second atomic counts alerts for AlertsShown: note
 * increments it and count reads it, both with relaxed ordering since only the total is read.
 */
#include "Interaction.h"

#include "AlertsShown.h"
#include "QtInteraction.h"

#include <QCoreApplication>
#include <QDir>
#include <atomic>

namespace {
std::atomic<Interaction *> s_current{nullptr};
std::atomic<quint64> s_alertsShown{0};

Interaction &defaultInteraction()
{
    static QtInteraction interaction;
    return interaction;
}
} // namespace

void Interaction::showMessage(const QString &messageText, const QString &informativeText)
{
    Alert message;
    message.style = AlertStyle::Informational;
    message.messageText = messageText;
    message.informativeText = informativeText;
    runAlert(message);
}

int Interaction::alert(AlertStyle style, const QString &messageText, const QString &informativeText,
                       const QStringList &buttons)
{
    Alert a;
    a.style = style;
    a.messageText = messageText;
    a.informativeText = informativeText;
    a.buttons = buttons;
    // No accessory is set here, so only the button of the answer matters.
    return runAlert(a).button;
}

bool Interaction::openUrlOrTell(const QUrl &url, const QString &what, const QString &file)
{
    if (openUrl(url))
        return true;
    // The scheme picks the reason given: mailto, http or https, or anything else, such as a file
    // no program opens.
    const QString scheme = url.scheme().toLower();
    QString informative;
    if (scheme == QLatin1String("mailto"))
        informative = QCoreApplication::translate("Interaction",
                                                  "No e-mail program is set up on this computer.");
    else if (scheme == QLatin1String("http") || scheme == QLatin1String("https"))
        informative = QCoreApplication::translate("Interaction",
                                                  "No web browser is set up on this computer.");
    else
        informative = QCoreApplication::translate(
            "Interaction", "No program on this computer opens files of this kind.");
    // An explicit file wins; otherwise a file: URL supplies its local path, and any other URL
    // gives none.
    const QString path = !file.isEmpty() ? file : url.isLocalFile() ? url.toLocalFile() : QString();
    // With no path, a non-mailto address is shown instead; an empty URL adds nothing.
    if (!path.isEmpty())
        informative += QLatin1Char(' ')
            + QCoreApplication::translate("Interaction", "The file is at “%1”.")
                  .arg(QDir::toNativeSeparators(path));
    else if (!url.isEmpty() && scheme != QLatin1String("mailto"))
        informative += QLatin1Char(' ')
            + QCoreApplication::translate("Interaction", "The address is %1.")
                  .arg(url.toDisplayString());
    alert(AlertStyle::Warning,
          QCoreApplication::translate("Interaction", "%1 could not be opened.").arg(what),
          informative, {});
    return false;
}

Interaction &Interaction::current()
{
    Interaction *interaction = s_current.load(std::memory_order_acquire);
    return interaction ? *interaction : defaultInteraction();
}

Interaction *Interaction::setCurrent(Interaction *interaction)
{
    Interaction *previous = s_current.exchange(interaction, std::memory_order_acq_rel);
    // Never returns nullptr: when nothing was installed the default is reported as the one
    // replaced, so handing the result back installs a real object.
    return previous ? previous : &defaultInteraction();
}

quint64 AlertsShown::count()
{
    return s_alertsShown.load(std::memory_order_relaxed);
}

void AlertsShown::note()
{
    s_alertsShown.fetch_add(1, std::memory_order_relaxed);
}
