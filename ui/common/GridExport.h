#pragma once

#include "Export.h"

#include <QAbstractItemModel>

#include <functional>
#include <memory>

class QPushButton;
class QTableView;
class QWidget;

// A cell's value as the database gave it (texts trimmed): what a grid's
// model answers for its export.
constexpr int GridExportValueRole = Qt::UserRole;

// Every row of which a paged grid shows one page, as a model of the grid's
// own kind in the order the grid would show them. Throws DbError.
using GridAllRows = std::function<std::unique_ptr<QAbstractItemModel>()>;

// The rows of a model in its order, with the columns the grid shows that
// carry a caption (icon columns have none).
TExportTable GridExportTable(const QString &title, const QTableView *grid, const QAbstractItemModel &model);

// "Export to Excel (XLSX)..." and "Export to CSV..." in the grid's context
// menu and in the menu of the returned button (named after the grid with
// "Export" appended), which the caller places. Without `allRows` the grid's
// own rows are exported.
QPushButton *AddGridExport(QTableView *grid, const QString &title, GridAllRows allRows = {});

// Asks where to save (Qt's own dialog, named "dlgExport"), writes the table
// and tells where it went, offering to open the folder (the box named
// "dlgExportDone", with "Open Folder" and "OK"). A failure is an error box;
// an existing file stays as it was.
void ExportWithDialog(QWidget *parent, const QString &title, TExportFormat format,
                      const std::function<TExportTable()> &table);

// Says where an export went, offering to open its folder.
void ShowExportDone(QWidget *parent, const QString &fileName);
