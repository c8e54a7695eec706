#include "Retry.h"

#include "Db.h"

#include <QRandomGenerator>
#include <QThread>

#include <algorithm>
#include <cstring>

namespace {
// isc_deadlock, isc_lock_conflict and isc_update_conflict from ibase.h.
constexpr qint64 kDeadlock = 335544336;
constexpr qint64 kLockConflict = 335544345;
constexpr qint64 kUpdateConflict = 335544451;
// isc_no_dup and isc_unique_key_violation: another client stored the same
// key first (a name, a day's total, a statement line's fingerprint). Run
// again, the operation's own checks see that client's row.
constexpr qint64 kDuplicateInIndex = 335544349;
constexpr qint64 kUniqueKeyViolation = 335544665;
// isc_random: Firebird 3 reports an update of a row that another client
// deleted and committed meanwhile (a day's total whose last posting went)
// under this generic code, with its own text.
constexpr qint64 kRandom = 335544382;
const char *const kErasedRecord = "cannot update erased record";
} // namespace

namespace Retry {

bool IsConflict(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db
        && (db->hasCode(kDeadlock) || db->hasCode(kLockConflict) || db->hasCode(kUpdateConflict)
            || (db->hasCode(kRandom) && std::strstr(db->what(), kErasedRecord) != nullptr));
}

bool IsDuplicateKey(const std::exception &e)
{
    const auto *db = dynamic_cast<const DbError *>(&e);
    return db && (db->hasCode(kDuplicateInIndex) || db->hasCode(kUniqueKeyViolation));
}

void Pause(int tried)
{
    QThread::msleep(static_cast<unsigned long>(std::min(tried, 6) * QRandomGenerator::global()->bounded(5, 25)));
}

} // namespace Retry
