#include "Retry.h"

#include "Db.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>

namespace {
// isc_deadlock, isc_lock_conflict and isc_update_conflict from ibase.h.
constexpr qint64 kDeadlock = 335544336;
constexpr qint64 kLockConflict = 335544345;
constexpr qint64 kUpdateConflict = 335544451;
} // namespace

namespace Retry {

bool IsConflict(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && (db->hasCode(kDeadlock) || db->hasCode(kLockConflict) || db->hasCode(kUpdateConflict));
}

void Pause(int tried)
{
    QThread::msleep(static_cast<unsigned long>(std::min(tried, 6) * QRandomGenerator::global()->bounded(5, 25)));
}

} // namespace Retry
