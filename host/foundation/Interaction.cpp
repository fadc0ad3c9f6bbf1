#include "Interaction.h"

#include "QtInteraction.h"

#include <atomic>

namespace {
std::atomic<Interaction *> s_current{nullptr};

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
    return runAlert(a).button;
}

Interaction &Interaction::current()
{
    Interaction *interaction = s_current.load(std::memory_order_acquire);
    return interaction ? *interaction : defaultInteraction();
}

Interaction *Interaction::setCurrent(Interaction *interaction)
{
    Interaction *previous = s_current.exchange(interaction, std::memory_order_acq_rel);
    return previous ? previous : &defaultInteraction();
}
