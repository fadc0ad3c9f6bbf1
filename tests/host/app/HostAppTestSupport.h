#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <functional>
#include <ostream>

// Readable failure messages for Qt strings.
inline void PrintTo(const QString &text, std::ostream *out)
{
    *out << '"' << text.toStdString() << '"';
}

// Collects the host's log lines while alive (instead of printing them).
class LogCapture
{
public:
    LogCapture();
    ~LogCapture();
    const QStringList &lines() const { return m_lines; }
    bool contains(const QString &text) const;

private:
    QStringList m_lines;
};

// Records every notification of one name posted on the default centre while alive.
class NotificationRecorder
{
public:
    explicit NotificationRecorder(const QString &name);
    ~NotificationRecorder();
    struct Entry
    {
        const void *sender = nullptr;
        QVariantMap userInfo;
    };
    const QList<Entry> &entries() const { return m_entries; }
    int count() const { return int(m_entries.size()); }

private:
    QList<Entry> m_entries;
};

// Writes a bundle folder "<folder>/<name>.daylite-plugin" with an Info.plist of the given
// entries (none: no Info.plist) and, when `library` is given, that file copied in as the
// bundle's executable. Returns the bundle path.
QString writeBundle(const QString &folder, const QString &name, const QVariantMap &info,
                    const QString &library = QString());

// Lets queued events run (window activation on the offscreen platform) and objects left
// for later deletion go.
void processEvents();
