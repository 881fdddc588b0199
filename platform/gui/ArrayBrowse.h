// A browse over rows held in memory: one line per row, one column per value,
// headings that sort the list when clicked, a filter bar that can be
// switched on, and columns that can be hidden (an identity the operator
// never sees).
//
//   auto* b = new kit::ArrayBrowse(form);
//   b->SetBounds(10, 45, 300, 352);
//   b->SetArray(rows);                 // rows of kit::Value
//   b->SetHeadings({"Nombre", "Precio"});
//   b->lColumnVisible(3, false);       // the identity column
//   b->Create();
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/gui/Component.h"

namespace kit {

namespace detail {
class BrowseModel;
class BrowseProxy;
class BrowseWidget;
}  // namespace detail

class ArrayBrowse : public Control {
 public:
  using Row = std::vector<Value>;

  explicit ArrayBrowse(Control* parent);
  ~ArrayBrowse() override;

  // The rows; the number of columns is that of the longest row.
  void SetArray(std::vector<Row> rows);
  const std::vector<Row>& aArray() const;
  // Heading texts; with none the browse shows no heading line (and cannot
  // be sorted by a click).
  void SetHeadings(std::vector<std::string> headings);
  int nColumns() const;
  // Columns are 1-based.
  bool lColumnVisible(int column) const;
  void lColumnVisible(int column, bool visible);

  // Design pixels per line.
  int nRowHeight() const { return rowHeight_; }
  void nRowHeight(int pixels);
  // At most this many lines in view (0: as many as fit); the view keeps
  // to their height and the rest of the control stays empty.
  int nVisibleLines() const { return visibleLines_; }
  void nVisibleLines(int lines);
  // Every other line painted in this colour (CLR_NONE: all alike).
  void nClrAltRow(Color color);

  // Sorting by a click on a heading; SortBy does what the click does.
  bool lAllowSort() const { return allowSort_; }
  void lAllowSort(bool on);
  void SortBy(int column, bool ascending = true);

  // One edit per visible column above the lines: a row stays when each
  // column contains the text typed over it (letter case aside).
  bool lFilterBar() const { return filterBar_; }
  void lFilterBar(bool on);
  void SetFilter(int column, const std::string& text);

  // Rows shown (after the filter).
  int nRowCount() const;
  // The current line's place in the list as shown (1-based; 0 for none).
  int nRecNo() const;
  void nRecNo(int position);
  // The row of the current line, as given to SetArray (empty when none).
  Row CurrentRow() const;
  // The row shown at a place of the list (1-based).
  Row RowAt(int position) const;
  // Lines that fit in the view, and the place of the first one shown.
  int nVisibleRows() const;
  int nFirstVisible() const;

  // Every column as wide as its contents; the sum of the visible columns'
  // widths, in design pixels.
  void AutoSizeColumns();
  int nColumnsWidth() const;

  // A double click on a line (the line is current by then).
  std::function<void(ArrayBrowse& oSender)> OnDblClick;

  // For the kit and the tests: the view and the filter edits.
  WindowHandle View() const;
  WindowHandle FilterEdit(int column) const;

 protected:
  void created() override;
  void fontApplied() override;

 private:
  void applyRowHeight();
  void applyVisibleLines();
  void rebuildFilterBar();

  detail::BrowseWidget* w_ = nullptr;
  detail::BrowseModel* model_ = nullptr;
  detail::BrowseProxy* proxy_ = nullptr;
  int rowHeight_ = 20;
  int visibleLines_ = 0;
  bool allowSort_ = true;
  bool filterBar_ = false;
};

}  // namespace kit
