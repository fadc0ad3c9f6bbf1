#pragma once

#include "Interaction.h"

#include <QList>
#include <deque>

// The tests' interaction: answers from a script given beforehand and records every
// question for assertions. A question the script does not expect fails the running test
// at once and gets a cancel-like answer (no button, no paths), so nothing ever waits.
//
//     ScriptedInteraction script;            // installed until it goes out of scope
//     script.pressButton(1);                  // the next alert: its second button
//     ... code under test ...
//     EXPECT_EQ(script.questions().at(0).alert.messageText, "...");
class ScriptedInteraction : public Interaction
{
public:
    enum class Kind { Alert, OpenPanel, SavePanel };

    struct Question
    {
        Kind kind = Kind::Alert;
        Alert alert;         // kind Alert
        OpenPanel openPanel; // kind OpenPanel
        SavePanel savePanel; // kind SavePanel
        QString describe() const;
    };

    // With `install`, becomes Interaction::current() until destroyed.
    explicit ScriptedInteraction(bool install = true);
    // Answers still in the script at the end fail the test (the code asked less than expected).
    ~ScriptedInteraction() override;
    ScriptedInteraction(const ScriptedInteraction &) = delete;
    ScriptedInteraction &operator=(const ScriptedInteraction &) = delete;

    // Script steps, answered in order. Button indexes count from 0 (the default button).
    // Without a text or pop-up choice the accessory answers its initial value.
    ScriptedInteraction &pressButton(int index);
    ScriptedInteraction &pressButton(const QString &title);
    ScriptedInteraction &enterText(const QString &text, int buttonIndex = 0);
    ScriptedInteraction &choosePopUp(int popUpIndex, int buttonIndex = 0);
    ScriptedInteraction &acknowledge() { return pressButton(0); }
    ScriptedInteraction &chooseFiles(const QStringList &paths);
    ScriptedInteraction &saveAs(const QString &path);
    ScriptedInteraction &cancelPanel(); // the next open or save panel is cancelled

    const QList<Question> &questions() const { return m_questions; }
    QList<Question> alerts() const;
    const QList<QUrl> &openedUrls() const { return m_openedUrls; }
    int pendingAnswers() const { return int(m_script.size()); }
    // What openUrl answers (true unless set).
    void setOpenUrlResult(bool result) { m_openUrlResult = result; }

    AlertAnswer runAlert(const Alert &alert) override;
    std::optional<QStringList> runOpenPanel(const OpenPanel &panel) override;
    std::optional<QString> runSavePanel(const SavePanel &panel) override;
    bool openUrl(const QUrl &url) override;

private:
    enum class StepKind { Alert, Files, SavePath, CancelPanel };
    struct Step
    {
        StepKind kind = StepKind::Alert;
        int buttonIndex = 0;
        QString buttonTitle; // when set, the button is found by title
        std::optional<QString> text;
        std::optional<int> popUpIndex;
        QStringList paths;
    };
    std::optional<Step> takeStep(const Question &question);

    std::deque<Step> m_script;
    QList<Question> m_questions;
    QList<QUrl> m_openedUrls;
    bool m_openUrlResult = true;
    bool m_installed = false;
    Interaction *m_previous = nullptr;
};
