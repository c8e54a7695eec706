#pragma once

#include "ExportFile.h"
#include "ReportCanvas.h"

#include <QByteArray>
#include <QHash>
#include <QSizeF>

#include <memory>
#include <vector>

class TPdfFont;

// Writes report pages into a PDF file as they are drawn. Each page is
// compressed and written when the next one starts, and every page shares
// one resource dictionary (fonts, images) written at the end, so memory
// stays flat however many pages there are. Fonts are embedded as subsets of
// the glyphs used; texts in any script are shaped by Qt.
//
// Drawing coordinates are `unitsPerMm` to the millimetre from `originMm`
// (millimetres from the page's top-left corner), y going down.
class TPdfWriter : public TReportCanvas
{
public:
    // Writes into `file`, open for writing: an export's file (TExportFile),
    // which checks, syncs and puts it in place.
    TPdfWriter(QFile &file, const QSizeF &pageSizeMm, const QPointF &originMm, double unitsPerMm);
    ~TPdfWriter() override;
    TPdfWriter(const TPdfWriter &) = delete;
    TPdfWriter &operator=(const TPdfWriter &) = delete;

    void setTitle(const QString &title) { m_title = title; }
    void setCreator(const QString &creator) { m_creator = creator; }

    // Starts the first page.
    void begin();
    void newPage();
    // Finishes the document; false when a write to the file failed.
    bool end();

    void fillRect(const QRectF &rect, const QColor &color) override;
    void drawImage(const QRectF &rect, const QImage &image) override;
    void drawGlyphs(const QPointF &origin, const QRawFont &font, const QList<quint32> &glyphs,
                    const QList<QPointF> &positions, const QString &text, const QColor &color) override;
    void drawText(const QPointF &origin, const QFont &font, const QString &text, const QColor &color) override;

private:
    struct Deflater;
    // A font at one size; several sizes share the embedded font.
    struct SizedFont
    {
        QRawFont raw;
        QString face;
        int font = 0;
    };

    int newObject();
    void put(const QByteArray &bytes);
    void startObject(int number);
    void writeObject(int number, const QByteArray &dictionary);
    void writeStream(int number, const QByteArray &dictionary, const QByteArray &data);
    void startPage();
    void finishPage();
    void writeFonts(QByteArray &resources);
    int sizedFont(const QRawFont &raw);
    int addImage(const QImage &image);
    void setColor(const QColor &color);
    // Ends the open text object, before anything that is not text.
    void closeText();
    void addGlyphs(const QPointF &origin, int sized, const QList<quint32> &glyphs, const QList<QPointF> &positions,
                   const QString &text);

    TChunkedWriter m_out;
    QString m_title;
    QString m_creator;
    QByteArray m_pageStart; // from drawing units to points
    QByteArray m_mediaBox;
    std::unique_ptr<Deflater> m_deflater;
    qint64 m_offset = 0;
    std::vector<qint64> m_offsets; // of each object, by number
    std::vector<int> m_pages;
    QByteArray m_content; // of the page being drawn
    QByteArray m_compressed;
    std::vector<std::unique_ptr<TPdfFont>> m_fonts;
    std::vector<SizedFont> m_sizedFonts;
    QHash<qint64, int> m_images; // image cache key -> resource number
    std::vector<int> m_imageObjects;
    // The page's graphics state, so colours and fonts are set only when they change.
    QRgb m_color = 0;
    bool m_colorSet = false;
    int m_currentFont = -1;
    bool m_inText = false;  // a text object (BT) is open
    bool m_lineSet = false; // the open text object's line matrix was set
    long long m_lineX = 0;  // where its line starts, in hundredths of a unit
    long long m_lineY = 0;
};
