#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <memory>

class DLMainWindowController;
class DLPObjectContext;
class MCWindowController;

// One open database: its object context and the windows showing it. The program has at
// most one open at a time; dlDocument() is that one. Closing it posts
// DocumentDidCloseNotification (sender: the document), which is how plug-ins learn that the
// user signed off, while the context still exists, then closes its windows and lets go of
// the context.
class DLDocument : public QObject
{
    Q_OBJECT
public:
    static constexpr const char *DocumentDidCloseNotification = "MCDocumentDidCloseNotification";

    // The open document (the first one opened that is still open), or nullptr.
    static DLDocument *dlDocument();
    // Every open document, in the order opened.
    static QList<DLDocument *> documents();

    // `location` is what the user chose (SQLite path or database URL), for titles.
    DLDocument(std::shared_ptr<DLPObjectContext> context, const QString &location,
               QObject *parent = nullptr);
    ~DLDocument() override; // closes the document if still open

    DLPObjectContext *objectContext() const { return m_context.get(); }
    std::shared_ptr<DLPObjectContext> sharedObjectContext() const { return m_context; }
    QString location() const { return m_location; }
    QString displayName() const;

    // The document takes the controller (and its window).
    void addWindowController(MCWindowController *controller);
    QList<MCWindowController *> windowControllers() const;
    // The first controller whose class is (or derives from) the named one.
    MCWindowController *firstWindowControllerOfClass(const char *className) const;
    // The main window controller in front: the one whose window is main, else the first.
    DLMainWindowController *firstOrderedMainWindowController() const;

    bool isOpen() const { return m_open; }
    void close();

signals:
    void documentDidClose();

private:
    std::shared_ptr<DLPObjectContext> m_context;
    QString m_location;
    QList<MCWindowController *> m_windowControllers;
    bool m_open = true;
};
