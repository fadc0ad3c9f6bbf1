#pragma once

#include "DLObjectTabItemContentView.h"
#include "DLPlugin.h"
#include "KeyValueCoding.h"

#include <QIcon>
#include <QPointer>
#include <QStringList>
#include <QWidget>
#include <memory>

class DLPObject;
class QListWidget;
class QPushButton;

// Stand-ins for the sibling plug-ins, built into a bundle library of their own. Each records
// the calls it gets in `calls` ("sendDocument", ...) and the record of the last in `lastRecord`,
// which the tests read as properties, seeing the classes only through the host.
class FakeSiblingPlugin : public DLPlugin
{
    Q_OBJECT
    Q_PROPERTY(QStringList calls MEMBER calls)
    Q_PROPERTY(QVariant lastRecord MEMBER lastRecord)
public:
    using DLPlugin::DLPlugin;

protected:
    void record(const char *call, const KeyValueCodingPtr &object)
    {
        calls << QLatin1String(call);
        lastRecord = KVC::wrap(object);
    }

public:
    QStringList calls;
    QVariant lastRecord;
};

// A connector with only the calls every connector must answer.
class FakePlainConnector : public FakeSiblingPlugin
{
    Q_OBJECT
    Q_PROPERTY(bool sent MEMBER sent)
public:
    using FakeSiblingPlugin::FakeSiblingPlugin;

    Q_INVOKABLE bool sentStatusForEstimate(KeyValueCodingPtr estimate)
    {
        record("sentStatusForEstimate", estimate);
        return sent;
    }
    Q_INVOKABLE void sendEstimate(KeyValueCodingPtr estimate) { record("sendEstimate", estimate); }

    bool sent = false;
};

// A connector that answers every call, with a session that can be ended.
class FakeFullConnector : public FakePlainConnector
{
    Q_OBJECT
    Q_PROPERTY(QString sessionStatusString READ sessionStatusString NOTIFY sessionStatusStringChanged)
public:
    using FakePlainConnector::FakePlainConnector;

    Q_INVOKABLE void sendDocument(KeyValueCodingPtr document) { record("sendDocument", document); }
    Q_INVOKABLE void sendPayment(KeyValueCodingPtr payment) { record("sendPayment", payment); }
    Q_INVOKABLE void disconnectCurrentSession()
    {
        calls << QStringLiteral("disconnectCurrentSession");
        m_session = QStringLiteral("Not connected");
        emit sessionStatusStringChanged();
    }
    Q_INVOKABLE QIcon accountingSystemIcon() const;
    QString sessionStatusString() const { return m_session; }

signals:
    void sessionStatusStringChanged();

private:
    QString m_session = QStringLiteral("Connected to Demo Company");
};

class FakeRightsUsagePlugin : public FakeSiblingPlugin
{
    Q_OBJECT
public:
    using FakeSiblingPlugin::FakeSiblingPlugin;

    Q_INVOKABLE void duplicateUsageLicensesFromEstimate(KeyValueCodingPtr from, KeyValueCodingPtr to)
    {
        Q_UNUSED(from);
        record("duplicateUsageLicensesFromEstimate", to);
    }
    Q_INVOKABLE QVariant baseUsageRateTotalForEstimate(KeyValueCodingPtr estimate);
};

// Takes the invoicing connector, as the real one does at launch, and shows its own tab on
// projects and opportunities ("Time & Budget"): the job's activities the connector has not
// invoiced, and the connector's invoicing button for them. The tab's class goes with it.
class FakeTimeAndBudgetPlugin : public FakeSiblingPlugin
{
    Q_OBJECT
    Q_PROPERTY(QObject *connector MEMBER connector)
public:
    static constexpr const char *TabClassName = "FakeTimeAndBudgetTab";

    using FakeSiblingPlugin::FakeSiblingPlugin;
    ~FakeTimeAndBudgetPlugin() override;
    // The one shared object the class answers.
    static FakeTimeAndBudgetPlugin *shared();

    void pluginDidLoad() override;
    Q_INVOKABLE void setRozaverConnector(QObject *value)
    {
        calls << QStringLiteral("setRozaverConnector");
        connector = value;
    }

    QObject *connector = nullptr;
};

// Time & Budget's tab on a project or opportunity. Its button invoices every activity listed
// through the connector, which opens its invoicing sheet; the list drops what it invoiced.
class FakeTimeAndBudgetTab : public QWidget, public DLObjectTabItemContentView
{
    Q_OBJECT
public:
    FakeTimeAndBudgetTab();
    void setModel(const std::shared_ptr<DLPObject> &model) override;

private:
    void refresh();
    void invoice();

    std::shared_ptr<DLPObject> m_record;
    QList<std::shared_ptr<DLPObject>> m_activities;
    QListWidget *m_list = nullptr;
    QPushButton *m_invoiceButton = nullptr;
};
