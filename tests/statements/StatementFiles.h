#pragma once

#include <QDir>
#include <QFile>
#include <QString>

// The sample statements the tests write: one bank's November as OFX (with a
// line sent twice) and its December as CSV in two dialects.
namespace StatementFiles {

inline QString write(const QDir &dir, const QString &name, const QByteArray &text)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

// Opening balance 1000: +250 Acme, -40 Paper Shop, -19.50 Phone Co (sent twice), closing 1190.50.
inline QByteArray novemberOfx()
{
    return "OFXHEADER:100\r\nDATA:OFXSGML\r\nVERSION:102\r\nSECURITY:NONE\r\nENCODING:USASCII\r\nCHARSET:1252\r\n"
           "COMPRESSION:NONE\r\nOLDFILEUID:NONE\r\nNEWFILEUID:NONE\r\n\r\n"
           "<OFX>\r\n<SIGNONMSGSRSV1><SONRS><STATUS><CODE>0<SEVERITY>INFO</STATUS><DTSERVER>20261201"
           "<LANGUAGE>ENG</SONRS></SIGNONMSGSRSV1>\r\n"
           "<BANKMSGSRSV1><STMTTRNRS><TRNUID>1<STATUS><CODE>0<SEVERITY>INFO</STATUS>\r\n"
           "<STMTRS><CURDEF>EUR<BANKACCTFROM><BANKID>1234<ACCTID>987654<ACCTTYPE>CHECKING</BANKACCTFROM>\r\n"
           "<BANKTRANLIST><DTSTART>20261101<DTEND>20261130\r\n"
           "<STMTTRN><TRNTYPE>CREDIT<DTPOSTED>20261105<TRNAMT>250.00<FITID>NOV-1<NAME>Acme Ltd<MEMO>Invoice INV-1"
           "</STMTTRN>\r\n"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261110<TRNAMT>-40.00<FITID>NOV-2<NAME>Paper Shop</STMTTRN>\r\n"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261120<TRNAMT>-19.50<FITID>NOV-3<CHECKNUM>77<NAME>Phone Co"
           "</STMTTRN>\r\n"
           "<STMTTRN><TRNTYPE>DEBIT<DTPOSTED>20261120<TRNAMT>-19.50<FITID>NOV-3<CHECKNUM>77<NAME>Phone Co"
           "</STMTTRN>\r\n"
           "</BANKTRANLIST>\r\n<LEDGERBAL><BALAMT>1190.50<DTASOF>20261130</LEDGERBAL>\r\n"
           "</STMTRS></STMTTRNRS></BANKMSGSRSV1></OFX>\r\n";
}

// December: Phone Co again, 300 from the debtor Dora, rent, two equal coffees; closing 1021.00.
inline QByteArray decemberCommaCsv()
{
    return "Date,Amount,Description,Balance\r\n"
           "2026-12-01,-19.50,Phone Co,1171.00\r\n"
           "2026-12-03,300.00,Transfer from DORA BAKER ref 12,1471.00\r\n"
           "2026-12-05,\"-1,200.00\",Rent December,271.00\r\n"
           "2026-12-06,-3.00,Coffee,268.00\r\n"
           "2026-12-06,-3.00,Coffee,265.00\r\n";
}

// The same December as a German bank writes it, newest first, with Latin-1 text.
inline QByteArray decemberSemicolonCsv()
{
    return "Kontoauszug;;;\n"
           "Buchungstag;Betrag;Verwendungszweck;Saldo\n"
           "06.12.2026;-3,00;Coffee;265,00\n"
           "06.12.2026;-3,00;Coffee;268,00\n"
           "05.12.2026;-1.200,00;Rent December;271,00\n"
           "03.12.2026;300,00;Transfer from DORA BAKER ref 12;1.471,00\n"
           "01.12.2026;-19,50;Phone Co;1.171,00\n";
}

} // namespace StatementFiles
