#include "DLPObject+ZVKF.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWContact.h"
#include "GWGroup.h"
#include "GWKeyword.h"
#include "GWNote.h"
#include "GWOpportunity.h"
#include "GWOrganization.h"
#include "GWProject.h"
#include "GWTask.h"
#include "GWTimeblock.h"

namespace {

// Categories and keywords share the flag setters.
template<class T>
void markUsableForKindOf(T &record, const DLPObject &receiver)
{
    if (dynamic_cast<const GWContact *>(&receiver))
        record.setForContact(true);
    else if (dynamic_cast<const GWGroup *>(&receiver))
        record.setForGroup(true);
    else if (dynamic_cast<const GWNote *>(&receiver))
        record.setForNote(true);
    else if (dynamic_cast<const GWOpportunity *>(&receiver))
        record.setForOpportunity(true);
    else if (dynamic_cast<const GWOrganization *>(&receiver))
        record.setForOrganization(true);
    else if (dynamic_cast<const GWProject *>(&receiver))
        record.setForProject(true);
    else if (dynamic_cast<const GWTask *>(&receiver))
        record.setForTask(true);
    else if (dynamic_cast<const GWTimeblock *>(&receiver))
        record.setForTimeblock(true);
}

template<class T>
std::shared_ptr<T> firstNamed(DLPObjectContext &context, const QString &entity, const QString &name)
{
    const auto found = context.objects<T>(entity, QStringLiteral("name == $name"), {{QStringLiteral("name"), name}});
    return found.isEmpty() ? nullptr : found.first();
}

} // namespace

std::shared_ptr<GWCategory> zvbrCreateCategoryIfNeccessaryWithName(DLPObject &receiver, const QString &name)
{
    DLPObjectContext *context = receiver.objectContext();
    if (!context)
        return nullptr;
    const QString entity = QStringLiteral("Category");
    std::shared_ptr<GWCategory> category;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        // Users asking for one name at once take turns, so that they make one between them.
        if (!context->lockName(entity + QLatin1Char('/') + name, failure))
            return false;
        category = firstNamed<GWCategory>(*context, entity, name);
        if (category)
            return true;
        category = context->create<GWCategory>(entity);
        if (!category)
            return false;
        category->setName(name);
        markUsableForKindOf(*category, receiver);
        return context->saveChanges(failure);
    });
    return stored && category && category->hasPrimaryKey() ? category : nullptr;
}

std::shared_ptr<GWKeyword> zvbrCreateKeywordIfNeccessaryWithName(DLPObject &receiver, const QString &name)
{
    DLPObjectContext *context = receiver.objectContext();
    if (!context)
        return nullptr;
    const QString entity = QStringLiteral("Keyword");
    std::shared_ptr<GWKeyword> keyword;
    const bool stored = context->performAsOneTransaction([&](QString *failure) {
        // As for categories: one keyword of a name, however many users ask for it at once.
        if (!context->lockName(entity + QLatin1Char('/') + name, failure))
            return false;
        keyword = firstNamed<GWKeyword>(*context, entity, name);
        if (!keyword) {
            keyword = context->create<GWKeyword>(entity);
            if (!keyword)
                return false;
            keyword->setName(name);
        }
        markUsableForKindOf(*keyword, receiver);
        return context->saveChanges(failure);
    });
    return stored && keyword && keyword->hasPrimaryKey() ? keyword : nullptr;
}
