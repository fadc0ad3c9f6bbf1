#pragma once

#include <QString>
#include <functional>
#include <memory>

class GWEstimate;
class ZVBRDocument;
class ZVBRPayment;

// What documents and the finance screens ask of the accounting sibling plug-in. The bridge to
// the installed connector implements it; tests install a fake. The calls a connector need not
// answer come with a respondsTo... question; callers ask it first and skip the call on false.
class ZVBRAccountingConnector
{
public:
    virtual ~ZVBRAccountingConnector() = default;

    // Whether the connector already holds the estimate.
    virtual bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &estimate) = 0;
    // Connectors that take whole documents answer true and receive sendDocument; the others
    // receive sendEstimate.
    virtual bool respondsToSendDocument() const = 0;
    virtual void sendDocument(const std::shared_ptr<ZVBRDocument> &document) = 0;
    virtual void sendEstimate(const std::shared_ptr<GWEstimate> &estimate) = 0;

    // Payments are handed over only to connectors that take them.
    virtual bool respondsToSendPayment() const { return false; }
    virtual void sendPayment(const std::shared_ptr<ZVBRPayment> &payment) { Q_UNUSED(payment); }

    // A text describing the connector's session ("Connected to ..."), for a status label.
    virtual bool respondsToSessionStatusString() const { return false; }
    virtual QString sessionStatusString() const { return QString(); }
    // Called with the new text whenever the session changes; one observer, replaced by the
    // next call, removed with an empty function.
    virtual void setSessionStatusObserver(std::function<void(const QString &)> observer)
    {
        Q_UNUSED(observer);
    }

    virtual bool respondsToDisconnectCurrentSession() const { return false; }
    virtual void disconnectCurrentSession() { }
};
