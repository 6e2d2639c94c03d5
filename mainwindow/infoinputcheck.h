#pragma once

#include <QString>

// What the camera button checks on the info-input page, in this order.
enum class InfoInputCheck { Ok = 0, NameMissing = 1, NetworkNotReady = 2, DateInvalid = 3 };

InfoInputCheck validateInfoInput(const QString &name, const QString &placeholder, bool networkReady,
                                 const QString &birthDate);
