// Feeds arbitrary bytes to the member-list check of update packages as if tar had printed them.
// It must never crash, and:
// - a refusal always says why;
// - the check goes line by line: a listing is safe exactly when each of its lines is.
#include "packagecheck.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

namespace {

void check(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QByteArray listing(reinterpret_cast<const char *>(data), int(size));
    QString reason;
    const bool safe = isSafePackageListing(listing, &reason);
    check(safe || !reason.isEmpty());

    bool everyLine = true;
    for (const QByteArray &line : listing.split('\n'))
        everyLine = everyLine && isSafePackageListing(line);
    check(safe == everyLine);

    QByteArray decoded;
    (void)decodeCQuoted(listing, &decoded);
    return 0;
}
