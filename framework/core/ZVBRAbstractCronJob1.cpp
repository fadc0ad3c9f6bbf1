#include "ZVBRAbstractCronJob1.h"

#include "DLPObjectContext.h"
#include "ZVBRHelper.h"
#include "ZVBRObjectContextScope.h"

ZVBRAbstractCronJob1::ZVBRAbstractCronJob1(CompletionBlock completion)
    : m_completion(std::move(completion))
{
    if (DLPObjectContext *signedIn = ZVBRHelper::objectContext())
        m_openContext = signedIn->childOpener();
}

ZVBRAbstractCronJob1::~ZVBRAbstractCronJob1() = default;

void ZVBRAbstractCronJob1::start()
{
    if (!m_cancelled) {
        // The connection is made on this thread, the one that uses it (errors are logged
        // by the context).
        if (m_openContext)
            m_workerContext = m_openContext(nullptr);
        {
            ZVBRObjectContextScope scope(m_workerContext.get());
            main();
        }
        m_workerContext.reset();
    }
    m_finished = true;
    if (m_completion)
        m_completion();
}
