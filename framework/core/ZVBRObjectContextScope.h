#pragma once

class DLPObjectContext;

// Makes ZVBRHelper::objectContext() answer `context` on the current thread while the scope
// lives. A worker thread opens its own context (DLPObjectContext::createChildContext) and
// puts it in a scope, so that settings, currencies, warehouses and features read on that
// thread go through its own connection rather than the main thread's. Scopes nest; a null
// context leaves the current one in place.
class ZVBRObjectContextScope
{
public:
    explicit ZVBRObjectContextScope(DLPObjectContext *context);
    ~ZVBRObjectContextScope();
    ZVBRObjectContextScope(const ZVBRObjectContextScope &) = delete;
    ZVBRObjectContextScope &operator=(const ZVBRObjectContextScope &) = delete;

    // The context of the innermost scope on this thread; nullptr outside any scope.
    static DLPObjectContext *current();
    // Whether this is the thread the signed-in context and the windows live on (true while
    // there is no application). What the plug-in keeps for the signed-in session (the shared
    // settings object, the principal class's caches) is touched there only; another thread
    // reads through a context of its own.
    static bool isMainThread();

private:
    DLPObjectContext *m_previous;
};
