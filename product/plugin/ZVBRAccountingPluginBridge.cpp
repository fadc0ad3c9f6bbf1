/*
 * Forwards the accounting connector interface to a sibling QObject through Qt's meta-object
 * system. Each call first checks with answers() that the sibling declares the method, then invokes
 * it directly with the record wrapped as KeyValueCodingPtr. When the check fails, the call returns
 * a default: false, an empty string or a null icon. The constructor connects the sibling's
 * sessionStatusString notify signal to a private slot, which hands the current value to the
 * observer set last.
 */
#include "ZVBRAccountingPluginBridge.h"

#include "GWEstimate.h"
#include "KeyValueCoding.h"
#include "ZVBRDocument.h"
#include "ZVBRPayment.h"

#include <QMetaProperty>

namespace {
const char *const SessionStatusProperty = "sessionStatusString";

// Gives an invalid property when the sibling is null or declares no sessionStatusString; callers
// test the result with isValid().
QMetaProperty sessionStatusProperty(const QObject *sibling)
{
    if (!sibling)
        return QMetaProperty();
    const int index = sibling->metaObject()->indexOfProperty(SessionStatusProperty);
    return index < 0 ? QMetaProperty() : sibling->metaObject()->property(index);
}

void call(QObject *sibling, const char *method, const KeyValueCodingPtr &record)
{
    // DirectConnection runs the sibling's method synchronously, in the calling thread, before this
    // returns.
    QMetaObject::invokeMethod(sibling, method, Qt::DirectConnection,
                              Q_ARG(KeyValueCodingPtr, record));
}
} // namespace

ZVBRAccountingPluginBridge::ZVBRAccountingPluginBridge(QObject *sibling, QObject *parent)
    : ZVBRSiblingPluginBridge(sibling, parent)
{
    const QMetaProperty property = sessionStatusProperty(sibling);
    // Without a notify signal nothing is connected, so the observer is never called; the value can
    // still be read through sessionStatusString.
    if (property.isValid() && property.hasNotifySignal()) {
        const int slot = metaObject()->indexOfSlot("sessionStatusDidChange()");
        QMetaObject::connect(sibling, property.notifySignalIndex(), this, slot);
    }
}

bool ZVBRAccountingPluginBridge::sentStatusForEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    // Stays false when the estimate is null or the sibling does not declare the method.
    bool sent = false;
    if (estimate && answers("sentStatusForEstimate(KeyValueCodingPtr)")) {
        QMetaObject::invokeMethod(sibling(), "sentStatusForEstimate", Qt::DirectConnection,
                                  Q_RETURN_ARG(bool, sent),
                                  Q_ARG(KeyValueCodingPtr, KeyValueCodingPtr(estimate)));
    }
    return sent;
}

bool ZVBRAccountingPluginBridge::respondsToSendDocument() const
{
    return answers("sendDocument(KeyValueCodingPtr)");
}

void ZVBRAccountingPluginBridge::sendDocument(const std::shared_ptr<ZVBRDocument> &document)
{
    if (document && respondsToSendDocument())
        call(sibling(), "sendDocument", document);
}

void ZVBRAccountingPluginBridge::sendEstimate(const std::shared_ptr<GWEstimate> &estimate)
{
    if (estimate && answers("sendEstimate(KeyValueCodingPtr)"))
        call(sibling(), "sendEstimate", estimate);
}

bool ZVBRAccountingPluginBridge::respondsToSendPayment() const
{
    return answers("sendPayment(KeyValueCodingPtr)");
}

void ZVBRAccountingPluginBridge::sendPayment(const std::shared_ptr<ZVBRPayment> &payment)
{
    if (payment && respondsToSendPayment())
        call(sibling(), "sendPayment", payment);
}

bool ZVBRAccountingPluginBridge::respondsToSessionStatusString() const
{
    return sessionStatusProperty(sibling()).isValid();
}

QString ZVBRAccountingPluginBridge::sessionStatusString() const
{
    const QMetaProperty property = sessionStatusProperty(sibling());
    // Read from the sibling on every call; nothing is cached here.
    return property.isValid() ? property.read(sibling()).toString() : QString();
}

void ZVBRAccountingPluginBridge::setSessionStatusObserver(std::function<void(const QString &)> observer)
{
    m_sessionObserver = std::move(observer);
}

void ZVBRAccountingPluginBridge::sessionStatusDidChange()
{
    // Runs on each notify signal. With no observer set the change is dropped. The value passed on
    // is read again from the property, not taken from the signal.
    if (m_sessionObserver)
        m_sessionObserver(sessionStatusString());
}

bool ZVBRAccountingPluginBridge::respondsToDisconnectCurrentSession() const
{
    return answers("disconnectCurrentSession()");
}

void ZVBRAccountingPluginBridge::disconnectCurrentSession()
{
    if (respondsToDisconnectCurrentSession())
        QMetaObject::invokeMethod(sibling(), "disconnectCurrentSession", Qt::DirectConnection);
}

QIcon ZVBRAccountingPluginBridge::accountingSystemIcon() const
{
    QIcon icon;
    if (answers("accountingSystemIcon()")) {
        QMetaObject::invokeMethod(sibling(), "accountingSystemIcon", Qt::DirectConnection,
                                  Q_RETURN_ARG(QIcon, icon));
    }
    return icon;
}
