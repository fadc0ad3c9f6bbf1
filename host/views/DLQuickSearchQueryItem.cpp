/*
 * Describes one entity searched by name in one object context and runs that search. The trimmed
 * text is bound as $text in a case- and diacritic-insensitive CONTAINS query, and the results are
 * sorted by name in locale order.
 */
#include "DLQuickSearchQueryItem.h"

#include "DLPObject.h"
#include "DLPObjectContext.h"

#include <algorithm>

DLQuickSearchQueryItem::DLQuickSearchQueryItem(const QString &entityName, const QString &title,
                                               DLPObjectContext *objectContext)
    : m_entityName(entityName)
    , m_title(title)
    , m_objectContext(objectContext)
{ }

DLQuickSearchQueryItem
DLQuickSearchQueryItem::contactQueryItemWithObjectContext(DLPObjectContext *objectContext)
{
    return DLQuickSearchQueryItem(QStringLiteral("Contact"), QStringLiteral("People"),
                                  objectContext);
}

DLQuickSearchQueryItem
DLQuickSearchQueryItem::organizationQueryItemWithObjectContext(DLPObjectContext *objectContext)
{
    return DLQuickSearchQueryItem(QStringLiteral("Organization"), QStringLiteral("Companies"),
                                  objectContext);
}

QList<std::shared_ptr<DLPObject>> DLQuickSearchQueryItem::recordsMatching(const QString &text) const
{
    // Whitespace-only text counts as empty, and no query runs without a context.
    if (!m_objectContext || text.trimmed().isEmpty())
        return {};
    auto records = m_objectContext->objectsForEntityNamed(
        m_entityName, QStringLiteral("name CONTAINS[cd] $text"),
        {{QStringLiteral("text"), text.trimmed()}});
    // stable_sort keeps the fetched order among records with equal names. localeAwareCompare
    // orders names as the user's locale does.
    std::stable_sort(records.begin(), records.end(), [](const auto &a, const auto &b) {
        return QString::localeAwareCompare(a->textValue(QStringLiteral("name")),
                                           b->textValue(QStringLiteral("name")))
            < 0;
    });
    return records;
}
