#pragma once

#include "CsvMapping.h"
#include "StatementLine.h"
#include "StatementMatcher.h"

#include <QObject>

#include <functional>
#include <memory>

class DbConnection;

// Which file to read for which account, and how.
struct TStatementSource
{
    QString Path;
    bool Ofx = false;
    TCsvMapping Mapping; // CSV files
    int AccID = 0;
};

// What reading a statement gave.
struct TStatementRead
{
    bool Ok = false;
    bool Stopped = false; // cancelled by the caller
    QString Error;
    TStatementFile File;
    QList<TLineProposal> Proposals;
};

// Reads a statement file, gives its lines their fingerprints and proposes
// them, on a thread of its own with a connection of its own to the book
// (`configure` sets it up as the caller's is), so the caller's thread stays
// free to show progress and take a Cancel or a request to end. A reading
// that is cancelled or dropped while libofx parses lets that parse end on
// its own thread and forgets its result.
class TStatementReading : public QObject
{
    Q_OBJECT

public:
    TStatementReading(const TStatementSource &source, std::function<void(DbConnection &)> configure,
                      QObject *parent = nullptr);
    ~TStatementReading() override;

    void start();
    void cancel();
    bool finished() const;
    // Valid once finished() is true.
    const TStatementRead &result() const;

signals:
    // 0 to 100, or -1 while libofx parses and cannot tell how far it is.
    void progress(int percent);
    void done();

private:
    struct Shared;
    std::shared_ptr<Shared> m_shared;
    TStatementSource m_source;
    std::function<void(DbConnection &)> m_configure;
    bool m_started = false;
    int m_shown = -2;
};
