/*
 * Implements an appointment: status words, a duration computed from its start and end, and meeting
 * attendees kept as separate TimeblockAttendee records that each link the appointment to a user
 * with a status. Attendee lookups go through attendeeFor, which scans the attendee records for one
 * whose user matches. Adding reuses an existing record, so this path keeps one record per user.
 * The subject key reads and writes the name field.
 */
#include "GWTimeblock.h"

#include "DLPObjectContext.h"
#include "GWCategory.h"
#include "GWUser.h"

DLP_TO_ONE_IMPL(GWTimeblock, GWCategory, category, setCategory, "category")
DLP_TO_ONE_IMPL(GWTimeblock, GWUser, owner, setOwner, "owner")

QString GWTimeblock::statusString() const
{
    // These codes belong to appointments and differ from project codes; any other value gives an
    // empty string.
    switch (statusCode()) {
    case 0:
        return QStringLiteral("Confirmed");
    case 1:
        return QStringLiteral("Tentative");
    case 2:
        return QStringLiteral("Done");
    case 3:
        return QStringLiteral("Cancelled");
    case 4:
        return QStringLiteral("Deferred");
    case 5:
        return QStringLiteral("Missed");
    default:
        return QString();
    }
}

qint64 GWTimeblock::durationSeconds() const
{
    const QDateTime start = startDate();
    const QDateTime end = endDate();
    if (!start.isValid() || !end.isValid())
        return 0;
    // Signed seconds from start to end, so an end before the start gives a negative value. For
    // example, 09:00 to 10:30 gives 5400.
    return start.secsTo(end);
}

QList<DLPObjectPtr> GWTimeblock::attendees() const
{
    return toManyObjects(QStringLiteral("attendees"));
}

QList<std::shared_ptr<GWUser>> GWTimeblock::meetingAttendees() const
{
    QList<std::shared_ptr<GWUser>> users;
    for (const DLPObjectPtr &a : attendees()) {
        // Attendee records with no user are skipped, so the result can be shorter than
        // attendees().
        if (auto user = a->toOne<GWUser>(QStringLiteral("user")))
            users.append(user);
    }
    return users;
}

DLPObjectPtr GWTimeblock::attendeeFor(const std::shared_ptr<GWUser> &user) const
{
    if (!user)
        return nullptr;
    for (const DLPObjectPtr &a : attendees()) {
        // Compares pointers, so a match is by object identity.
        if (a->toOneObject(QStringLiteral("user")) == user)
            return a;
    }
    return nullptr;
}

void GWTimeblock::addMeetingAttendee(const std::shared_ptr<GWUser> &user, AttendeeStatus status)
{
    if (!user || !objectContext())
        return;
    DLPObjectPtr attendee = attendeeFor(user);
    // A record is created only when none exists. Either way the status is written afterwards, so a
    // second call just changes the status.
    if (!attendee) {
        attendee = objectContext()->createObjectForEntityNamed(QStringLiteral("TimeblockAttendee"));
        attendee->setToOneObject(QStringLiteral("timeblock"), selfPtr());
        attendee->setToOneObject(QStringLiteral("user"), user);
    }
    attendee->setStoredValue(QStringLiteral("status"), qint64(status));
}

void GWTimeblock::removeMeetingAttendee(const std::shared_ptr<GWUser> &user)
{
    // Deletes the attendee record, not the user. Nothing happens when the user is not an attendee.
    if (DLPObjectPtr attendee = attendeeFor(user))
        objectContext()->deleteObject(attendee, true);
}

std::optional<GWTimeblock::AttendeeStatus> GWTimeblock::attendeeStatus(
    const std::shared_ptr<GWUser> &user) const
{
    const DLPObjectPtr attendee = attendeeFor(user);
    if (!attendee)
        return std::nullopt;
    return AttendeeStatus(attendee->integerValue(QStringLiteral("status")));
}

bool GWTimeblock::isUserPendingOrAcceptedMeetingInvitee(const std::shared_ptr<GWUser> &user) const
{
    const auto status = attendeeStatus(user);
    // No attendee record, or a Declined status, gives false.
    return status && (*status == Pending || *status == Accepted);
}

QVariant GWTimeblock::derivedValueForKey(const QString &key, bool *handled) const
{
    *handled = true;
    if (key == QLatin1String("statusString"))
        return statusString();
    if (key == QLatin1String("durationSeconds"))
        return QVariant::fromValue<qint64>(durationSeconds());
    if (key == QLatin1String("subject"))
        return subject();
    if (key == QLatin1String("meetingAttendees")) {
        QVariantList list;
        for (const auto &u : meetingAttendees())
            list.append(KVC::wrap(u));
        return list;
    }
    return DLPObject::derivedValueForKey(key, handled);
}

bool GWTimeblock::setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled)
{
    if (key == QLatin1String("subject")) {
        *handled = true;
        // Writing subject stores into the name field, matching subject() and setSubject.
        return setStoredValue(QStringLiteral("name"), value);
    }
    return DLPObject::setDerivedValueForKey(value, key, handled);
}

void GWTimeblock::setupInitialValues()
{
    DLPObject::setupInitialValues();
    setStatusCode(0);
    if (objectContext()) {
        const QDateTime now = objectContext()->now();
        setStartDate(now);
        // New appointments start now and last one hour (3600 seconds), with status 0 (confirmed)
        // and the context's user as owner.
        setEndDate(now.addSecs(3600));
        setOwner(objectContext()->user());
    }
}
