#include "OfxStatementReader.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <libofx/libofx.h>

namespace {

struct Collected
{
    TStatementFile file;
    bool statement = false;
};

// libofx gives a day without a time as midday GMT, as OFX defines it: the
// day is read in GMT, so it stays the bank's day in every time zone.
QDate dayOf(time_t t)
{
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(t), Qt::UTC).date();
}

QString textOf(const char *text)
{
    return QString::fromUtf8(text).simplified();
}

int onTransaction(const struct OfxTransactionData data, void *user)
{
    auto *c = static_cast<Collected *>(user);
    if (!data.amount_valid || !data.date_posted_valid)
        return 0;
    TStatementLine line;
    line.Date = dayOf(data.date_posted);
    line.Amount = data.amount;
    if (data.name_valid)
        line.Payee = textOf(data.name);
    if (data.memo_valid)
        line.Description = textOf(data.memo);
    if (data.check_number_valid)
        line.Reference = textOf(data.check_number);
    else if (data.reference_number_valid)
        line.Reference = textOf(data.reference_number);
    if (data.fi_id_valid)
        line.BankId = QString::fromUtf8(data.fi_id).trimmed();
    c->file.Lines << line;
    return 0;
}

int onStatement(const struct OfxStatementData data, void *user)
{
    auto *c = static_cast<Collected *>(user);
    c->statement = true;
    if (data.ledger_balance_valid)
        c->file.ClosingBalance = data.ledger_balance;
    if (data.ledger_balance_date_valid)
        c->file.ClosingDate = dayOf(data.ledger_balance_date);
    else if (data.date_end_valid)
        c->file.ClosingDate = dayOf(data.date_end);
    return 0;
}

} // namespace

bool ReadOfxStatement(const QString &path, TStatementFile &out, QString &error)
{
    QFile probe(path);
    if (!probe.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("Cannot read %1: %2").arg(QFileInfo(path).fileName(), probe.errorString());
        return false;
    }
    const QByteArray head = probe.read(4096).toUpper();
    if (!head.contains("OFX")) {
        error = QStringLiteral("%1 is not an OFX or QFX statement.").arg(QFileInfo(path).fileName());
        return false;
    }
    probe.close();

    // libofx talks on the console unless told not to.
    ofx_PARSER_msg = ofx_DEBUG_msg = ofx_DEBUG1_msg = ofx_DEBUG2_msg = ofx_DEBUG3_msg = ofx_DEBUG4_msg =
        ofx_DEBUG5_msg = ofx_STATUS_msg = ofx_INFO_msg = ofx_WARNING_msg = ofx_ERROR_msg = 0;

    Collected collected;
    LibofxContextPtr context = libofx_get_new_context();
    ofx_set_transaction_cb(context, onTransaction, &collected);
    ofx_set_statement_cb(context, onStatement, &collected);
    const QByteArray name = QFile::encodeName(path);
    libofx_proc_file(context, name.constData(), AUTODETECT);
    libofx_free_context(context);

    if (!collected.statement && collected.file.Lines.isEmpty()) {
        error = QStringLiteral("%1 holds no bank statement libofx could read.").arg(QFileInfo(path).fileName());
        return false;
    }
    if (!collected.file.ClosingDate.isValid())
        for (const TStatementLine &line : std::as_const(collected.file.Lines))
            if (line.Date > collected.file.ClosingDate)
                collected.file.ClosingDate = line.Date;
    out = collected.file;
    return true;
}
