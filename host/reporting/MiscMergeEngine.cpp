/*
 * Renders a parsed template's node tree against a root object. Each operand is resolved in turn as
 * quoted text, a number, a call to a function from a process-wide registry, or a path. A path's
 * first name is looked up in the with/each scopes, innermost first, and then on the root through
 * key-value coding. Values pass through filters that turn them into text, and call errors are held
 * until the node that caused them can report its line. An abort flag is checked before every node
 * and while waiting on main-thread calls, and an optional part sink receives the output in pieces
 * as each loops run.
 */
#include "MiscMergeEngine.h"

#include "CalendarDay.h"
#include "Decimal.h"
#include "KeyValueCoding.h"
#include "MCValueFormatter.h"
#include "ReferenceDate.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QHash>
#include <QLocale>
#include <QMutex>
#include <QRegularExpression>
#include <QStringList>
#include <QThread>
#include <QWaitCondition>
#include <algorithm>
#include <memory>

namespace {

// A registered function together with the thread it must run on; Caller runs it on the merging
// thread.
struct RegisteredFunction
{
    MiscMergeEngine::Function function;
    MiscMergeEngine::FunctionThread thread = MiscMergeEngine::FunctionThread::Caller;
};

// Merges run on worker threads while functions are registered on the main thread.
QMutex &functionsMutex()
{
    static QMutex mutex;
    return mutex;
}

// One table for every engine in the process. Registering a name again replaces its entry, and
// every access holds functionsMutex.
QHash<QString, RegisteredFunction> &functions()
{
    static QHash<QString, RegisteredFunction> table;
    return table;
}

bool isIdentifierCharacter(QChar c)
{
    // isLetterOrNumber accepts non-ASCII letters and digits too, so such call names are read as
    // well.
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// Walks the text from `from`, skipping "texts", and hands each other character with the
// parenthesis depth before it to `visit`; stops when `visit` says so. Calls and their
// argument lists are read with it.
template<class Visit>
void scanOutsideTexts(const QString &text, qsizetype from, Visit visit)
{
    // Quote characters only toggle the quoted state and are never passed to visit. The depth
    // handed over is the value before the visited character, so an opening parenthesis is seen at
    // the outer depth and its closing one at the inner depth.
    int depth = 0;
    bool quoted = false;
    for (qsizetype i = from; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('"')) {
            quoted = !quoted;
            continue;
        }
        if (quoted)
            continue;
        if (!visit(i, c, depth))
            return;
        if (c == QLatin1Char('('))
            ++depth;
        else if (c == QLatin1Char(')'))
            --depth;
    }
}

// The index of the parenthesis closing the one at `open`; -1 when none.
qsizetype closingParenthesis(const QString &text, qsizetype open)
{
    qsizetype found = -1;
    // Example: scanning "f(a(b),c)" from index 1, the outer "(" is seen at depth 0, the inner ")"
    // at depth 2, and the final ")" at depth 1, which is the match.
    scanOutsideTexts(text, open, [&found](qsizetype i, QChar c, int depth) {
        if (c == QLatin1Char(')') && depth == 1) {
            found = i;
            return false;
        }
        return true;
    });
    return found;
}

// Arguments split at the commas that stand outside texts and inner calls.
QStringList splitArguments(const QString &text)
{
    QStringList parts;
    // A blank argument text gives no arguments rather than one empty one.
    if (text.trimmed().isEmpty())
        return parts;
    qsizetype start = 0;
    scanOutsideTexts(text, 0, [&](qsizetype i, QChar c, int depth) {
        if (c == QLatin1Char(',') && depth == 0) {
            parts.append(text.mid(start, i - start).trimmed());
            start = i + 1;
        }
        return true;
    });
    // The last argument has no comma after it, so it is added here. Example: "\"x,y\", g(1,2)"
    // splits into "\"x,y\"" and "g(1,2)".
    parts.append(text.mid(start).trimmed());
    return parts;
}

bool isQuoted(const QString &operand)
{
    // A lone quote character is not a quoted empty text.
    return operand.size() >= 2 && operand.startsWith(QLatin1Char('"')) && operand.endsWith(QLatin1Char('"'));
}

QString unquoted(const QString &operand)
{
    return isQuoted(operand) ? operand.mid(1, operand.size() - 2) : operand;
}

// Two values compare equal as numbers when both are numbers, else as text.
bool sameValue(const QVariant &a, const QVariant &b)
{
    const auto x = decimalFromVariant(a);
    const auto y = decimalFromVariant(b);
    if (x && y)
        return *x == *y;
    // Otherwise both are written as text, so true equals "Yes" and an invalid value equals "".
    return MiscMergeEngine::stringForValue(a) == MiscMergeEngine::stringForValue(b);
}

} // namespace

void MiscMergeEngine::registerFunction(const QString &name, Function function, FunctionThread thread)
{
    QMutexLocker locker(&functionsMutex());
    functions().insert(name, {std::move(function), thread});
}

void MiscMergeEngine::unregisterFunction(const QString &name)
{
    QMutexLocker locker(&functionsMutex());
    functions().remove(name);
}

QStringList MiscMergeEngine::registeredFunctionNames()
{
    QMutexLocker locker(&functionsMutex());
    // Sorted so the list does not depend on hash order.
    QStringList names = functions().keys();
    names.sort();
    return names;
}

MiscMergeEngine::MiscMergeEngine(const MiscMergeTemplate *mergeTemplate)
    : m_template(mergeTemplate)
{
}

namespace {
// The engine merging on this thread, for the functions it calls.
thread_local const MiscMergeEngine *t_runningEngine = nullptr;
} // namespace

bool MiscMergeEngine::currentMergeIsAborted()
{
    // False when no merge runs on the calling thread.
    return t_runningEngine && t_runningEngine->isAborted();
}

QString MiscMergeEngine::executeWithObject(const QVariant &object)
{
    // Makes this engine the thread's running one and restores the previous one on every return. A
    // function that runs a merge of its own therefore leaves the outer engine current afterwards.
    struct Running
    {
        const MiscMergeEngine *previous;
        explicit Running(const MiscMergeEngine *engine) : previous(t_runningEngine) { t_runningEngine = engine; }
        ~Running() { t_runningEngine = previous; }
    } running(this);
    // Cleared on each run, so an engine can run again after an error.
    m_error.clear();
    m_callError.clear();
    m_scopes.clear();
    if (!m_template || !m_template->isValid()) {
        // An invalid template gives empty output, with the reason in m_error.
        m_error = m_template ? m_template->errorString() : QStringLiteral("No template");
        if (m_error.isEmpty())
            m_error = QStringLiteral("The template was not parsed");
        return QString();
    }
    m_root = object;
    // Nothing has been handed to the part sink yet; run treats zero as the mark of the first part.
    m_handedOver = 0;
    QString out;
    if (!run(m_template->nodes(), out))
        return QString();
    // The whole text, including any parts already handed to the sink.
    return out;
}

void MiscMergeEngine::setPartSink(std::function<void(const QString &part)> sink, qsizetype partLength,
                                  qsizetype firstPartLength)
{
    m_partSink = std::move(sink);
    // Example: (1000, 5000) makes both lengths 1000; (1000, 200) makes the first part 200; a first
    // length of 0 or less means the normal length.
    m_partLength = std::max<qsizetype>(partLength, 1);
    m_firstPartLength = firstPartLength > 0 ? std::min(firstPartLength, m_partLength) : m_partLength;
}

bool MiscMergeEngine::run(const MiscMergeTemplate::NodeList &nodes, QString &out)
{
    using Kind = MiscMergeTemplate::Node::Kind;
    for (const auto &node : nodes) {
        // Checked before every node, so an abort ends the merge at the next node with an error.
        if (m_aborted.load()) {
            m_error = QStringLiteral("The merge was aborted");
            return false;
        }
        switch (node->kind) {
        case Kind::Text:
            out += node->text;
            break;
        case Kind::Comment:
            break;
        case Kind::Value: {
            QVariant value = resolve(node->text);
            // A failing call inside the operand stops the merge and reports the node's line.
            if (takeCallError(node->line))
                return false;
            QString text;
            bool textReady = false;
            // Filters run left to right, each on the text the previous one produced; the text they
            // produce is used as it stands.
            for (const QString &filter : node->filters) {
                if (!applyFilter(filter, value, text, textReady)) {
                    m_error = QStringLiteral("Line %1: %2").arg(node->line).arg(m_error);
                    return false;
                }
            }
            // With no filter, the value is escaped unless the node is raw.
            if (!textReady)
                text = node->raw ? stringForValue(value) : stringForValue(value).toHtmlEscaped();
            out += text;
            break;
        }
        case Kind::If: {
            const bool holds = evaluate(node->text);
            if (takeCallError(node->line))
                return false;
            // Runs the children when the condition holds on a plain node or fails on a negated
            // one; otherwise it runs the else children.
            if (!run(holds != node->negate ? node->children : node->elseChildren, out))
                return false;
            break;
        }
        case Kind::With: {
            const QVariant value = resolve(node->text);
            if (takeCallError(node->line))
                return false;
            // Without a name, the value goes in scope as "this". The scope is popped before
            // returning, even when the children fail.
            m_scopes.push_back({node->variable.isEmpty() ? QStringLiteral("this") : node->variable, value});
            const bool ok = run(node->children, out);
            m_scopes.pop_back();
            if (!ok)
                return false;
            break;
        }
        case Kind::Each: {
            const QVariant value = resolve(node->text);
            if (takeCallError(node->line))
                return false;
            // A lazy list's items are made as the loop comes to them (each one's @last makes
            // the next), so the rows before are written, and handed on, first.
            const KVC::LazyListPtr lazy = KVC::lazyListOf(value);
            // A string can convert to a list but is not looped over. A value that is neither a
            // list nor a lazy list gives no items and runs the else branch.
            const QVariantList items = !lazy && value.canConvert<QVariantList>()
                                               && value.metaType().id() != QMetaType::QString
                                           ? value.toList()
                                           : QVariantList();
            const auto has = [&](qsizetype i) { return lazy ? lazy->has(i) : i < items.size(); };
            // With no first item, the else children run instead of the loop.
            if (!has(0)) {
                if (!run(node->elseChildren, out))
                    return false;
                break;
            }
            const QString name = node->variable.isEmpty() ? QStringLiteral("this") : node->variable;
            for (qsizetype i = 0; has(i); ++i) {
                QVariant item = lazy ? lazy->made().at(i) : items.at(i);
                // Five scopes per item; the resize below removes exactly these five, which are the
                // innermost.
                m_scopes.push_back({QStringLiteral("@index"), QVariant::fromValue(qint64(i))});
                m_scopes.push_back({QStringLiteral("@number"), QVariant::fromValue(qint64(i + 1))});
                m_scopes.push_back({QStringLiteral("@first"), i == 0});
                // For a lazy list, asking whether a next item exists makes that item before this
                // row is written.
                m_scopes.push_back({QStringLiteral("@last"), !has(i + 1)});
                m_scopes.push_back({name, std::move(item)});
                const bool ok = run(node->children, out);
                m_scopes.resize(m_scopes.size() - 5);
                if (!ok)
                    return false;
                // After each item, the text not yet handed on is sent once it reaches the
                // first-part length (while nothing has been sent) or else the normal length.
                // Example: with first 200 and normal 1000, rows ending at 250 send 250 characters,
                // and the next part goes once the output reaches 1250.
                if (m_partSink && out.size() - m_handedOver >= (m_handedOver == 0 ? m_firstPartLength : m_partLength)) {
                    m_partSink(out.mid(m_handedOver));
                    m_handedOver = out.size();
                }
            }
            break;
        }
        }
    }
    return true;
}

bool MiscMergeEngine::takeCallError(int line)
{
    // Only the first call error since the last report is kept; it is reported with the node's line
    // and then cleared.
    if (m_callError.isEmpty())
        return false;
    m_error = QStringLiteral("Line %1: %2").arg(line).arg(m_callError);
    m_callError.clear();
    return true;
}

QVariant MiscMergeEngine::call(const QString &name, const QString &argumentText) const
{
    // The entry is copied out so the lock is released before the function runs, and unregistering
    // the name meanwhile does not change this call.
    RegisteredFunction function;
    {
        QMutexLocker locker(&functionsMutex());
        const auto it = functions().constFind(name);
        if (it == functions().constEnd()) {
            // Only the first error is kept, and an unknown name is reported before its arguments
            // are resolved.
            if (m_callError.isEmpty())
                m_callError = QStringLiteral("unknown function \"%1\"").arg(name);
            return QVariant();
        }
        function = *it;
    }
    QVariantList arguments;
    // Each argument is resolved as an operand, so it can be text, a number, a path or another
    // call.
    for (const QString &argument : splitArguments(argumentText))
        arguments.append(resolve(argument));
    QVariant result;
    QString error;
    QCoreApplication *application = QCoreApplication::instance();
    // The function runs directly when there is no application or the merge is already on the main
    // thread, where queueing and then waiting would wait on itself.
    if (function.thread == FunctionThread::Main && application && QThread::currentThread() != application->thread()) {
        // Waits in slices rather than blocking outright: the window thread may itself be
        // waiting for this merge to end after aborting it, and must not deadlock.
        struct Pending
        {
            QMutex mutex;
            QWaitCondition done;
            bool finished = false;
            bool abandoned = false;
            QVariant result;
            QString error;
        };
        // Shared with the queued call, so its state outlives this frame when the merge stops
        // waiting.
        auto pending = std::make_shared<Pending>();
        QMetaObject::invokeMethod(application, [pending, function, arguments] {
            {
                QMutexLocker locker(&pending->mutex);
                // A call abandoned before the main thread reached it does not run at all.
                if (pending->abandoned)
                    return;
            }
            QString callError;
            QVariant value = function.function(arguments, &callError);
            QMutexLocker locker(&pending->mutex);
            pending->result = std::move(value);
            pending->error = callError;
            pending->finished = true;
            pending->done.wakeAll();
        }, Qt::QueuedConnection);
        QMutexLocker locker(&pending->mutex);
        // Waits at most 20 ms at a time and checks the abort flag between waits.
        while (!pending->finished) {
            if (m_aborted.load()) {
                // Set while holding the mutex, so the queued call either sees it and skips, or has
                // already started and its result is never read.
                pending->abandoned = true;
                if (m_callError.isEmpty())
                    m_callError = QStringLiteral("%1: the merge was stopped").arg(name);
                return QVariant();
            }
            pending->done.wait(&pending->mutex, 20);
        }
        result = pending->result;
        error = pending->error;
    } else {
        result = function.function(arguments, &error);
    }
    // A function's error is prefixed with its name, as in "total: no rows".
    if (!error.isEmpty() && m_callError.isEmpty())
        m_callError = QStringLiteral("%1: %2").arg(name, error);
    return result;
}

QVariant MiscMergeEngine::resolve(const QString &operand) const
{
    const QString trimmed = operand.trimmed();
    // Operands are tried in this order: quoted text, a number, a call, then a path.
    if (isQuoted(trimmed))
        return unquoted(trimmed);
    // A leading "-" that does not parse as a number, as in "-x", falls through to the path lookup.
    if (!trimmed.isEmpty() && (trimmed.front().isDigit() || trimmed.front() == QLatin1Char('-'))) {
        if (const auto number = Decimal::fromString(trimmed))
            return toVariant(*number);
    }
    // A call: name(arguments), then maybe a path into its result.
    qsizetype nameEnd = 0;
    while (nameEnd < trimmed.size() && isIdentifierCharacter(trimmed.at(nameEnd)))
        ++nameEnd;
    // Example: "total(items).amount" calls total with the resolved "items" and reads "amount" from
    // its result.
    if (nameEnd > 0 && nameEnd < trimmed.size() && trimmed.at(nameEnd) == QLatin1Char('(')) {
        const qsizetype close = closingParenthesis(trimmed, nameEnd);
        if (close < 0) {
            if (m_callError.isEmpty())
                m_callError = QStringLiteral("unclosed call \"%1\"").arg(trimmed);
            return QVariant();
        }
        const QVariant result = call(trimmed.left(nameEnd), trimmed.mid(nameEnd + 1, close - nameEnd - 1));
        const QString after = trimmed.mid(close + 1);
        if (after.isEmpty())
            return result;
        // Anything else after the closing parenthesis is an error, and the value is invalid.
        if (!after.startsWith(QLatin1Char('.'))) {
            if (m_callError.isEmpty())
                m_callError = QStringLiteral("unexpected \"%1\" after a call").arg(after);
            return QVariant();
        }
        return KVC::valueForKeyPath(result, after.mid(1));
    }
    const qsizetype dot = trimmed.indexOf(QLatin1Char('.'));
    const QString first = dot < 0 ? trimmed : trimmed.left(dot);
    const QString rest = dot < 0 ? QString() : trimmed.mid(dot + 1);
    QVariant base;
    bool found = false;
    // Scopes are searched innermost first, so an inner loop variable hides an outer one with the
    // same name. A name found in no scope is read as a key of the root object.
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        if (it->name == first) {
            base = it->value;
            found = true;
            break;
        }
    }
    if (!found)
        base = KVC::valueForKey(m_root, first);
    // Example: "item.price" inside an each loop named item reads price from the current row.
    return rest.isEmpty() ? base : KVC::valueForKeyPath(base, rest);
}

bool MiscMergeEngine::evaluate(const QString &expression) const
{
    QString text = expression.trimmed();
    // Example: "not status == \"open\"" is the negation of the whole comparison.
    if (text.startsWith(QLatin1String("not ")))
        return !evaluate(text.mid(4));
    for (const QString &op : {QStringLiteral("=="), QStringLiteral("!=")}) {
        // "==" is looked for before "!=", and only its first occurrence splits the text. An
        // operator at position 0 has no left operand and is ignored, so the text is resolved
        // whole.
        const qsizetype at = text.indexOf(op);
        if (at > 0) {
            const bool equal = sameValue(resolve(text.left(at)), resolve(text.mid(at + 2)));
            return op == QLatin1String("==") ? equal : !equal;
        }
    }
    // With no operator, the result is the resolved value's truth as isTrue defines it.
    return isTrue(resolve(text));
}

bool MiscMergeEngine::applyFilter(const QString &filter, QVariant &value, QString &text, bool &textReady)
{
    const qsizetype colon = filter.indexOf(QLatin1Char(':'));
    const QString name = (colon < 0 ? filter : filter.left(colon)).trimmed();
    const QString argument = colon < 0 ? QString() : filter.mid(colon + 1).trimmed();
    // The text of the previous filter if one ran, else the value written as text.
    const QString current = textReady ? text : stringForValue(value);
    QLocale locale;
    if (name == QLatin1String("date") || name == QLatin1String("datetime")) {
        QDateTime date = value.toDateTime();
        // A bare date counts from the start of its day.
        if (!date.isValid() && value.metaType().id() == QMetaType::QDate)
            date = value.toDate().startOfDay();
        // Stored dictionaries keep dates as seconds since 2001.
        if (!date.isValid() && decimalFromVariant(value))
            date = ReferenceDate::dateFromValue(value);
        QString written;
        // A value that gives no valid date writes empty text.
        if (date.isValid() && name == QLatin1String("date")) {
            // A day, as every screen shows it (a bare date is stored as its noon).
            const QDate day = value.metaType().id() == QMetaType::QDate ? value.toDate()
                                                                        : CalendarDay::dayOf(date);
            // The argument is a quoted QLocale format such as "\"yyyy-MM-dd\""; without one, the
            // locale's short form is used.
            written = argument.isEmpty() ? locale.toString(day, QLocale::ShortFormat)
                                         : locale.toString(day, unquoted(argument));
        } else if (date.isValid()) {
            // Date and time are shown in local time.
            const QDateTime local = date.toLocalTime();
            written = argument.isEmpty() ? locale.toString(local, QLocale::ShortFormat)
                                         : locale.toString(local, unquoted(argument));
        }
        text = written.toHtmlEscaped();
    } else if (name == QLatin1String("lines")) {
        // Escaped first and then line breaks become <br/>, so the inserted tags stay tags.
        text = current.toHtmlEscaped().replace(QLatin1Char('\n'), QLatin1String("<br/>"));
    } else if (name == QLatin1String("body")) {
        // Rich text as it stands: the body of a whole HTML document, else the text itself.
        static const QRegularExpression body(QStringLiteral("<body[^>]*>(.*)</body>"),
                                             QRegularExpression::DotMatchesEverythingOption
                                                 | QRegularExpression::CaseInsensitiveOption);
        // Comments go: the rich-text engine reads "<!--StartFragment-->" as where a
        // document begins and would drop everything before it. Conditional comments stay:
        // they show each reader of a spreadsheet page its own form of a cell.
        static const QRegularExpression comment(QStringLiteral("<!--(?!\\[if|<!\\[endif\\]|>).*?-->"),
                                                QRegularExpression::DotMatchesEverythingOption);
        const auto match = body.match(current);
        // Not escaped: the body, or else the whole text, goes in as HTML.
        text = match.hasMatch() ? match.captured(1) : current;
        // Example: "<!--StartFragment-->" is removed, while "<!--[if ...]>" and "<!--<![endif]-->"
        // stay.
        text.remove(comment);
    } else if (name == QLatin1String("upper")) {
        text = current.toUpper().toHtmlEscaped();
    } else if (name == QLatin1String("lower")) {
        text = current.toLower().toHtmlEscaped();
    } else if (name == QLatin1String("default")) {
        // Example: "default:\"none\"" writes none for an empty value; the fallback is escaped like
        // any value.
        text = (current.isEmpty() ? unquoted(argument) : current).toHtmlEscaped();
    } else if (name == QLatin1String("format")) {
        // The argument is resolved like any operand, so "format:money" finds a formatter under
        // that name in a scope or on the root object.
        const QVariant formatter = resolve(argument);
        if (formatter.metaType() != QMetaType::fromType<MCValueFormatterPtr>()) {
            m_error = QStringLiteral("\"%1\" is not a formatter").arg(argument);
            return false;
        }
        const auto object = formatter.value<MCValueFormatterPtr>();
        // The formatter receives the value, which is already text when an earlier filter ran. A
        // null formatter writes nothing.
        text = object ? object->stringForObjectValue(value).toHtmlEscaped() : QString();
    } else {
        m_error = QStringLiteral("unknown filter \"%1\"").arg(name);
        return false;
    }
    // Later filters see this text as the value.
    value = text;
    textReady = true;
    return true;
}

QString MiscMergeEngine::stringForValue(const QVariant &value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    // A Decimal writes its own form before the type switch is reached.
    if (const auto decimal = value.metaType() == QMetaType::fromType<Decimal>() ? std::optional(value.value<Decimal>())
                                                                                : std::nullopt)
        return decimal->toString();
    switch (value.metaType().id()) {
    case QMetaType::QString:
        return value.toString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("Yes") : QStringLiteral("No");
    case QMetaType::QDateTime:
        return CalendarDay::shortText(value.toDateTime());
    case QMetaType::QDate:
        return QLocale().toString(value.toDate(), QLocale::ShortFormat);
    case QMetaType::QVariantList:
    // Items are written one by one and joined with ", ", while a map writes nothing.
    case QMetaType::QStringList: {
        QStringList parts;
        for (const QVariant &item : value.toList())
            parts.append(stringForValue(item));
        return parts.join(QStringLiteral(", "));
    }
    case QMetaType::QVariantMap:
        return QString();
    default:
        break;
    }
    // A lazy list is written by making all of its items.
    if (const KVC::LazyListPtr lazy = KVC::lazyListOf(value))
        return stringForValue(lazy->all());
    // Objects and formatters write nothing rather than a type name.
    if (value.metaType() == QMetaType::fromType<KeyValueCodingPtr>()
        || value.metaType() == QMetaType::fromType<MCValueFormatterPtr>())
        return QString();
    return value.toString();
}

bool MiscMergeEngine::isTrue(const QVariant &value)
{
    // Example: Decimal zero, false, "", an empty list or map, integer 0 and a null object are
    // false; "0" as text is true, as is any type not listed.
    if (!value.isValid() || value.isNull())
        return false;
    if (value.metaType() == QMetaType::fromType<Decimal>())
        return !value.value<Decimal>().isZero();
    if (value.metaType() == QMetaType::fromType<KeyValueCodingPtr>())
        return bool(value.value<KeyValueCodingPtr>());
    // A lazy list is true when it has a first item, and asking makes that item.
    if (const KVC::LazyListPtr lazy = KVC::lazyListOf(value))
        return lazy->has(0);
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::QString:
        return !value.toString().isEmpty();
    case QMetaType::QVariantList:
    case QMetaType::QStringList:
        return !value.toList().isEmpty();
    case QMetaType::QVariantMap:
        return !value.toMap().isEmpty();
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toLongLong() != 0;
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    default:
        return true;
    }
}
