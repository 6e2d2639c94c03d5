/*
 * Stores the address and display name exactly as given, without any checks.
 */
#include "emailaddress.h"

EmailAddress::EmailAddress(const QString &address, const QString &name)
    : m_name(name)
    , m_address(address)
{
}
