/*
 * Keeps a per-thread stack of object contexts. Each scope saves the thread's current context,
 * installs its own unless it is null, and restores the saved one on destruction, so scopes must
 * end in reverse order.
 */
#include "ZVBRObjectContextScope.h"

#include <QCoreApplication>
#include <QThread>

namespace {

thread_local DLPObjectContext *t_context = nullptr;

} // namespace

ZVBRObjectContextScope::ZVBRObjectContextScope(DLPObjectContext *context)
    : m_previous(t_context)
{
    if (context)
        t_context = context;
}

ZVBRObjectContextScope::~ZVBRObjectContextScope()
{
    t_context = m_previous;
}

DLPObjectContext *ZVBRObjectContextScope::current()
{
    return t_context;
}

bool ZVBRObjectContextScope::isMainThread()
{
    const QCoreApplication *application = QCoreApplication::instance();
    // With no application instance yet, every thread counts as the main one.
    return !application || QThread::currentThread() == application->thread();
}
