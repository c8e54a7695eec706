#pragma once

#include <QDialog>
#include <QList>

class QComboBox;
class QLabel;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSpinBox;
class TReport;
class TReportPageView;

// The modal preview of a prepared report: page navigation, zoom, printing
// and export to PDF. Pages are painted when they are shown, never kept.
class TReportPreview : public QDialog
{
    Q_OBJECT

public:
    TReportPreview(const TReport &report, QWidget *parent = nullptr);

    const TReport &report() const { return m_report; }
    int currentPage() const { return m_page; } // 0-based
    void setCurrentPage(int page);

    QPushButton *btnFirst;
    QPushButton *btnPrior;
    QSpinBox *edPage;
    QLabel *lblPageCount;
    QPushButton *btnNext;
    QPushButton *btnLast;
    QComboBox *coZoom;
    QPushButton *btnPrint;
    QPushButton *btnExportPdf;
    QPushButton *btnExportXlsx;
    QPushButton *btnExportCsv;
    QPushButton *btnClose;

public slots:
    void btnPrintClick();
    void btnExportPdfClick();
    void btnExportXlsxClick();
    void btnExportCsvClick();
    void coZoomChange();

protected:
    // The zoom follows the room the page has: the scroll area's viewport
    // gets its real size only after the dialog's own resize. The page box
    // leaves the preview's keys to the preview.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void updatePageControls();
    double pixelsPerMm() const;

    const TReport &m_report;
    int m_page = 0;
    QScrollArea *m_scroll;
    TReportPageView *m_view;
    QList<QShortcut *> m_keys; // Print, Export PDF
};

// Prepares the report and shows it in the modal preview. A failure while
// preparing shows an error message listing the error and no preview.
// Returns true when the preview was shown.
bool ShowReport(TReport &report, QWidget *parent);
