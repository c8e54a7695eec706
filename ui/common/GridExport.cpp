/*
 * Exports a table view's visible columns to an XLSX or CSV file. AddGridExport builds a menu with
 * both formats, opened from the grid's context menu and from the Export button it returns.
 * Choosing a format runs ExportWithDialog, which asks for a file name and only then builds the
 * table through GridExportTable and hands it to ExportTable. GridExportTable reads the grid's own
 * model or, when an allRows factory is given, a fresh model from it, so the export can hold more
 * rows than the grid shows. A written file ends in ShowExportDone, which offers to open its
 * folder.
 */
#include "GridExport.h"

#include "Db.h"
#include "Log.h"
#include "Messages.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QStandardPaths>
#include <QTableView>
#include <QUrl>

namespace {

// A title as a file name: no folder separators or characters that other
// systems refuse.
QString fileNameOf(const QString &title)
{
    QString name;
    // Each forbidden character or control character below 0x20 becomes a hyphen: "Sales 1/2"
    // becomes "Sales 1-2".
    for (QChar c : title)
        name += QStringLiteral("/\\:*?\"<>|").contains(c) || c.unicode() < 0x20 ? u'-' : c;
    name = name.trimmed();
    // A title that is empty or all whitespace falls back to "Export".
    return name.isEmpty() ? QStringLiteral("Export") : name;
}

} // namespace

TExportTable GridExportTable(const QString &title, const QTableView *grid, const QAbstractItemModel &model)
{
    TExportTable table;
    table.name = title;
    QList<int> shown;
    for (int c = 0; c < model.columnCount(); ++c) {
        const QString caption = model.headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        // The grid's hidden state is read by column number, also when the model comes from
        // allRows.
        if (grid->isColumnHidden(c) || caption.isEmpty())
            continue;
        // shown keeps the model column numbers, so each row's cells line up with table.columns.
        shown << c;
        table.columns << TExportColumn{caption, QString()};
    }
    // The model may go before the table is written: its values are copied.
    auto rows = std::make_shared<QVector<QVector<QVariant>>>();
    rows->reserve(model.rowCount());
    for (int r = 0; r < model.rowCount(); ++r) {
        QVector<QVariant> cells;
        cells.reserve(shown.size());
        for (int c : shown)
            cells << model.index(r, c).data(GridExportValueRole);
        rows->append(std::move(cells));
    }
    table.rowCount = rows->size();
    // The callback holds the shared copy, so the values live as long as the table's row function
    // does.
    table.row = [rows](qsizetype r) { return TExportRow{TExportRowKind::Data, rows->at(r)}; };
    return table;
}

QPushButton *AddGridExport(QTableView *grid, const QString &title, GridAllRows allRows)
{
    auto *menu = new QMenu(grid);
    menu->setObjectName(grid->objectName() + QStringLiteral("ExportMenu"));
    QAction *xlsx = menu->addAction(QStringLiteral("Export to Excel (XLSX)..."));
    xlsx->setObjectName(grid->objectName() + QStringLiteral("ExportXlsx"));
    QAction *csv = menu->addAction(QStringLiteral("Export to CSV..."));
    csv->setObjectName(grid->objectName() + QStringLiteral("ExportCsv"));

    const auto run = [grid, title, allRows](TExportFormat format) {
        ExportWithDialog(grid->window(), title, format, [grid, title, allRows] {
            if (!allRows)
                return GridExportTable(title, grid, *grid->model());
            // The allRows model is freed when this lambda returns, after GridExportTable has
            // copied its values.
            const std::unique_ptr<QAbstractItemModel> all = allRows();
            return GridExportTable(title, grid, *all);
        });
    };
    QObject::connect(xlsx, &QAction::triggered, grid, [run] { run(TExportFormat::Xlsx); });
    QObject::connect(csv, &QAction::triggered, grid, [run] { run(TExportFormat::Csv); });

    // With a custom policy, the grid emits customContextMenuRequested in viewport coordinates,
    // which are mapped to global ones for the popup.
    grid->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(grid, &QWidget::customContextMenuRequested, grid,
                     [grid, menu](const QPoint &at) { menu->popup(grid->viewport()->mapToGlobal(at)); });

    auto *button = new QPushButton(QStringLiteral("Export"));
    button->setObjectName(grid->objectName() + QStringLiteral("Export"));
    button->setToolTip(QStringLiteral("Export everything this list holds to a spreadsheet or a CSV file"));
    button->setIcon(QApplication::style()->standardIcon(QStyle::SP_DialogSaveButton));
    // Without auto-default, focusing the button does not make it the dialog's default, so Enter
    // does not open the export menu.
    button->setAutoDefault(false);
    button->setMenu(menu);
    return button;
}

void ExportWithDialog(QWidget *parent, const QString &title, TExportFormat format,
                      const std::function<TExportTable()> &table)
{
    const bool xlsx = format == TExportFormat::Xlsx;
    const QString extension = ExportExtension(format);
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    QFileDialog dialog(parent, xlsx ? QStringLiteral("Export to Excel") : QStringLiteral("Export to CSV"),
                       QDir(folder).filePath(fileNameOf(title) + u'.' + extension),
                       xlsx ? QStringLiteral("Excel Workbooks (*.xlsx)") : QStringLiteral("CSV Files (*.csv)"));
    dialog.setObjectName(QStringLiteral("dlgExport"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setDefaultSuffix(extension);
    // Cancelling returns before table is called, so an allRows factory is never run.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return;
    const QString file = dialog.selectedFiles().constFirst();

    QString error;
    bool written = false;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // The table is built inside the try, so a DbError while reading rows or querying allRows
        // is reported like a failed write.
        written = ExportTable(table(), format, file, error);
    } catch (const DbError &e) {
        error = e.text();
        qCWarning(lcUi).noquote() << "The export" << file << "was not written:" << error;
    }
    // The wait cursor goes before any message box appears, whether the export succeeded or failed.
    QApplication::restoreOverrideCursor();
    if (!written) {
        // Shows either ExportTable's error text or the text of the caught DbError.
        ShowError(error);
        return;
    }
    ShowExportDone(parent, file);
}

void ShowExportDone(QWidget *parent, const QString &fileName)
{
    const QFileInfo file(fileName);
    QMessageBox box(QMessageBox::Information, QStringLiteral("Export"),
                    QStringLiteral("The file was saved as:\n%1").arg(QDir::toNativeSeparators(file.absoluteFilePath())),
                    QMessageBox::NoButton, parent);
    box.setObjectName(QStringLiteral("dlgExportDone"));
    QPushButton *open = box.addButton(QStringLiteral("Open Folder"), QMessageBox::ActionRole);
    open->setObjectName(QStringLiteral("btnOpenFolder"));
    box.addButton(QMessageBox::Ok);
    box.setDefaultButton(QMessageBox::Ok);
    box.exec();
    // The folder opens only for that button; Ok or closing the box does nothing.
    if (box.clickedButton() == open)
        QDesktopServices::openUrl(QUrl::fromLocalFile(file.absolutePath()));
}
