#pragma once

#include <QList>
#include <QString>
#include <memory>

class DLPObject;
class DLPObjectContext;

// One kind of record a quick search looks in: an entity, searched by name in one context.
class DLQuickSearchQueryItem
{
public:
    DLQuickSearchQueryItem(const QString &entityName, const QString &title,
                           DLPObjectContext *objectContext);

    static DLQuickSearchQueryItem
    contactQueryItemWithObjectContext(DLPObjectContext *objectContext);
    static DLQuickSearchQueryItem
    organizationQueryItemWithObjectContext(DLPObjectContext *objectContext);

    QString entityName() const { return m_entityName; }
    QString title() const { return m_title; }
    DLPObjectContext *objectContext() const { return m_objectContext; }

    // The records whose name contains the text (ignoring case and accents), by name; the
    // text is a bound value of the query, never part of its wording. None for "".
    QList<std::shared_ptr<DLPObject>> recordsMatching(const QString &text) const;

    bool operator==(const DLQuickSearchQueryItem &other) const
    {
        return m_entityName == other.m_entityName && m_objectContext == other.m_objectContext;
    }

private:
    QString m_entityName;
    QString m_title;
    DLPObjectContext *m_objectContext = nullptr;
};
