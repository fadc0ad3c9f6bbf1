#include "ZVBRAFNetworking.h"

#include "Bundle.h"

#include <QMutex>

QString ZVBRAFNetworking::localizedString(const QString &text)
{
    // Messages are made on the network thread and the processing queues too, so the toolkit
    // reads the program's tables through a bundle object of its own, under its own lock.
    static QMutex mutex;
    QMutexLocker locker(&mutex);
    static Bundle *bundle = Bundle::mainBundle() ? new Bundle(Bundle::mainBundle()->bundlePath()) : nullptr;
    return bundle ? bundle->localizedString(text, text, QString::fromLatin1(StringsTable)) : text;
}
