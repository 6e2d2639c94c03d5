/*
 * Returns the first failing check: a missing name comes before the network, and the network before
 * the birth date, so only one problem is reported.
 */
#include "infoinputcheck.h"

#include "qutils.h"

InfoInputCheck validateInfoInput(const QString &name, const QString &placeholder, bool networkReady,
                                 const QString &birthDate)
{
    const QString trimmed = name.trimmed();
    // A name of only spaces, or one equal to the placeholder text, counts as missing.
    if (trimmed.isEmpty() || trimmed == placeholder)
        return InfoInputCheck::NameMissing;
    if (!networkReady)
        return InfoInputCheck::NetworkNotReady;
    // The date is checked as typed, untrimmed.
    if (!QUtils::isValidDateString(birthDate.toUtf8().constData()))
        return InfoInputCheck::DateInvalid;
    return InfoInputCheck::Ok;
}
