#pragma once

#include "DLPObjectAccessors.h"

#include <optional>

class GWCategory;
class GWUser;

// An appointment. Status codes: 0 confirmed, 1 tentative, 2 done, 3 cancelled,
// 4 deferred, 5 missed. Its attendees are users, each with an invitation status.
class GWTimeblock : public DLPObject
{
public:
    using DLPObject::DLPObject;

    enum AttendeeStatus { Pending = 0, Accepted = 1, Declined = 2 };

    DLP_KEY(timeblockID, "timeblockID")
    DLP_TEXT(name, setName, "name")
    QString subject() const { return name(); }
    void setSubject(const QString &value) { setName(value); }
    DLP_TEXT(details, setDetails, "details")
    DLP_TEXT(location, setLocation, "location")
    DLP_INTEGER(statusCode, setStatusCode, "statusCode")
    QString statusString() const;
    DLP_DATE(startDate, setStartDate, "startDate")
    DLP_DATE(endDate, setEndDate, "endDate")
    DLP_DATE(createDate, setCreateDate, "createDate")
    // From start to end; 0 without both.
    qint64 durationSeconds() const;

    DLP_TO_ONE_DECL(GWCategory, category, setCategory)
    DLP_TO_ONE_DECL(GWUser, owner, setOwner)

    // The attendee records ("TimeblockAttendee": user, status).
    QList<DLPObjectPtr> attendees() const;
    QList<std::shared_ptr<GWUser>> meetingAttendees() const;
    // Adds the user (or changes an attendee's status).
    void addMeetingAttendee(const std::shared_ptr<GWUser> &user, AttendeeStatus status = Pending);
    void removeMeetingAttendee(const std::shared_ptr<GWUser> &user);
    std::optional<AttendeeStatus> attendeeStatus(const std::shared_ptr<GWUser> &user) const;
    bool isUserPendingOrAcceptedMeetingInvitee(const std::shared_ptr<GWUser> &user) const;

protected:
    QVariant derivedValueForKey(const QString &key, bool *handled) const override;
    bool setDerivedValueForKey(const QVariant &value, const QString &key, bool *handled) override;
    void setupInitialValues() override;

private:
    DLPObjectPtr attendeeFor(const std::shared_ptr<GWUser> &user) const;
};

using GWTimeblockPtr = std::shared_ptr<GWTimeblock>;
