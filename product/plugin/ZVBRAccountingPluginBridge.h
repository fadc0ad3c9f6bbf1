#pragma once

#include "ZVBRAccountingConnector.h"
#include "ZVBRSiblingPluginBridge.h"

#include <QIcon>

// The accounting connector sibling behind the interface documents and screens use. The
// sibling answers, as Q_INVOKABLE methods taking KeyValueCodingPtr:
//   bool sentStatusForEstimate(estimate), void sendEstimate(estimate),
//   and optionally void sendDocument(document), void sendPayment(payment),
//   void disconnectCurrentSession(), QIcon accountingSystemIcon(),
//   and a QString property "sessionStatusString" (with a notify signal to be observed).
class ZVBRAccountingPluginBridge : public ZVBRSiblingPluginBridge, public ZVBRAccountingConnector
{
    Q_OBJECT
public:
    explicit ZVBRAccountingPluginBridge(QObject *sibling, QObject *parent = nullptr);

    bool sentStatusForEstimate(const std::shared_ptr<GWEstimate> &estimate) override;
    bool respondsToSendDocument() const override;
    void sendDocument(const std::shared_ptr<ZVBRDocument> &document) override;
    void sendEstimate(const std::shared_ptr<GWEstimate> &estimate) override;
    bool respondsToSendPayment() const override;
    void sendPayment(const std::shared_ptr<ZVBRPayment> &payment) override;
    bool respondsToSessionStatusString() const override;
    QString sessionStatusString() const override;
    void setSessionStatusObserver(std::function<void(const QString &)> observer) override;
    bool respondsToDisconnectCurrentSession() const override;
    void disconnectCurrentSession() override;

    // The connector's own icon; a null icon when it has none.
    QIcon accountingSystemIcon() const;

private slots:
    void sessionStatusDidChange();

private:
    std::function<void(const QString &)> m_sessionObserver;
};
