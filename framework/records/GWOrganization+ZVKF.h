#pragma once

#include <QList>
#include <memory>

class GWContact;
class GWOrganization;

// The organisation's people whose own default organisation is this one.
QList<std::shared_ptr<GWContact>> zvbrDefaultContacts(const GWOrganization &organization);
