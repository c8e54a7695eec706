/*
 * Joins payee and description into one text, rounds amounts to whole cents and fingerprints
 * statement lines. A line without a bank id is fingerprinted by hashing its rounded amount and its
 * whitespace-simplified, case-folded text, so spacing or case changes leave the fingerprint alone.
 */
#include "StatementLine.h"

#include <QCryptographicHash>
#include <QHash>
#include <QSet>

#include <cmath>

QString TStatementLine::text() const
{
    if (Payee.isEmpty())
        return Description;
    if (Description.isEmpty())
        return Payee;
    if (Description.contains(Payee, Qt::CaseInsensitive))
        return Description;
    return Payee + QStringLiteral(" - ") + Description;
}

qint64 Cents(double amount)
{
    // Rounds half away from zero, so 19.999 gives 2000 and -0.004 gives 0.
    return std::llround(amount * 100);
}

void AssignFingerprints(int AccID, QList<TStatementLine> &lines)
{
    QSet<QString> bankIds;
    QHash<QString, int> seen;
    for (TStatementLine &line : lines) {
        if (!line.BankId.isEmpty()) {
            line.Fingerprint = QStringLiteral("ofx:") + line.BankId;
            line.DuplicateInFile = bankIds.contains(line.BankId);
            bankIds.insert(line.BankId);
            continue;
        }
        const QString key = QStringLiteral("%1|%2|%3|%4")
                                .arg(AccID)
                                .arg(line.Date.toString(Qt::ISODate))
                                .arg(Cents(line.Amount))
                                .arg(line.text().simplified().toCaseFolded());
        // Counts identical keys met so far. The first such line hashes with 0 and the next with 1,
        // so equal lines of one day differ but match again in a file listing them in the same
        // order.
        const int order = seen.value(key);
        seen.insert(key, order + 1);
        const QByteArray hash = QCryptographicHash::hash((key + u'|' + QString::number(order)).toUtf8(),
                                                         QCryptographicHash::Sha256);
        line.Fingerprint = QStringLiteral("csv:") + QString::fromLatin1(hash.toHex());
    }
}
