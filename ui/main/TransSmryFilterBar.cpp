/*
 * Shows a yellow bar above the transaction summary saying how many categories and category types
 * the current filter shows, with a Show All button. readAll loads every category and category-type
 * id from the database. showFilter then counts how many chosen ids match existing rows, sets the
 * bar's text and visibility, and marks each of the two given filter buttons. readAll must run
 * before showFilter; otherwise every total is zero and the bar stays hidden. The bar starts
 * hidden.
 */
#include "TransSmryFilterBar.h"

#include "AppData.h"
#include "WidgetsGrid.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>

namespace {

// Runs the query and collects the named column as ints; an empty table gives an empty list.
QList<int> readIds(const QString &sql, const QString &column)
{
    auto q = AppData->CreateQuery();
    q->setSql(sql);
    q->open();
    QList<int> ids;
    for (q->first(); !q->eof(); q->next())
        ids << q->value(column).toInt();
    return ids;
}

// How many of `all` the chosen list holds; entries that match no row do not count.
int chosenOf(const QList<int> &all, const QStringList &chosen)
{
    // Ids are compared as decimal text, so a chosen "7" matches id 7 but "07" does not.
    int count = 0;
    for (int id : all)
        if (chosen.contains(QString::number(id)))
            ++count;
    return count;
}

QString part(int chosen, int all, const QString &one, const QString &many)
{
    // For example, part(2, 5, ...) gives "2 of 5 categories". The total picks singular or plural,
    // so 0 of 1 reads "0 of 1 category".
    return QStringLiteral("%1 of %2 %3").arg(chosen).arg(all).arg(all == 1 ? one : many);
}

// A filter button that hides rows is set in bold and says how much it shows.
void markButton(QPushButton *button, const QString &filtered)
{
    QFont font = button->font();
    // Empty text means the filter hides nothing: normal weight and no tooltip.
    font.setBold(!filtered.isEmpty());
    button->setFont(font);
    button->setToolTip(filtered);
}

} // namespace

TransSmryFilterBar::TransSmryFilterBar(QPushButton *categories, QPushButton *categoryTypes, QWidget *parent)
    : QWidget(parent)
    , m_categories(categories)
    , m_types(categoryTypes)
{
    setObjectName(QStringLiteral("tbTransSmryFilterBar"));
    // Needed so the style sheet's background and border paint on a plain QWidget.
    setAttribute(Qt::WA_StyledBackground, true);
    setStyleSheet(QStringLiteral("#tbTransSmryFilterBar { background: #fff4cc; border: 1px solid #e6c870; }"));
    tbTransSmryLblFiltered = new QLabel(this);
    tbTransSmryLblFiltered->setObjectName(QStringLiteral("tbTransSmryLblFiltered"));
    tbTransSmryBtnShowAll = WidgetsLinkButton(QStringLiteral("Show All"), QStringLiteral("tbTransSmryBtnShowAll"),
                                              this);
    auto *layout = new QHBoxLayout(this);
    layout->setContentsMargins(8, 2, 8, 2);
    layout->addWidget(tbTransSmryLblFiltered);
    layout->addWidget(tbTransSmryBtnShowAll);
    layout->addStretch(1);
    connect(tbTransSmryBtnShowAll, &QPushButton::clicked, this, &TransSmryFilterBar::showAllClicked);
    hide();
}

void TransSmryFilterBar::readAll()
{
    m_allCategories = readIds(QStringLiteral("select CATEGORY_ID from CATEGORIES"), QStringLiteral("CATEGORY_ID"));
    m_allTypes = readIds(QStringLiteral("select CATEGORY_TYPE_ID from CATEGORY_TYPES"),
                         QStringLiteral("CATEGORY_TYPE_ID"));
}

QString TransSmryFilterBar::Text(int categories, int allCategories, int categoryTypes, int allCategoryTypes)
{
    QStringList parts;
    // A part is listed only when it hides something. For example, Text(3, 3, 2, 4) gives
    // "Filtered: 2 of 4 category types", and all chosen on both gives an empty string.
    if (categories < allCategories)
        parts << part(categories, allCategories, QStringLiteral("category"), QStringLiteral("categories"));
    if (categoryTypes < allCategoryTypes)
        parts << part(categoryTypes, allCategoryTypes, QStringLiteral("category type"),
                      QStringLiteral("category types"));
    return parts.isEmpty() ? QString() : QStringLiteral("Filtered: ") + parts.join(QStringLiteral(", "));
}

void TransSmryFilterBar::showFilter(const QStringList &categories, const QStringList &categoryTypes)
{
    const int chosenCategories = chosenOf(m_allCategories, categories);
    const int chosenTypes = chosenOf(m_allTypes, categoryTypes);
    const QString text = Text(chosenCategories, static_cast<int>(m_allCategories.size()), chosenTypes,
                              static_cast<int>(m_allTypes.size()));
    tbTransSmryLblFiltered->setText(text);
    // The bar shows only while some filter hides rows.
    setVisible(!text.isEmpty());
    // Zeros for the other half leave that half out, so each button's tooltip reports only its own
    // filter.
    markButton(m_categories, Text(chosenCategories, static_cast<int>(m_allCategories.size()), 0, 0));
    markButton(m_types, Text(0, 0, chosenTypes, static_cast<int>(m_allTypes.size())));
}
