#pragma once

#include <QObject>
#include <QPointer>

// Talks to a sibling plug-in's shared instance through Qt's meta-object system, as the
// siblings are separate bundles known only by class name: a call is made by method name and
// asked for first where the sibling need not implement it. Records travel as
// KeyValueCodingPtr, which every bundle knows through the host.
class ZVBRSiblingPluginBridge : public QObject
{
    Q_OBJECT
public:
    explicit ZVBRSiblingPluginBridge(QObject *sibling, QObject *parent = nullptr);

    // nullptr once the sibling has gone.
    QObject *sibling() const { return m_sibling; }
    // Whether the sibling has an invokable method of that signature ("sendPayment(KeyValueCodingPtr)").
    bool answers(const char *signature) const;

private:
    QPointer<QObject> m_sibling;
};
