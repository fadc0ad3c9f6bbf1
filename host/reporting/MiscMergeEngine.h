#pragma once

#include "MiscMergeTemplate.h"

#include <QString>
#include <QVariant>
#include <QVariantMap>
#include <atomic>

// Runs a parsed template over a merge object (a dictionary or any key-value object):
// paths are read with key-value coding, so they reach host records, the plug-in's
// wrappers and the keys categories add. Values are HTML-escaped unless the command asks
// for the raw text. A missing value merges as empty text.
//
// May run on any thread; abortMerge() may be called from another thread and stops the
// merge at the next command.
class MiscMergeEngine
{
public:
    explicit MiscMergeEngine(const MiscMergeTemplate *mergeTemplate);

    // The merged text; an empty string with errorString() set on an unknown filter, an
    // invalid template or an aborted merge.
    QString executeWithObject(const QVariant &object);
    QString errorString() const { return m_error; }
    void abortMerge() { m_aborted.store(true); }
    bool isAborted() const { return m_aborted.load(); }

    // The text a value merges as: decimals in their plain form, dates as the locale's short
    // date, lists joined by ", ", yes/no for flags, nothing for objects.
    static QString stringForValue(const QVariant &value);
    // Whether a value counts as true in if and unless: set, not false, not zero, not empty.
    static bool isTrue(const QVariant &value);

private:
    struct Scope
    {
        QString name;
        QVariant value;
    };
    bool run(const MiscMergeTemplate::NodeList &nodes, QString &out);
    QVariant resolve(const QString &operand) const;
    bool evaluate(const QString &expression) const;
    bool applyFilter(const QString &filter, QVariant &value, QString &text, bool &textReady);

    const MiscMergeTemplate *m_template;
    QVariant m_root;
    std::vector<Scope> m_scopes;
    QString m_error;
    std::atomic<bool> m_aborted{false};
};
