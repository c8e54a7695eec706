/*
 * Shows a prepared TReport in a modal dialog. A TReportPageView draws the current page inside a
 * scroll area at a scale in pixels per millimetre, which pixelsPerMm works out from the zoom
 * choice and the room in the viewport. Every change of page, zoom or viewport size ends in
 * updatePageControls, which brings the spin box, the count label and the arrow buttons into line
 * and resizes the view. Printing takes its page range from the print dialog; PDF export writes the
 * file the report renders, and CSV and XLSX export hand ReportExportTable to ExportWithDialog.
 * ShowReport prepares the report first and opens the preview only when that succeeds.
 */
#include "ReportPreview.h"

#include "FirstSize.h"
#include "GridExport.h"
#include "Log.h"
#include "Messages.h"
#include "ReportEngine.h"
#include "ReportExport.h"

#include <QComboBox>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QSpinBox>
#include <QStandardPaths>
#include <QVBoxLayout>
#include <QtMath>

namespace {

// The gap lies on every side, so the view is the sheet plus twice kPageGap in each direction.
constexpr int kPageGap = 12; // pixels of grey around the sheet

// WholePage and PageWidth scale the sheet to the room the viewport has; Fixed scales the sheet's
// real size by factor.
enum ZoomMode { WholePage, PageWidth, Fixed };

struct ZoomChoice
{
    const char *text;
    ZoomMode mode;
    double factor;
};

// The order of this table is the order of coZoom's items, so the combo's index picks the entry.
constexpr ZoomChoice kZoomChoices[] = {
    {"Whole Page", WholePage, 0}, {"Page Width", PageWidth, 0}, {"50%", Fixed, 0.5},  {"75%", Fixed, 0.75},
    {"100%", Fixed, 1.0},         {"150%", Fixed, 1.5},         {"200%", Fixed, 2.0},
};

} // namespace

// One sheet, painted from the report each time it is drawn.
class TReportPageView : public QWidget
{
public:
    // The report is held by reference, so it must outlive the view; ShowReport keeps it alive for
    // the whole exec().
    TReportPageView(const TReport &report, QWidget *parent)
        : QWidget(parent)
        , m_report(report)
    {
        setObjectName(QStringLiteral("ReportPageView"));
        // paintEvent covers the whole rectangle itself, so no background is filled first.
        setAutoFillBackground(false);
    }

    // Fixes the widget's size to the sheet in pixels, rounded up, plus the gap on both sides, so
    // the scroll area shows scroll bars once the sheet is larger than its viewport; e.g. a 210 mm
    // width at 4 px/mm gives 840 + 24 = 864 pixels.
    void show(int page, double pixelsPerMm)
    {
        m_page = page;
        m_pixelsPerMm = pixelsPerMm;
        const QSizeF mm = m_report.pageSizeMm();
        setFixedSize(qCeil(mm.width() * pixelsPerMm) + 2 * kPageGap, qCeil(mm.height() * pixelsPerMm) + 2 * kPageGap);
        update();
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        const QSizeF mm = m_report.pageSizeMm();
        const QRectF sheet(kPageGap, kPageGap, mm.width() * m_pixelsPerMm, mm.height() * m_pixelsPerMm);
        // A dark copy of the sheet, 3 pixels down and right and painted before the white sheet,
        // shows as a drop shadow.
        p.fillRect(sheet.translated(3, 3), QColor(0x40, 0x40, 0x40));
        p.fillRect(sheet, Qt::white);
        // Moves the origin to the corner inside the margins, with the margins scaled from
        // millimetres, so renderPage draws from the printable area's top left.
        p.translate(sheet.left() + m_report.margins.left() * m_pixelsPerMm,
                    sheet.top() + m_report.margins.top() * m_pixelsPerMm);
        m_report.renderPage(p, m_page, m_pixelsPerMm);
    }

private:
    const TReport &m_report;
    int m_page = 0;
    double m_pixelsPerMm = 1;
};

// Builds the toolbar and the scroll area and wires the controls; updatePageControls runs last,
// once every widget it touches exists.
TReportPreview::TReportPreview(const TReport &report, QWidget *parent)
    : QDialog(parent)
    , m_report(report)
{
    setObjectName(QStringLiteral("TReportPreview"));
    setWindowTitle(QStringLiteral("Preview - ") + report.title());
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);

    auto button = [this](const char *name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(QString::fromLatin1(name));
        // With auto-default off, a button does not become the default when it gets the focus, so
        // Enter in the page box presses none of them.
        b->setAutoDefault(false);
        return b;
    };
    btnFirst = button("btnFirst", QStringLiteral("|<"));
    btnFirst->setToolTip(QStringLiteral("First Page"));
    btnPrior = button("btnPrior", QStringLiteral("<"));
    btnPrior->setToolTip(QStringLiteral("Previous Page (Page Up)"));
    btnPrior->setShortcut(QKeySequence(Qt::Key_PageUp));
    edPage = new QSpinBox(this);
    edPage->setObjectName(QStringLiteral("edPage"));
    // The maximum is at least 1, so a report without pages still gives the spin box a valid range.
    edPage->setRange(1, std::max(1, report.pageCount()));
    lblPageCount = new QLabel(this);
    lblPageCount->setObjectName(QStringLiteral("lblPageCount"));
    btnNext = button("btnNext", QStringLiteral(">"));
    btnNext->setToolTip(QStringLiteral("Next Page (Page Down)"));
    btnNext->setShortcut(QKeySequence(Qt::Key_PageDown));
    btnLast = button("btnLast", QStringLiteral(">|"));
    btnLast->setToolTip(QStringLiteral("Last Page"));
    // The arrows need no button of a word's width: the bar fits a small screen.
    for (QPushButton *arrow : {btnFirst, btnPrior, btnNext, btnLast})
        arrow->setMaximumWidth(arrow->fontMetrics().horizontalAdvance(arrow->text()) + arrow->sizeHint().height());
    coZoom = new QComboBox(this);
    coZoom->setObjectName(QStringLiteral("coZoom"));
    for (const ZoomChoice &z : kZoomChoices)
        coZoom->addItem(QString::fromLatin1(z.text));
    // Page Width is the starting zoom. It is set before the signal is connected, so no update runs
    // on widgets that are not built yet.
    coZoom->setCurrentIndex(1);
    btnPrint = button("btnPrint", QStringLiteral("&Print..."));
    btnExportPdf = button("btnExportPdf", QStringLiteral("Export P&DF..."));
    btnExportXlsx = button("btnExportXlsx", QStringLiteral("Export XLS&X..."));
    btnExportCsv = button("btnExportCsv", QStringLiteral("Export &CSV..."));
    btnClose = button("btnClose", QStringLiteral("&Close"));

    auto *bar = new QHBoxLayout;
    bar->addWidget(btnFirst);
    bar->addWidget(btnPrior);
    bar->addWidget(new QLabel(QStringLiteral("Page"), this));
    bar->addWidget(edPage);
    bar->addWidget(lblPageCount);
    bar->addWidget(btnNext);
    bar->addWidget(btnLast);
    bar->addSpacing(16);
    bar->addWidget(new QLabel(QStringLiteral("Zoom:"), this));
    bar->addWidget(coZoom);
    bar->addStretch(1);
    bar->addWidget(btnPrint);
    bar->addWidget(btnExportPdf);
    bar->addWidget(btnExportXlsx);
    bar->addWidget(btnExportCsv);
    bar->addWidget(btnClose);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("scrollPage"));
    m_scroll->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new TReportPageView(report, m_scroll);
    m_scroll->setWidget(m_view);
    // The viewport's resize events reach eventFilter, which scales the page again.
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(btnFirst, &QPushButton::clicked, this, [this] { setCurrentPage(0); });
    // setCurrentPage clamps, so these buttons can pass any neighbour index; pressing Prior on the
    // first page only refreshes the controls.
    connect(btnPrior, &QPushButton::clicked, this, [this] { setCurrentPage(m_page - 1); });
    connect(btnNext, &QPushButton::clicked, this, [this] { setCurrentPage(m_page + 1); });
    // For a report without pages this asks for page -1, which setCurrentPage clamps to 0.
    connect(btnLast, &QPushButton::clicked, this, [this] { setCurrentPage(m_report.pageCount() - 1); });
    // The spin box counts from 1, the page index from 0.
    connect(edPage, &QSpinBox::valueChanged, this, [this](int value) { setCurrentPage(value - 1); });
    connect(coZoom, &QComboBox::currentIndexChanged, this, &TReportPreview::coZoomChange);
    connect(btnPrint, &QPushButton::clicked, this, &TReportPreview::btnPrintClick);
    connect(btnExportPdf, &QPushButton::clicked, this, &TReportPreview::btnExportPdfClick);
    connect(btnExportXlsx, &QPushButton::clicked, this, &TReportPreview::btnExportXlsxClick);
    connect(btnExportCsv, &QPushButton::clicked, this, &TReportPreview::btnExportCsvClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Beside the buttons' own Alt keys.
    m_keys = {new QShortcut(QKeySequence::Print, this), new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_E), this)};
    connect(m_keys[0], &QShortcut::activated, btnPrint, &QPushButton::click);
    connect(m_keys[1], &QShortcut::activated, btnExportPdf, &QPushButton::click);
    // The page box, which has the focus when the preview opens, would take
    // Ctrl+E (end of line) for itself.
    edPage->installEventFilter(this);

    SetFirstSize(this, QSize(900, 860));
    updatePageControls();
}

// Clamps to 0 through pageCount - 1, or to 0 when there are no pages; e.g. page 7 of 5 pages
// becomes 4. The scroll position goes back to the top only when the page really changes.
void TReportPreview::setCurrentPage(int page)
{
    page = std::clamp(page, 0, std::max(0, m_report.pageCount() - 1));
    const bool moved = page != m_page;
    m_page = page;
    updatePageControls();
    if (moved)
        m_scroll->verticalScrollBar()->setValue(0);
}

double TReportPreview::pixelsPerMm() const
{
    // Clamped because an empty combo reports index -1.
    const ZoomChoice &z = kZoomChoices[std::clamp(coZoom->currentIndex(), 0, int(std::size(kZoomChoices)) - 1)];
    const QSizeF mm = m_report.pageSizeMm();
    // Room inside the scroll area, leaving space for a vertical scroll bar
    // and a pixel for rounding the sheet up.
    QSize room = m_scroll->viewport()->size() - QSize(2 * kPageGap + 1, 2 * kPageGap + 1);
    // While the bar is hidden its width is still taken off, so that fitting the page does not
    // bring the bar up and then leave too little room.
    if (!m_scroll->verticalScrollBar()->isVisible())
        room.rwidth() -= m_scroll->verticalScrollBar()->sizeHint().width();
    switch (z.mode) {
    case WholePage:
        // The smaller ratio makes both sides fit; e.g. room of 600 by 800 px for a 210 by 297 mm
        // sheet gives min(2.857, 2.694) = 2.694 px/mm. The scale never falls below 0.5 px/mm.
        return std::max(0.5, std::min(room.width() / mm.width(), room.height() / mm.height()));
    case PageWidth:
        return std::max(0.5, room.width() / mm.width());
    case Fixed:
        break;
    }
    // Fixed zooms use real size, the logical DPI divided by 25.4 mm per inch; e.g. 96 DPI at 100%
    // is about 3.78 px/mm.
    return logicalDpiX() / 25.4 * z.factor;
}

void TReportPreview::updatePageControls()
{
    const int count = m_report.pageCount();
    {
        // Blocked so that writing the value does not come back through valueChanged into
        // setCurrentPage.
        const QSignalBlocker block(edPage);
        edPage->setValue(m_page + 1);
    }
    lblPageCount->setText(QStringLiteral("of %1").arg(count));
    btnFirst->setEnabled(m_page > 0);
    btnPrior->setEnabled(m_page > 0);
    // Both forward buttons are off on the last page, and also when there are no pages.
    btnNext->setEnabled(m_page + 1 < count);
    btnLast->setEnabled(m_page + 1 < count);
    // The scale is worked out again on every call, so changes of page, zoom and viewport size all
    // resize the view.
    m_view->show(m_page, pixelsPerMm());
}

void TReportPreview::coZoomChange()
{
    updatePageControls();
}

bool TReportPreview::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize)
        updatePageControls();
    // Left unaccepted, the key goes on to the preview's own shortcut.
    if (watched == edPage && event->type() == QEvent::ShortcutOverride) {
        const QKeySequence pressed(static_cast<QKeyEvent *>(event)->keyCombination());
        for (const QShortcut *key : std::as_const(m_keys))
            if (key->key() == pressed)
                return true;
    }
    // Every other event, including the other keys of the page box, goes on its usual way.
    return QDialog::eventFilter(watched, event);
}

void TReportPreview::btnPrintClick()
{
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(m_report.title());
    printer.setFullPage(false);
    QPrintDialog dialog(&printer, this);
    // The print dialog offers pages 1 through pageCount, numbered the same way as the page box.
    dialog.setMinMax(1, m_report.pageCount());
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, true);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, true);
    if (dialog.exec() != QDialog::Accepted)
        return;
    // All pages by default; a chosen range or the current page narrows it, with m_page turned into
    // a 1-based number.
    int first = 1;
    int last = m_report.pageCount();
    if (printer.printRange() == QPrinter::PageRange) {
        first = printer.fromPage();
        last = printer.toPage();
    } else if (printer.printRange() == QPrinter::CurrentPage) {
        first = last = m_page + 1;
    }
    // print receives 1-based page numbers, first and last included.
    if (!m_report.print(printer, first, last)) {
        qCWarning(lcUi).noquote() << "Report" << m_report.title() << "could not be printed on" << printer.printerName();
        ShowError(QStringLiteral("The report could not be printed."));
    }
}

void TReportPreview::btnExportPdfClick()
{
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(this, QStringLiteral("Export PDF"),
                       QDir(folder).filePath(m_report.title() + QStringLiteral(".pdf")),
                       QStringLiteral("PDF Files (*.pdf)"));
    dialog.setObjectName(QStringLiteral("dlgExportPdf"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(QStringLiteral("pdf"));
    // A cancelled dialog, or one with no file chosen, exports nothing.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    QString error;
    // exportPdf fills error when it fails, and that text is what the user sees.
    if (!m_report.exportPdf(dialog.selectedFiles().constFirst(), error)) {
        ShowError(error);
        return;
    }
    ShowExportDone(this, dialog.selectedFiles().constFirst());
}

void TReportPreview::btnExportXlsxClick()
{
    // The table comes through a callback, so ExportWithDialog decides whether and when it is
    // built.
    ExportWithDialog(this, m_report.title(), TExportFormat::Xlsx, [this] { return ReportExportTable(m_report); });
}

void TReportPreview::btnExportCsvClick()
{
    ExportWithDialog(this, m_report.title(), TExportFormat::Csv, [this] { return ReportExportTable(m_report); });
}

// The preview is a local, modal dialog, so it and its reference to report end when exec() returns.
// The result says nothing of printing or exporting.
bool ShowReport(TReport &report, QWidget *parent)
{
    QString error;
    // prepare must succeed before the preview is built, because its constructor already asks for
    // the page count and the page size.
    if (!report.prepare(error)) {
        ShowError(ReportErrorText(error));
        return false;
    }
    TReportPreview preview(report, parent);
    preview.exec();
    return true;
}
