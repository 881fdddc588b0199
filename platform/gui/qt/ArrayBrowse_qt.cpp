#include "platform/gui/ArrayBrowse.h"

#include <QAbstractTableModel>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QScrollBar>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

#include "platform/gui/qt/QtKit.h"
#include "platform/gui/qt/Widgets_qt_p.h"

namespace kit::detail {

constexpr int kSortRole = Qt::UserRole + 1;

class BrowseModel : public QAbstractTableModel {
 public:
  std::vector<ArrayBrowse::Row> rows;
  std::vector<std::string> headings;
  int columns = 0;

  void reset(std::vector<ArrayBrowse::Row> newRows) {
    beginResetModel();
    rows = std::move(newRows);
    columns = 0;
    for (const auto& r : rows) columns = std::max(columns, static_cast<int>(r.size()));
    endResetModel();
  }

  int rowCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : static_cast<int>(rows.size());
  }
  int columnCount(const QModelIndex& parent) const override {
    return parent.isValid() ? 0 : columns;
  }

  QVariant data(const QModelIndex& index, int role) const override {
    if (!index.isValid()) return {};
    const auto& row = rows[static_cast<std::size_t>(index.row())];
    const auto col = static_cast<std::size_t>(index.column());
    if (col >= row.size()) return {};
    const Value& v = row[col];
    switch (role) {
      case Qt::DisplayRole: return toQString(TOSTRING(v));
      case Qt::TextAlignmentRole:
        return QVariant::fromValue(v.isNumber() ? Qt::AlignRight | Qt::AlignVCenter
                                                : Qt::AlignLeft | Qt::AlignVCenter);
      case kSortRole:
        // Numbers and dates by value, everything else by its text.
        if (v.isNumber()) return v.asNumber();
        if (v.isDate()) return static_cast<double>(v.asDate().julian);
        if (v.isLogical()) return v.asLogical() ? 1.0 : 0.0;
        return toQString(TOSTRING(v));
      default: return {};
    }
  }

  QVariant headerData(int section, Qt::Orientation o, int role) const override {
    if (o != Qt::Horizontal || role != Qt::DisplayRole) return {};
    const auto s = static_cast<std::size_t>(section);
    return s < headings.size() ? toQString(headings[s]) : QString();
  }
};

class BrowseProxy : public QSortFilterProxyModel {
 public:
  std::vector<QString> filters;

  void setFilter(int column, const QString& text) {
    const auto c = static_cast<std::size_t>(column);
    if (filters.size() <= c) filters.resize(c + 1);
    filters[c] = text;
    invalidateFilter();
  }
  void clearFilters() {
    filters.clear();
    invalidateFilter();
  }

 protected:
  bool filterAcceptsRow(int row, const QModelIndex& parent) const override {
    for (std::size_t c = 0; c < filters.size(); ++c) {
      if (filters[c].isEmpty()) continue;
      const QModelIndex i = sourceModel()->index(row, static_cast<int>(c), parent);
      if (!i.data(Qt::DisplayRole).toString().contains(filters[c], Qt::CaseInsensitive)) return false;
    }
    return true;
  }
  bool lessThan(const QModelIndex& a, const QModelIndex& b) const override {
    const QVariant x = a.data(kSortRole), y = b.data(kSortRole);
    if (x.typeId() == QMetaType::Double && y.typeId() == QMetaType::Double)
      return x.toDouble() < y.toDouble();
    return QString::localeAwareCompare(x.toString(), y.toString()) < 0;
  }
};

// Lines are chosen whole: Home and End go to the first and last line.
class BrowseView : public QTableView {
 public:
  using QTableView::QTableView;

 protected:
  QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
    if (action == MoveHome || action == MoveEnd) {
      const QModelIndex current = currentIndex();
      const int rows = model() ? model()->rowCount() : 0;
      if (rows > 0) {
        const int column = current.isValid() ? current.column() : 0;
        return model()->index(action == MoveHome ? 0 : rows - 1, column);
      }
    }
    return QTableView::moveCursor(action, modifiers);
  }
};

class BrowseWidget : public KitWidget<QWidget> {
 public:
  BrowseWidget() {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    filterBar = new QWidget(this);
    auto* bar = new QHBoxLayout(filterBar);
    bar->setContentsMargins(0, 0, 0, 0);
    bar->setSpacing(0);
    bar->addStretch(1);
    filterBar->hide();
    view = new BrowseView(this);
    layout->addWidget(filterBar);
    layout->addWidget(view, 1);
    layout->addStretch(0);
    setFocusProxy(view);
  }
  QWidget* filterBar = nullptr;
  std::vector<QLineEdit*> filterEdits;
  QTableView* view = nullptr;
};

}  // namespace kit::detail

namespace kit {

ArrayBrowse::ArrayBrowse(Control* parent) : Control(parent, parent, toHandle(new detail::BrowseWidget)) {
  w_ = static_cast<detail::BrowseWidget*>(widgetOf(this));
  model_ = new detail::BrowseModel;
  model_->setParent(w_);
  proxy_ = new detail::BrowseProxy;
  proxy_->setParent(w_);
  proxy_->setSourceModel(model_);
  proxy_->setSortRole(detail::kSortRole);
  QTableView* v = w_->view;
  v->setModel(proxy_);
  v->setSelectionBehavior(QAbstractItemView::SelectRows);
  v->setSelectionMode(QAbstractItemView::SingleSelection);
  v->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the browse for the buttons; arrows move between lines.
  v->setTabKeyNavigation(false);
  v->verticalHeader()->hide();
  v->horizontalHeader()->hide();
  v->horizontalHeader()->setHighlightSections(false);
  v->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  v->setWordWrap(false);
  v->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
  v->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
  // No sort until a heading is clicked: the list starts in the caller's order.
  v->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
  v->setSortingEnabled(true);
  QObject::connect(v, &QAbstractItemView::doubleClicked, w_, [this](const QModelIndex& i) {
    if (!i.isValid()) return;
    w_->view->setCurrentIndex(i);
    if (OnDblClick) OnDblClick(*this);
  });
  QObject::connect(v->horizontalHeader(), &QHeaderView::sectionResized, w_,
                   [this] { rebuildFilterBar(); });
  applyRowHeight();
}

ArrayBrowse::~ArrayBrowse() = default;

void ArrayBrowse::SetArray(std::vector<Row> rows) {
  const int columnsBefore = model_->columns;
  model_->reset(std::move(rows));
  if (model_->columns != columnsBefore) proxy_->clearFilters();
  if (model_->rowCount({}) > 0) nRecNo(1);
  rebuildFilterBar();
}

const std::vector<ArrayBrowse::Row>& ArrayBrowse::aArray() const { return model_->rows; }

void ArrayBrowse::SetHeadings(std::vector<std::string> headings) {
  model_->headings = std::move(headings);
  const bool any = !model_->headings.empty();
  w_->view->horizontalHeader()->setVisible(any);
  applyVisibleLines();
  emit model_->headerDataChanged(Qt::Horizontal, 0, std::max(0, model_->columns - 1));
}

int ArrayBrowse::nColumns() const { return model_->columns; }

bool ArrayBrowse::lColumnVisible(int column) const {
  return !w_->view->isColumnHidden(column - 1);
}

void ArrayBrowse::lColumnVisible(int column, bool visible) {
  w_->view->setColumnHidden(column - 1, !visible);
  rebuildFilterBar();
}

void ArrayBrowse::nRowHeight(int pixels) {
  rowHeight_ = pixels;
  applyRowHeight();
}

void ArrayBrowse::applyRowHeight() {
  QHeaderView* rows = w_->view->verticalHeader();
  const int h = scaled(rowHeight_);
  rows->setMinimumSectionSize(std::min(h, rows->minimumSectionSize()));
  rows->setDefaultSectionSize(h);
  applyVisibleLines();
}

void ArrayBrowse::nVisibleLines(int lines) {
  visibleLines_ = lines;
  applyVisibleLines();
}

void ArrayBrowse::applyVisibleLines() {
  QTableView* v = w_->view;
  if (visibleLines_ <= 0) {
    v->setMaximumHeight(QWIDGETSIZE_MAX);
    return;
  }
  QHeaderView* header = v->horizontalHeader();
  const int headerHeight = header->isHidden() ? 0 : header->sizeHint().height();
  v->setMaximumHeight(headerHeight + visibleLines_ * v->verticalHeader()->defaultSectionSize() +
                      2 * v->frameWidth());
}

void ArrayBrowse::nClrAltRow(Color color) {
  QTableView* v = w_->view;
  v->setAlternatingRowColors(color != CLR_NONE);
  if (color != CLR_NONE) {
    QPalette pal = v->palette();
    pal.setColor(QPalette::AlternateBase, toQColor(color));
    v->setPalette(pal);
  }
}

void ArrayBrowse::lAllowSort(bool on) {
  allowSort_ = on;
  w_->view->horizontalHeader()->setSectionsClickable(on);
  if (!on) w_->view->setSortingEnabled(false);
}

void ArrayBrowse::SortBy(int column, bool ascending) {
  // The current row stays current: the place follows the row.
  const QModelIndex current = proxy_->mapToSource(w_->view->currentIndex());
  w_->view->sortByColumn(column - 1, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
  if (current.isValid()) w_->view->setCurrentIndex(proxy_->mapFromSource(current));
}

void ArrayBrowse::lFilterBar(bool on) {
  filterBar_ = on;
  if (!on) {
    proxy_->clearFilters();
    for (QLineEdit* e : w_->filterEdits) {
      const QSignalBlocker block(e);
      e->clear();
    }
  }
  w_->filterBar->setVisible(on);
  if (!on && w_->view->currentIndex().isValid() == false && nRowCount() > 0) nRecNo(1);
}

void ArrayBrowse::SetFilter(int column, const std::string& text) {
  const std::size_t c = static_cast<std::size_t>(column - 1);
  if (c < w_->filterEdits.size()) {
    w_->filterEdits[c]->setText(toQString(text));  // textChanged filters
  } else {
    proxy_->setFilter(column - 1, toQString(text));
  }
}

void ArrayBrowse::rebuildFilterBar() {
  auto* bar = static_cast<QHBoxLayout*>(w_->filterBar->layout());
  auto& edits = w_->filterEdits;
  while (edits.size() < static_cast<std::size_t>(model_->columns)) {
    auto* e = new QLineEdit(w_->filterBar);
    const int column = static_cast<int>(edits.size());
    QObject::connect(e, &QLineEdit::textChanged, w_, [this, column](const QString& text) {
      proxy_->setFilter(column, text);
      if (!w_->view->currentIndex().isValid() && nRowCount() > 0) nRecNo(1);
    });
    bar->insertWidget(column, e);
    edits.push_back(e);
  }
  QHeaderView* header = w_->view->horizontalHeader();
  for (std::size_t c = 0; c < edits.size(); ++c) {
    const int column = static_cast<int>(c);
    const bool shown = column < model_->columns && !w_->view->isColumnHidden(column);
    edits[c]->setVisible(shown);
    if (shown) edits[c]->setFixedWidth(std::max(20, header->sectionSize(column)));
  }
}

int ArrayBrowse::nRowCount() const { return proxy_->rowCount(); }

int ArrayBrowse::nRecNo() const {
  const QModelIndex i = w_->view->currentIndex();
  return i.isValid() ? i.row() + 1 : 0;
}

void ArrayBrowse::nRecNo(int position) {
  if (position < 1 || position > nRowCount()) return;
  int column = 0;
  while (column < model_->columns - 1 && w_->view->isColumnHidden(column)) ++column;
  const QModelIndex i = proxy_->index(position - 1, column);
  w_->view->setCurrentIndex(i);
  w_->view->scrollTo(i);
}

ArrayBrowse::Row ArrayBrowse::RowAt(int position) const {
  if (position < 1 || position > nRowCount()) return {};
  const QModelIndex source = proxy_->mapToSource(proxy_->index(position - 1, 0));
  return source.isValid() ? model_->rows[static_cast<std::size_t>(source.row())] : Row{};
}

ArrayBrowse::Row ArrayBrowse::CurrentRow() const { return RowAt(nRecNo()); }

int ArrayBrowse::nVisibleRows() const {
  const int h = w_->view->verticalHeader()->defaultSectionSize();
  return h > 0 ? w_->view->viewport()->height() / h : 0;
}

int ArrayBrowse::nFirstVisible() const {
  const int row = w_->view->rowAt(0);
  return row >= 0 ? row + 1 : 0;
}

void ArrayBrowse::AutoSizeColumns() {
  w_->view->resizeColumnsToContents();
  rebuildFilterBar();
}

int ArrayBrowse::nColumnsWidth() const {
  int sum = 0;
  for (int c = 0; c < model_->columns; ++c)
    if (!w_->view->isColumnHidden(c)) sum += w_->view->columnWidth(c);
  return static_cast<int>(std::lround(sum / ScaleFactor()));
}

WindowHandle ArrayBrowse::View() const { return toHandle(w_->view); }

WindowHandle ArrayBrowse::FilterEdit(int column) const {
  const auto c = static_cast<std::size_t>(column - 1);
  return c < w_->filterEdits.size() ? toHandle(w_->filterEdits[c]) : nullptr;
}

void ArrayBrowse::created() {
  applyRowHeight();
  w_->filterBar->setVisible(filterBar_);
  if (nRowCount() > 0 && nRecNo() == 0) nRecNo(1);
}

void ArrayBrowse::fontApplied() {
  // The view and the filter edits take the control's font from the widget;
  // the heading's height follows it.
  applyRowHeight();
}

}  // namespace kit
