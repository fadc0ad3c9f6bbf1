#pragma once

#include "DLMWContentView.h"
#include "DLObjectTabItemContentView.h"
#include "DLPreferencePane.h"

#include <QWidget>

class QLabel;

// Stands in for a screen of the plug-in that is not built yet: shows its title and, on an
// object tab, the record it was given, so the host's registrations can be seen working.
class ZVBRPlaceholderView : public QWidget, public DLMWContentView, public DLObjectTabItemContentView
{
    Q_OBJECT
public:
    explicit ZVBRPlaceholderView(const QString &title, QWidget *parent = nullptr);

    void setupWithDocument(DLDocument *document, const QVariantMap &configuration) override;
    void setModel(const std::shared_ptr<DLPObject> &model) override;

    QString title() const { return m_title; }
    std::shared_ptr<DLPObject> model() const { return m_model; }

private:
    QString m_title;
    QLabel *m_label = nullptr;
    std::shared_ptr<DLPObject> m_model;
};

// The host preference pane of the plug-in, in the maker's group.
class ZVBRGeneralPreference : public DLPreferencePane
{
    Q_OBJECT
public:
    explicit ZVBRGeneralPreference(QWidget *parent = nullptr);
    QString group() const override;
    QString label() const override;
    QString iconName() const override;

protected:
    void mcAwakeFromNib() override;
};
