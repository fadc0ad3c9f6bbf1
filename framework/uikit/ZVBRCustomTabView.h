#pragma once

#include "DLObjectTabItemContentView.h"
#include "MCNibLoadingView.h"

#include <QStringList>
#include <memory>

class DLPObjectContext;

// Base of the plug-in's tabs on the host's record detail area: registers a view class as a
// tab for entities and keeps the record the host hands it.
class ZVBRCustomTabView : public MCNibLoadingView, public DLObjectTabItemContentView
{
    Q_OBJECT
public:
    explicit ZVBRCustomTabView(QWidget *parent = nullptr);
    ~ZVBRCustomTabView() override;

    // Registers the class T as a tab of each entity: tab view identifier = the entity name,
    // tab identifier and view class = T's class name, title = tabTitle().
    template<class T>
    static void registerTabViewForEntities(const QStringList &entityNames,
                                           const QString &imageName = QString())
    {
        registerTabClassForEntities(QString::fromLatin1(T::staticMetaObject.className()),
                                    entityNames, imageName);
    }
    static void registerTabClassForEntities(const QString &className,
                                            const QStringList &entityNames,
                                            const QString &imageName = QString());
    // The product name.
    static QString tabTitle();

    // A single space when nothing (or "") is set, so the host keeps the tab's height.
    QString tabSecondaryTitle() const override;
    void setTabSecondaryTitle(const QString &title) { m_tabSecondaryTitle = title; }

    void setModel(const std::shared_ptr<DLPObject> &model) override;
    std::shared_ptr<DLPObject> model() const { return m_model; }
    // Forms come from the plug-in's bundle.
    const Bundle *nibLoadingViewBundle() const override;

    // The context of the record last handed in.
    DLPObjectContext *objectContext() const { return m_objectContext; }

private:
    std::shared_ptr<DLPObject> m_model;
    QString m_tabSecondaryTitle;
    DLPObjectContext *m_objectContext = nullptr;
};
