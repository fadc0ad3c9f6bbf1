#include "ZVBRObjectContextScope.h"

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
