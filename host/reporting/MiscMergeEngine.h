#pragma once

#include "MiscMergeTemplate.h"

#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>
#include <atomic>
#include <functional>

// Runs a parsed template over a merge object (a dictionary or any key-value object):
// paths are read with key-value coding, so they reach host records, the plug-in's
// wrappers and the keys categories add. Values are HTML-escaped unless the command asks
// for the raw text. A missing value merges as empty text.
//
// May run on any thread; abortMerge() may be called from another thread and stops the
// merge at the next command.
//
// Templates may also call functions by name, `name(argument, ...)`, wherever a path
// stands, optionally followed by a path into the result: `{{#each agedDebtors() as g}}`,
// `{{ total(query.id, "EUR").text }}`. Arguments are operands (paths, "texts", numbers).
// Only functions registered here can be called, so a page can reach no other code. A
// function may answer a KVC::LazyList: #each then makes its items as it comes to them, on
// the merging thread (so a function run on the main thread answers a plain list).
class MiscMergeEngine
{
public:
    // Sets `error` (and gives anything) when the arguments will not do; the merge then
    // fails naming the line.
    using Function = std::function<QVariant(const QVariantList &arguments, QString *error)>;
    // Where a function runs: on the merging thread, or on the application's main thread
    // (for functions that read records of the main thread's object context; the merge
    // waits for the answer, so the main thread must not wait for the merge).
    enum class FunctionThread { Caller, Main };
    // A second registration under the same name replaces the first.
    static void registerFunction(const QString &name, Function function,
                                 FunctionThread thread = FunctionThread::Caller);
    static void unregisterFunction(const QString &name);
    static QStringList registeredFunctionNames();

    explicit MiscMergeEngine(const MiscMergeTemplate *mergeTemplate);

    // The merged text; an empty string with errorString() set on an unknown filter, an
    // invalid template or an aborted merge.
    QString executeWithObject(const QVariant &object);
    QString errorString() const { return m_error; }
    // Hands the text merged so far, in parts of at least `partLength` characters, to `sink`
    // (on the merging thread) while the merge goes on: a long page can be shown while its
    // later rows are still being made. The first part may be shorter (`firstPartLength`, when
    // set): enough to fill a window. Parts end between two passes of a loop. The merged text
    // returned at the end is still whole; what no part has carried is its rest.
    void setPartSink(std::function<void(const QString &part)> sink, qsizetype partLength,
                     qsizetype firstPartLength = 0);
    void abortMerge() { m_aborted.store(true); }
    bool isAborted() const { return m_aborted.load(); }
    // For a function that reads for long: whether the merge that called it on this thread
    // was aborted meanwhile (its result then goes nowhere, so it may stop early).
    static bool currentMergeIsAborted();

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
    QVariant call(const QString &name, const QString &argumentText) const;
    // A failed call, found after the command that made it.
    bool takeCallError(int line);
    bool evaluate(const QString &expression) const;
    bool applyFilter(const QString &filter, QVariant &value, QString &text, bool &textReady);

    const MiscMergeTemplate *m_template;
    QVariant m_root;
    std::vector<Scope> m_scopes;
    QString m_error;
    mutable QString m_callError;
    std::atomic<bool> m_aborted{false};
    std::function<void(const QString &)> m_partSink;
    qsizetype m_partLength = 0;
    qsizetype m_firstPartLength = 0;
    qsizetype m_handedOver = 0;
};
