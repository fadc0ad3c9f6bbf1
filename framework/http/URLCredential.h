#pragma once

#include <QString>

// A user name and password answering an HTTP authentication challenge.
class URLCredential
{
public:
    URLCredential() = default;
    URLCredential(const QString &user, const QString &password)
        : m_user(user)
        , m_password(password)
    {}

    bool isNull() const { return m_user.isNull() && m_password.isNull(); }
    QString user() const { return m_user; }
    QString password() const { return m_password; }

private:
    QString m_user;
    QString m_password;
};
