#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

class QWebEnginePage;

// Follows the loads in the frames of a page, which the engine's page tells nothing of. The
// engine's inspector does: a page of the watch's own, which shows nothing and runs none of
// the inspector's tools, attaches it to the watched page and hands on when each frame starts
// and stops loading, however its load ends (its document loaded, an empty answer, another
// navigation of the frame in its place, an error, the frame removed). Attaching takes a
// moment: until ready(), nothing is told.
class FrameLoadWatch : public QObject
{
    Q_OBJECT
public:
    explicit FrameLoadWatch(QWebEnginePage *watched, QObject *parent = nullptr);
    ~FrameLoadWatch() override;

    bool isReady() const { return m_ready; }
    // Asks the inspector a question; its answer (answered) comes after every start and stop
    // the engine had to tell when the question reached it. 0, and no answer, when not ready.
    quint64 ask();

signals:
    // `mainFrame` names the page's main frame: every other frame is one of its frames.
    void ready(const QString &mainFrame);
    void started(const QString &frame);
    void stopped(const QString &frame);
    void answered(quint64 question, const QString &mainFrame);
    // The inspector's page went (its process ended): nothing more is told.
    void lost();

private:
    void setUp();
    void receive(const QString &message);
    void send(const QString &command);

    class InspectorPage;
    class InspectorRequests;
    QPointer<QWebEnginePage> m_watched;
    InspectorPage *m_page = nullptr;
    InspectorRequests *m_requests = nullptr;
    QString m_marker;
    bool m_ready = false;
    quint64 m_lastQuestion = 0;
    quint64 m_readyQuestion = 0;
};
