/*
 * Holds an address and a display name as two independent strings, set and read through plain
 * accessors; nothing here checks or formats either.
 */
#pragma once

#include <QObject>
#include <QString>

// A mailbox address with an optional display name.
class EmailAddress : public QObject
{
    Q_OBJECT
public:
    // Both parts default to null strings, so a default-made object carries no address.
    explicit EmailAddress(const QString &address = QString(), const QString &name = QString());

    void setName(const QString &name) { m_name = name; }
    QString name() const { return m_name; }
    void setAddress(const QString &address) { m_address = address; }
    QString address() const { return m_address; }

private:
    QString m_name;
    QString m_address;
};
