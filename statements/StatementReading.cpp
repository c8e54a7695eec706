/*
 * Reads a bank statement file and proposes matches for its lines on a worker thread, so the
 * calling thread only polls and relays progress. The object and the thread jointly own one Shared
 * block (cancel flag, percent, finished flag, result), so the thread can outlive the object.
 * readAndPropose reads OFX or CSV, gives the lines fingerprints, opens its own connection set up
 * by `configure`, and runs the matcher. The worker thread's end emits progress(100) and then
 * done(). start runs once, and result() is meaningful only after finished() is true.
 */
#include "StatementReading.h"

#include "CsvStatementReader.h"
#include "Db.h"
#include "OfxStatementReader.h"

#include <QThread>
#include <QTimer>

// Each field here is touched by both threads; only the atomics and the cancel flag in control are
// read while the worker runs.
struct TStatementReading::Shared
{
    TReadControl control;
    std::atomic<int> percent{0};
    std::atomic<bool> finished{false};
    // Written by the worker before it sets `finished`; both are sequentially consistent by
    // default, so a reader that sees finished true also sees this result.
    TStatementRead result;
};

namespace {

TStatementRead readAndPropose(const TStatementSource &source, const std::function<void(DbConnection &)> &configure,
                              TReadControl &control, std::atomic<int> &percent)
{
    TStatementRead r;
    try {
        TStatementFile file;
        const bool read = source.Ofx ? ReadOfxStatement(source.Path, file, r.Error, &control)
                                     : ReadCsvStatement(source.Path, source.Mapping, file, r.Error, &control);
        if (read && !control.stopped()) {
            AssignFingerprints(source.AccID, file.Lines);
            // Reading the file takes 0 to 60 percent and matching the remaining 40.
            percent = 60;
            DbConnection db;
            db.beforeConnect = configure;
            db.open();
            // At least 1, so an empty file cannot divide by zero. For example, 100 lines give a
            // total of 300, and done = 150 reports 60 + 150*40/300 = 80.
            const qsizetype total = std::max<qsizetype>(1, 3 * file.Lines.size());
            r.Proposals = TStatementMatcher(db).propose(source.AccID, file.Lines, [&](qsizetype done) {
                percent = 60 + static_cast<int>(done * 40 / total);
                // The callback returns false once the caller has cancelled.
                return !control.stopped();
            });
            r.File = file;
            r.Ok = true;
        }
    } catch (const DbError &e) {
        r.Ok = false;
        r.Error = e.text();
    }
    // A cancel seen at this point throws away even a finished read or match, leaving only Stopped
    // and the stopped text.
    if (control.stopped()) {
        r = {};
        r.Stopped = true;
        r.Error = ReadingStoppedText();
    }
    return r;
}

} // namespace

TStatementReading::TStatementReading(const TStatementSource &source, std::function<void(DbConnection &)> configure,
                                     QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
    , m_source(source)
    , m_configure(std::move(configure))
{
}

TStatementReading::~TStatementReading()
{
    // This only raises the cancel flag; the thread keeps its own reference to Shared and ends on
    // its own.
    cancel();
}

void TStatementReading::start()
{
    // A second call does nothing.
    if (m_started)
        return;
    m_started = true;
    std::shared_ptr<Shared> shared = m_shared;
    // A raw pointer avoids a cycle: a shared_ptr stored in Shared's own callback would keep Shared
    // alive forever.
    shared->control.progress = [raw = shared.get()](int percent) { raw->percent = percent; };
    // Copies of source and configure are captured so the thread never touches `this`.
    QThread *thread = QThread::create([shared, source = m_source, configure = m_configure] {
        shared->result = readAndPropose(source, configure, shared->control, shared->percent);
        shared->finished = true;
    });
    // The thread outlives a reading dropped while libofx parses; it goes
    // once it has ended.
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    // With `this` as the context, Qt drops this connection if the reading is destroyed before the
    // thread ends.
    connect(thread, &QThread::finished, this, [this] {
        emit progress(100);
        emit done();
    });
    auto *poll = new QTimer(this);
    // m_shown starts at -2, so the first value polled, even 0 or -1, is emitted; after that only
    // changes are emitted.
    connect(poll, &QTimer::timeout, this, [this, poll] {
        const int percent = m_shared->percent;
        if (m_shared->finished)
            poll->stop();
        else if (percent != m_shown)
            emit progress(m_shown = percent);
    });
    poll->start(50);
    thread->start();
}

void TStatementReading::cancel()
{
    m_shared->control.cancelled = true;
}

bool TStatementReading::finished() const
{
    return m_shared->finished;
}

const TStatementRead &TStatementReading::result() const
{
    return m_shared->result;
}
