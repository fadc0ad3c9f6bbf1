/*
 * Stands in for the program's alerts and file panels during a test. The test queues answers as
 * steps through chainable builder methods. Each alert, open panel or save panel the code raises is
 * recorded as a question and consumed against the next step in queue order. When the queue is
 * empty or the step does not fit the question, a test failure is added and a default answer is
 * returned. When asked to, the object installs itself as the current Interaction on construction
 * and restores the previous one on destruction, where any unused steps count as a failure.
 */
#include "ScriptedInteraction.h"

#include "AlertsShown.h"
#include <gtest/gtest.h>

namespace {

// Takes the integer of a StepKind, as takeStep passes it; any value above 2 reads as a cancel.
QString stepName(int kind)
{
    switch (kind) {
    case 0:
        return QStringLiteral("an alert");
    case 1:
        return QStringLiteral("an open panel choosing files");
    case 2:
        return QStringLiteral("a save panel");
    default:
        return QStringLiteral("a panel to cancel");
    }
}

} // namespace

// Used only in failure messages. A kind with no case here yields an empty text.
QString ScriptedInteraction::Question::describe() const
{
    switch (kind) {
    case Kind::Alert:
        return QStringLiteral("alert \"%1\" / \"%2\" with buttons [%3]")
            .arg(alert.messageText, alert.informativeText, alert.buttons.join(QStringLiteral(", ")));
    case Kind::OpenPanel:
        return QStringLiteral("open panel \"%1\" for [%2]")
            .arg(openPanel.title, openPanel.allowedTypes.join(QStringLiteral(", ")));
    case Kind::SavePanel:
        return QStringLiteral("save panel \"%1\" suggesting \"%2\"").arg(savePanel.title, savePanel.suggestedName);
    }
    return {};
}

// Without install, the object answers only when it is called directly.
ScriptedInteraction::ScriptedInteraction(bool install)
    : m_installed(install)
{
    if (install)
        m_previous = Interaction::setCurrent(this);
}

ScriptedInteraction::~ScriptedInteraction()
{
    if (!m_script.empty())
        ADD_FAILURE() << m_script.size() << " scripted answer(s) were never asked for";
    // The previous interaction is put back only while this one is still current; one installed
    // later is left in place.
    if (m_installed && &Interaction::current() == this)
        Interaction::setCurrent(m_previous);
}

ScriptedInteraction &ScriptedInteraction::pressButton(int index)
{
    Step step;
    step.buttonIndex = index;
    m_script.push_back(step);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::pressButton(const QString &title)
{
    Step step;
    step.buttonTitle = title;
    m_script.push_back(step);
    return *this;
}

// The text answers the alert's text field, and buttonIndex picks the button that closes the alert.
ScriptedInteraction &ScriptedInteraction::enterText(const QString &text, int buttonIndex)
{
    Step step;
    step.buttonIndex = buttonIndex;
    step.text = text;
    m_script.push_back(step);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::choosePopUp(int popUpIndex, int buttonIndex)
{
    Step step;
    step.buttonIndex = buttonIndex;
    step.popUpIndex = popUpIndex;
    m_script.push_back(step);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::chooseFiles(const QStringList &paths)
{
    Step step;
    step.kind = StepKind::Files;
    step.paths = paths;
    m_script.push_back(step);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::saveAs(const QString &path)
{
    Step step;
    step.kind = StepKind::SavePath;
    step.paths = QStringList{path};
    m_script.push_back(step);
    return *this;
}

ScriptedInteraction &ScriptedInteraction::cancelPanel()
{
    Step step;
    step.kind = StepKind::CancelPanel;
    m_script.push_back(step);
    return *this;
}

QList<ScriptedInteraction::Question> ScriptedInteraction::alerts() const
{
    QList<Question> result;
    for (const Question &q : m_questions) {
        if (q.kind == Kind::Alert)
            result << q;
    }
    return result;
}

std::optional<ScriptedInteraction::Step> ScriptedInteraction::takeStep(const Question &question)
{
    // The question is recorded even when it is unexpected, so alerts() lists it. A step that does
    // not fit is still consumed, so later questions meet later steps.
    m_questions << question;
    if (m_script.empty()) {
        ADD_FAILURE() << "unexpected " << question.describe().toStdString();
        return std::nullopt;
    }
    Step step = m_script.front();
    m_script.pop_front();
    // An alert takes only an alert step. An open panel takes chosen files or a cancel, and a save
    // panel takes a path or a cancel.
    const bool fits = question.kind == Kind::Alert
                          ? step.kind == StepKind::Alert
                          : question.kind == Kind::OpenPanel
                                ? step.kind == StepKind::Files || step.kind == StepKind::CancelPanel
                                : step.kind == StepKind::SavePath || step.kind == StepKind::CancelPanel;
    if (!fits) {
        ADD_FAILURE() << "the script expected " << stepName(int(step.kind)).toStdString() << ", but got "
                      << question.describe().toStdString();
        return std::nullopt;
    }
    return step;
}

Interaction::AlertAnswer ScriptedInteraction::runAlert(const Alert &alert)
{
    AlertsShown::note();
    Question question;
    question.kind = Kind::Alert;
    question.alert = alert;
    const std::optional<Step> step = takeStep(question);
    AlertAnswer answer;
    if (!step)
        return answer;
    // An alert without buttons is treated as having a single OK, so index 0 stays valid.
    const QStringList buttons = alert.buttons.isEmpty() ? QStringList{QStringLiteral("OK")} : alert.buttons;
    int index = step->buttonIndex;
    // A scripted title overrides the index; for buttons [Save, Cancel], the title "Cancel" gives
    // index 1.
    if (!step->buttonTitle.isEmpty()) {
        index = int(buttons.indexOf(step->buttonTitle));
        if (index < 0) {
            ADD_FAILURE() << "no button \"" << step->buttonTitle.toStdString() << "\" in "
                          << question.describe().toStdString();
            return answer;
        }
    }
    if (index < 0 || index >= buttons.size()) {
        ADD_FAILURE() << "no button " << index << " in " << question.describe().toStdString();
        return answer;
    }
    // Index 1 answers FirstButton + 1.
    answer.button = FirstButton + index;
    const Accessory &accessory = alert.accessory;
    if (step->text && accessory.kind != AccessoryKind::TextField
        && accessory.kind != AccessoryKind::SecureTextField)
        ADD_FAILURE() << "text scripted for an alert without a text field: " << question.describe().toStdString();
    if (step->popUpIndex && accessory.kind != AccessoryKind::PopUp)
        ADD_FAILURE() << "a pop-up choice scripted for an alert without one: " << question.describe().toStdString();
    // Without scripted text, the field answers with its initial text.
    if (accessory.kind == AccessoryKind::TextField || accessory.kind == AccessoryKind::SecureTextField)
        answer.text = step->text.value_or(accessory.initialText);
    if (accessory.kind == AccessoryKind::PopUp) {
        answer.popUpIndex = step->popUpIndex.value_or(accessory.initialIndex);
        // An out-of-range pop-up index is only reported; the answer is still returned with it.
        if (answer.popUpIndex < 0 || answer.popUpIndex >= accessory.popUpTitles.size())
            ADD_FAILURE() << "pop-up index " << answer.popUpIndex << " out of range in "
                          << question.describe().toStdString();
    }
    return answer;
}

std::optional<QStringList> ScriptedInteraction::runOpenPanel(const OpenPanel &panel)
{
    Question question;
    question.kind = Kind::OpenPanel;
    question.openPanel = panel;
    const std::optional<Step> step = takeStep(question);
    // Both a cancel and a failed match answer as a cancelled panel.
    if (!step || step->kind == StepKind::CancelPanel)
        return std::nullopt;
    // Extra paths for a single-choice panel are reported but still returned.
    if (!panel.allowsMultipleSelection && step->paths.size() > 1)
        ADD_FAILURE() << "several files scripted for a single-choice " << question.describe().toStdString();
    return step->paths;
}

std::optional<QString> ScriptedInteraction::runSavePanel(const SavePanel &panel)
{
    Question question;
    question.kind = Kind::SavePanel;
    question.savePanel = panel;
    const std::optional<Step> step = takeStep(question);
    if (!step || step->kind == StepKind::CancelPanel)
        return std::nullopt;
    // A save step with no path answers an empty string.
    return step->paths.value(0);
}

bool ScriptedInteraction::openUrl(const QUrl &url)
{
    // Nothing is opened; the URL is recorded and the configured result is returned.
    m_openedUrls << url;
    return m_openUrlResult;
}
