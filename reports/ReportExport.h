#pragma once

#include "Export.h"

class TReport;

// A prepared report as a table for the exporter, read from its layout: the
// title band's texts are the title lines; the captions of the page header
// (or of a header band) are the columns; each data band gives one row per
// row of its dataset, each text item a cell under the caption it stands
// below; a header band's wide line opens a part ("Incomings"); summary
// lines keep their label and value. Page footers, rules and pictures are
// left out. The table reads the report while it is written, so the report
// must outlive it.
TExportTable ReportExportTable(const TReport &report);
