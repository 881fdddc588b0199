// The array browse on Win32: a virtual report list view (the rows stay in
// the program; the view asks for the texts it shows) inside a pane, with a
// row of system edits over it as the filter bar.
#include "platform/gui/ArrayBrowse.h"

#include <algorithm>
#include <cmath>
#include <cwchar>
#include <functional>

#include "platform/core/Value.h"
#include "platform/gui/Native_p.h"
#include "platform/gui/win32/GdiPainter.h"
#include "platform/gui/win32/Win32Kit_p.h"

#include <commctrl.h>

namespace kit::detail {

// The rows as given and what is known of the columns.
class BrowseModel {
 public:
  // Each row is a vector of values, and rows may differ in length. A cell past a short row's end
  // reads as empty text, because cellOf gives null there.
  std::vector<ArrayBrowse::Row> rows;
  std::vector<std::string> headings;
  // The length of the longest row, worked out again by SetArray. It sets how many view columns,
  // hidden flags, saved widths and filter edits there are.
  int columns = 0;
};

// The order shown: the rows the filters let through, sorted.
class BrowseProxy {
 public:
  // This may be shorter than the column count. An empty entry, or a column past its end, lets
  // every row through. SetArray clears it when the column count changes, and so does turning the
  // filter bar off.
  std::vector<std::wstring> filters;  // upper case, per column
  // Position i in the view (0-based) stands for rows[shown[i]]. Every lookup by row number goes
  // through this, so reorder must rebuild it after the rows or the filters change.
  std::vector<std::size_t> shown;     // indices into the rows
  int sortColumn = -1;                // 0-based, -1: the caller's order
  bool ascending = true;
};

// The windows.
class BrowseWidget {
 public:
  HWND pane = nullptr;
  HWND list = nullptr;
  std::vector<HWND> filterEdits;
  std::vector<bool> hidden;
  std::vector<int> widths;  // a hidden column's width before it was hidden
  HIMAGELIST rowHeightImages = nullptr;
  // The text of the requested cell is built here, then copied into the buffer the view supplies.
  std::wstring cell;        // the text the view was last given
  // CLR_NONE turns the striping off. Any other colour becomes the background of the odd view
  // positions: the 2nd, 4th ... rows shown.
  Color altRow = CLR_NONE;
  // The constructor sets this to applyVisibleLines. browseProc calls it when the pane is resized
  // and when a column's width changes.
  std::function<void()> layout;  // places the filter bar and the view
};

}  // namespace kit::detail

namespace kit {

namespace {

constexpr UINT_PTR kBrowseSubclass = 0x4B42;  // "KB"
// New view columns get this width, and so do the saved widths of new columns.
constexpr int kDefaultColumnWidth = 100;
// The pane and the view find the browse's windows through this property.
const wchar_t kBrowseProp[] = L"QuorelKitBrowse";

// Filter texts and cell texts both go through this before the substring test, so the test ignores
// case.
std::wstring upper(std::wstring text) {
  if (!text.empty()) CharUpperBuffW(text.data(), static_cast<DWORD>(text.size()));
  return text;
}

// Null for a column beyond a short row's end.
const Value* cellOf(const ArrayBrowse::Row& row, std::size_t column) {
  return column < row.size() ? &row[column] : nullptr;
}

// A missing cell gives an empty string; any other value gives its TOSTRING text.
std::wstring cellText(const ArrayBrowse::Row& row, std::size_t column) {
  const Value* v = cellOf(row, column);
  return v ? toWide(TOSTRING(*v)) : std::wstring();
}

// Numbers, dates and logical values by value, everything else by its text
// in the user's collation.
bool sortKey(const Value* v, double& number) {
  // Missing cells and values of other types give false, and the number is left as it was.
  if (!v) return false;
  if (v->isNumber()) number = v->asNumber();
  else if (v->isDate()) number = static_cast<double>(v->asDate().julian);
  else if (v->isLogical()) number = v->asLogical() ? 1.0 : 0.0;
  else return false;
  return true;
}

// Compares by value only when both cells have a numeric key. Otherwise it compares texts, so a
// number 5 against the text "abc" compares "5" with "abc".
bool lessThan(const ArrayBrowse::Row& a, const ArrayBrowse::Row& b, std::size_t column) {
  double x = 0, y = 0;
  const Value* va = cellOf(a, column);
  const Value* vb = cellOf(b, column);
  // Dates compare by Julian day and logicals as 0 and 1, so false sorts before true.
  if (sortKey(va, x) && sortKey(vb, y)) return x < y;
  const std::wstring ta = cellText(a, column), tb = cellText(b, column);
  // Equal texts give CSTR_EQUAL and so false; stable_sort then keeps those rows in the caller's
  // order.
  return CompareStringEx(LOCALE_NAME_USER_DEFAULT, 0, ta.c_str(), static_cast<int>(ta.size()), tb.c_str(),
                         static_cast<int>(tb.size()), nullptr, nullptr, 0) == CSTR_LESS_THAN;
}

}  // namespace

// ---------------------------------------------------------------- the order

namespace {

// Filters and sorts again; the current row stays current when it is still
// shown.
void reorder(detail::BrowseModel& m, detail::BrowseProxy& p, detail::BrowseWidget& w) {
  // The selection is read before shown is rebuilt, so it can still be mapped through the old
  // order.
  const int selected = ListView_GetNextItem(w.list, -1, LVNI_SELECTED);
  const bool hadCurrent = selected >= 0 && static_cast<std::size_t>(selected) < p.shown.size();
  // A model row index, not a view position: selected position 2 with shown {0, 3, 7} gives row 7.
  const std::size_t current = hadCurrent ? p.shown[static_cast<std::size_t>(selected)] : 0;
  p.shown.clear();
  for (std::size_t r = 0; r < m.rows.size(); ++r) {
    bool keep = true;
    // The loop stops at the first filter that rejects the row, and it tests only columns that have
    // an entry in filters.
    for (std::size_t c = 0; c < p.filters.size() && keep; ++c)
      if (!p.filters[c].empty()) keep = upper(cellText(m.rows[r], c)).find(p.filters[c]) != std::wstring::npos;
    if (keep) p.shown.push_back(r);
  }
  // With -1, shown stays in rising row index, which is the order the caller gave.
  if (p.sortColumn >= 0) {
    const auto column = static_cast<std::size_t>(p.sortColumn);
    const bool up = p.ascending;
    // Descending order swaps the arguments instead of negating the result. Equal rows therefore
    // keep the caller's order in both directions.
    std::stable_sort(p.shown.begin(), p.shown.end(), [&m, column, up](std::size_t a, std::size_t b) {
      return up ? lessThan(m.rows[a], m.rows[b], column) : lessThan(m.rows[b], m.rows[a], column);
    });
  }
  // Item -1 clears every item's selection and focus, so no stale position stays selected once the
  // count changes.
  ListView_SetItemState(w.list, -1, 0, LVIS_SELECTED | LVIS_FOCUSED);
  // The owner-data view keeps only this count, and it asks for texts again through
  // LVN_GETDISPINFOW. LVSICF_NOSCROLL keeps the scroll position.
  ListView_SetItemCountEx(w.list, static_cast<int>(p.shown.size()), LVSICF_NOSCROLL);
  // If the filters dropped the old current row, nothing is selected afterwards, and nRecNo reads
  // 0.
  if (hadCurrent) {
    const auto it = std::find(p.shown.begin(), p.shown.end(), current);
    if (it != p.shown.end()) {
      const int i = static_cast<int>(it - p.shown.begin());
      ListView_SetItemState(w.list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
      ListView_EnsureVisible(w.list, i, FALSE);
    }
  }
  // The count may be unchanged while different rows sit at each position, so the whole view is
  // repainted.
  InvalidateRect(w.list, nullptr, FALSE);
}

// The list grows with empty entries, so a filter on column 5 can be set while columns 0 to 4 have
// none.
void setFilter(detail::BrowseProxy& p, int column, const std::wstring& text) {
  const auto c = static_cast<std::size_t>(column);
  if (p.filters.size() <= c) p.filters.resize(c + 1);
  p.filters[c] = upper(text);
}

// Returns 0 when the heading is off, so applyVisibleLines reserves no room for it.
int headerHeight(HWND list) {
  if (GetWindowLongPtrW(list, GWL_STYLE) & LVS_NOCOLUMNHEADER) return 0;
  HWND header = ListView_GetHeader(list);
  if (!header || !IsWindowVisible(header)) return 0;
  RECT r;
  GetWindowRect(header, &r);
  return r.bottom - r.top;
}

// One line of the pane's font plus a fixed 8-pixel margin for the edits' frames.
int filterBarHeight(HWND pane) { return detail::lineHeight(toHandle(pane)) + 8; }

}  // namespace

// ---------------------------------------------------------------- messages

namespace {

// The pane lays out its filter bar and view and hands the focus to the
// view; the view's heading tells when a column's width changed.
LRESULT CALLBACK browseProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp, UINT_PTR, DWORD_PTR) {
  // The subclass and the property go first. GetPropW then returns null and the message falls
  // through to DefSubclassProc.
  if (msg == WM_NCDESTROY) {
    RemoveWindowSubclass(hwnd, browseProc, kBrowseSubclass);
    RemovePropW(hwnd, kBrowseProp);
  }
  // The pane and the view carry the same BrowseWidget pointer; comparing with pane tells them
  // apart.
  auto* w = reinterpret_cast<detail::BrowseWidget*>(GetPropW(hwnd, kBrowseProp));
  if (!w) return DefSubclassProc(hwnd, msg, wp, lp);
  if (hwnd == w->pane) {
    if (msg == WM_SETFOCUS) {
      // Focus that reaches the pane, for example by Tab, ends up on the view.
      SetFocus(w->list);
      return 0;
    }
    // Layout runs after default processing, so GetClientRect already reports the new size.
    const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
    if (msg == WM_SIZE) if (w->layout) w->layout();
    return r;
  }
  // The list view.
  if (msg == WM_NOTIFY) {
    const auto* nm = reinterpret_cast<const NMHDR*>(lp);
    if (nm->hwndFrom == ListView_GetHeader(hwnd)) {
      // TRUE cancels a drag or a divider double-click. Either would give a hidden column, held at
      // width 0, a width again.
      if (nm->code == HDN_BEGINTRACKW || nm->code == HDN_DIVIDERDBLCLICKW) {
        // A hidden column stays hidden.
        const int item = reinterpret_cast<const NMHEADERW*>(lp)->iItem;
        if (item >= 0 && static_cast<std::size_t>(item) < w->hidden.size() &&
            w->hidden[static_cast<std::size_t>(item)])
          return TRUE;
      }
      const LRESULT r = DefSubclassProc(hwnd, msg, wp, lp);
      // After a width change, the filter edits are placed again over the new column widths.
      if (nm->code == HDN_ITEMCHANGEDW) if (w->layout) w->layout();
      return r;
    }
  }
  return DefSubclassProc(hwnd, msg, wp, lp);
}

}  // namespace

// The control's own window is the pane; the view and the filter edits are made its children.
ArrayBrowse::ArrayBrowse(Control* parent) : Control(parent, parent, detail::makePaneWindow(detail::PaneKind::Pane)) {
  w_ = new detail::BrowseWidget;
  model_ = new detail::BrowseModel;
  proxy_ = new detail::BrowseProxy;
  w_->pane = hwndOf(this);
  // With LVS_OWNERDATA the view stores no texts; the LVN_GETDISPINFOW handler below supplies them.
  // LVS_SINGLESEL keeps at most one row selected, which nRecNo relies on.
  w_->list = detail::makeSystemWindow(
      WC_LISTVIEWW, WS_TABSTOP | WS_VISIBLE | LVS_REPORT | LVS_SINGLESEL | LVS_SHOWSELALWAYS | LVS_OWNERDATA,
      WS_EX_CLIENTEDGE);
  SetParent(w_->list, w_->pane);
  ListView_SetExtendedListViewStyle(w_->list, LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER);
  // The pane hands the focus to the view.
  detail::dataOf(w_->pane)->focusable = true;
  detail::dataOf(w_->list)->reportsClicks = false;
  SetPropW(w_->pane, kBrowseProp, w_);
  SetPropW(w_->list, kBrowseProp, w_);
  // This is set before the subclass goes on, so a resize that arrives through browseProc already
  // finds it.
  w_->layout = [this] { applyVisibleLines(); };
  SetWindowSubclass(w_->pane, browseProc, kBrowseSubclass, 0);
  SetWindowSubclass(w_->list, browseProc, kBrowseSubclass, 0);

  // The view's notifications about texts, heading clicks, double-clicks and drawing are answered
  // here.
  detail::dataOf(w_->list)->onNotify = [this](NMHDR* nm) -> LRESULT {
    switch (nm->code) {
      case LVN_GETDISPINFOW: {
        auto* info = reinterpret_cast<NMLVDISPINFOW*>(nm);
        LVITEMW& item = info->item;
        // Only text requests are answered. The buffer is blanked first, so an out-of-range row or
        // column shows empty.
        if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return 0;
        item.pszText[0] = L'\0';
        const auto row = static_cast<std::size_t>(item.iItem);
        // The view may ask for a position beyond shown; such a request keeps the blank text.
        if (row >= proxy_->shown.size() || item.iSubItem < 0) return 0;
        w_->cell = cellText(model_->rows[proxy_->shown[row]], static_cast<std::size_t>(item.iSubItem));
        // One place is left for the terminator. With cchTextMax 260, a 300-character cell shows
        // its first 259 characters.
        const std::size_t n = std::min(w_->cell.size(), static_cast<std::size_t>(item.cchTextMax - 1));
        std::wmemcpy(item.pszText, w_->cell.data(), n);
        item.pszText[n] = L'\0';
        return 0;
      }
      case LVN_COLUMNCLICK: {
        // Without headings there is nothing to click; with sorting off, a click changes nothing.
        if (!allowSort_ || model_->headings.empty()) return 0;
        const int column = reinterpret_cast<NMLISTVIEW*>(nm)->iSubItem;
        // The same heading again turns the order round.
        const bool ascending = proxy_->sortColumn == column ? !proxy_->ascending : true;
        // SortBy counts columns from 1, and the notification counts from 0.
        SortBy(column + 1, ascending);
        return 0;
      }
      case NM_DBLCLK: {
        // A double-click below the last row gives -1 and is ignored.
        const int item = reinterpret_cast<NMITEMACTIVATE*>(nm)->iItem;
        if (item < 0) return 0;
        // The row becomes current before OnDblClick runs, so the handler can read CurrentRow.
        nRecNo(item + 1);
        if (OnDblClick) OnDblClick(*this);
        return 0;
      }
      case NM_CUSTOMDRAW: {
        auto* draw = reinterpret_cast<NMLVCUSTOMDRAW*>(nm);
        // Asking for item notifications is what lets the background be set row by row below.
        if (draw->nmcd.dwDrawStage == CDDS_PREPAINT) return CDRF_NOTIFYITEMDRAW;
        // dwItemSpec is the view position, so the stripes follow the order shown, not the model's
        // order.
        if (draw->nmcd.dwDrawStage == CDDS_ITEMPREPAINT && w_->altRow != CLR_NONE && (draw->nmcd.dwItemSpec % 2) == 1)
          draw->clrTextBk = toColorref(w_->altRow);
        return CDRF_DODEFAULT;
      }
      default: return 0;
    }
  };
  // Puts the height-setting image list in place and lays out the pane for the first time.
  applyRowHeight();
}

// The subclass and the property are taken off first, so messages sent while the windows are
// destroyed later never reach the deleted BrowseWidget.
ArrayBrowse::~ArrayBrowse() {
  // The windows go with the control after this: they no longer call in.
  for (HWND h : {w_->pane, w_->list}) {
    RemoveWindowSubclass(h, browseProc, kBrowseSubclass);
    RemovePropW(h, kBrowseProp);
  }
  // These callbacks capture this, so they are cleared before it goes away.
  if (detail::WindowData* d = detail::dataOf(w_->list)) d->onNotify = nullptr;
  for (HWND e : w_->filterEdits)
    if (detail::WindowData* d = detail::dataOf(e)) d->onCommand = nullptr;
  if (w_->rowHeightImages) {
    // Detached first, because a list view made without LVS_SHAREIMAGELISTS destroys its image list
    // along with itself.
    ListView_SetImageList(w_->list, nullptr, LVSIL_SMALL);
    ImageList_Destroy(w_->rowHeightImages);
  }
  delete proxy_;
  delete model_;
  delete w_;
}

void ArrayBrowse::SetArray(std::vector<Row> rows) {
  const int columnsBefore = model_->columns;
  model_->rows = std::move(rows);
  model_->columns = 0;
  // Rows of 2 and 4 values give 4 columns, and the short row's last two cells read as empty.
  for (const auto& r : model_->rows) model_->columns = std::max(model_->columns, static_cast<int>(r.size()));
  HWND list = w_->list;
  // The view's columns: one per value; numbers to the right.
  HWND header = ListView_GetHeader(list);
  // Columns are only added or removed at the end, so the existing columns keep their widths.
  int have = header ? Header_GetItemCount(header) : 0;
  for (; have < model_->columns; ++have) {
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT | LVCF_SUBITEM;
    col.cx = kDefaultColumnWidth;
    col.pszText = const_cast<wchar_t*>(L"");
    col.iSubItem = have;
    ListView_InsertColumn(list, have, &col);
  }
  for (; have > model_->columns; --have) ListView_DeleteColumn(list, have - 1);
  // Resizing keeps the flags and widths of the columns that remain; new columns start visible at
  // the default width.
  w_->hidden.resize(static_cast<std::size_t>(model_->columns), false);
  w_->widths.resize(static_cast<std::size_t>(model_->columns), kDefaultColumnWidth);
  // Alignment follows the first row alone: a number there aligns the column right. A missing cell
  // or any other value aligns it left.
  for (int c = 0; c < model_->columns; ++c) {
    const Value* first = model_->rows.empty() ? nullptr : cellOf(model_->rows.front(), static_cast<std::size_t>(c));
    LVCOLUMNW col{};
    col.mask = LVCF_FMT;
    col.fmt = first && first->isNumber() ? LVCFMT_RIGHT : LVCFMT_LEFT;
    ListView_SetColumn(list, c, &col);
  }
  // With an unchanged column count, the old filters still apply to the new rows.
  if (model_->columns != columnsBefore) proxy_->filters.clear();
  // Puts the stored headings on any new columns and sets the heading's style again.
  SetHeadings(model_->headings);
  reorder(*model_, *proxy_, *w_);
  // Whenever there are rows, the first row shown becomes current, whatever reorder kept selected.
  if (nRowCount() > 0) nRecNo(1);
  // Makes an edit for each new column and places the whole bar.
  rebuildFilterBar();
}

const std::vector<ArrayBrowse::Row>& ArrayBrowse::aArray() const { return model_->rows; }

// Headings beyond the column count are ignored; columns without one get a blank heading.
void ArrayBrowse::SetHeadings(std::vector<std::string> headings) {
  model_->headings = std::move(headings);
  HWND list = w_->list;
  for (int c = 0; c < model_->columns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    std::wstring text = i < model_->headings.size() ? toWide(model_->headings[i]) : std::wstring();
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT;
    col.pszText = text.data();
    ListView_SetColumn(list, c, &col);
  }
  const LONG_PTR style = GetWindowLongPtrW(list, GWL_STYLE);
  // An empty list hides the heading, and any heading shows it. SWP_FRAMECHANGED makes the view
  // take up the changed style.
  const LONG_PTR wanted = model_->headings.empty() ? (style | LVS_NOCOLUMNHEADER) : (style & ~LONG_PTR{LVS_NOCOLUMNHEADER});
  if (wanted != style) {
    SetWindowLongPtrW(list, GWL_STYLE, wanted);
    SetWindowPos(list, nullptr, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
  }
  // The heading's height may have changed, so the view is sized again.
  applyVisibleLines();
}

int ArrayBrowse::nColumns() const { return model_->columns; }

// Columns out of range read as visible.
bool ArrayBrowse::lColumnVisible(int column) const {
  const auto c = static_cast<std::size_t>(column - 1);
  return !(column >= 1 && c < w_->hidden.size() && w_->hidden[c]);
}

void ArrayBrowse::lColumnVisible(int column, bool visible) {
  const auto c = static_cast<std::size_t>(column - 1);
  // An out-of-range column, or a call that changes nothing, returns early. A second hide therefore
  // never overwrites the saved width with 0.
  if (column < 1 || c >= w_->hidden.size() || w_->hidden[c] == !visible) return;
  if (!visible) w_->widths[c] = ListView_GetColumnWidth(w_->list, column - 1);
  w_->hidden[c] = !visible;
  // A restored column is at least 20 pixels wide, so a column saved at 0 comes back at 20.
  ListView_SetColumnWidth(w_->list, column - 1, visible ? std::max(20, w_->widths[c]) : 0);
  // The column's filter edit is hidden or shown along with it.
  rebuildFilterBar();
}

void ArrayBrowse::nRowHeight(int pixels) {
  rowHeight_ = pixels;
  applyRowHeight();
}

// A list view's lines are as high as its small images: an empty image list
// of the line's height sets it.
void ArrayBrowse::applyRowHeight() {
  // The stored height is scaled, and at least 1 pixel is kept.
  const int h = std::max(1, scaled(rowHeight_));
  // One pixel wide, h high, and holding no images: only its height matters to the view.
  HIMAGELIST images = ImageList_Create(1, h, ILC_COLOR, 0, 1);
  // The new list goes in before the old one is destroyed, so the view never holds a destroyed
  // list.
  ListView_SetImageList(w_->list, images, LVSIL_SMALL);
  if (w_->rowHeightImages) ImageList_Destroy(w_->rowHeightImages);
  w_->rowHeightImages = images;
  applyVisibleLines();
}

void ArrayBrowse::nVisibleLines(int lines) {
  visibleLines_ = lines;
  applyVisibleLines();
}

// The filter bar on top when it is on, the view under it; with a number of
// visible lines the view keeps to their height.
void ArrayBrowse::applyVisibleLines() {
  // Returns early when the windows are not there yet.
  if (!w_ || !w_->list) return;
  RECT r;
  GetClientRect(w_->pane, &r);
  const int barHeight = filterBar_ ? filterBarHeight(w_->pane) : 0;
  int x = 0;
  // Edits are laid left to right at the widths of the visible columns.
  for (std::size_t c = 0; c < w_->filterEdits.size(); ++c) {
    HWND e = w_->filterEdits[c];
    // Edits for hidden columns, and edits beyond the column count, are hidden and take no room.
    const bool shown = filterBar_ && static_cast<int>(c) < model_->columns && !w_->hidden[c];
    if (shown) {
      const int width = std::max(20, ListView_GetColumnWidth(w_->list, static_cast<int>(c)));
      SetWindowPos(e, nullptr, x, 0, width, barHeight, SWP_NOZORDER | SWP_NOACTIVATE);
      x += width;
    }
    ShowWindow(e, shown ? SW_SHOWNA : SW_HIDE);
  }
  // The view gets the rest of the pane below the bar.
  int height = std::max(0, static_cast<int>(r.bottom) - barHeight);
  if (visibleLines_ > 0) {
    RECT item{};
    int line = scaled(rowHeight_);
    // The first row's real height is used when there is a row; otherwise the scaled setting is.
    if (ListView_GetItemCount(w_->list) > 0 && ListView_GetItemRect(w_->list, 0, &item, LVIR_BOUNDS))
      line = item.bottom - item.top;
    const int frame = 2 * GetSystemMetrics(SM_CYEDGE);
    // A 24-pixel heading, 10 lines of 20 pixels and an SM_CYEDGE of 2 give 24 + 200 + 4 = 228
    // pixels, capped at the room in the pane.
    height = std::min(height, headerHeight(w_->list) + visibleLines_ * line + frame);
  }
  // The view is never taller than the room left; any space under a shorter view stays empty.
  SetWindowPos(w_->list, nullptr, 0, barHeight, r.right, height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void ArrayBrowse::nClrAltRow(Color color) {
  w_->altRow = color;
  // Repaints so the striping changes at once.
  InvalidateRect(w_->list, nullptr, FALSE);
}

// Off, a click on a heading no longer sorts; the order shown stays.
void ArrayBrowse::lAllowSort(bool on) { allowSort_ = on; }

// Columns count from 1. With no columns, every call is ignored.
void ArrayBrowse::SortBy(int column, bool ascending) {
  if (column < 1 || column > model_->columns) return;
  proxy_->sortColumn = column - 1;
  proxy_->ascending = ascending;
  // The current row stays current: the place follows the row.
  reorder(*model_, *proxy_, *w_);
  HWND header = ListView_GetHeader(w_->list);
  for (int c = 0; header && c < model_->columns; ++c) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    Header_GetItem(header, c, &item);
    // Clears the arrow from every heading, then sets it on the sorted one only.
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (c == column - 1) item.fmt |= ascending ? HDF_SORTUP : HDF_SORTDOWN;
    Header_SetItem(header, c, &item);
  }
}

void ArrayBrowse::lFilterBar(bool on) {
  filterBar_ = on;
  // While the edits are blanked they are marked quiet, so their EN_CHANGE does not filter again
  // edit by edit; a single reorder follows.
  if (!on) {
    proxy_->filters.clear();
    for (HWND e : w_->filterEdits) {
      detail::WindowData* d = detail::dataOf(e);
      const bool was = d->quiet;
      d->quiet = true;
      SetWindowTextW(e, L"");
      d->quiet = was;
    }
    reorder(*model_, *proxy_, *w_);
  }
  applyVisibleLines();
  // After the filters are dropped, the first row becomes current if none is.
  if (!on && nRecNo() == 0 && nRowCount() > 0) nRecNo(1);
}

void ArrayBrowse::SetFilter(int column, const std::string& text) {
  const auto c = static_cast<std::size_t>(column - 1);
  if (column >= 1 && c < w_->filterEdits.size()) {
    // Going through the edit keeps its text and the filter the same; the edit's EN_CHANGE handler
    // does the filtering.
    SetWindowTextW(w_->filterEdits[c], toWide(text).c_str());  // EN_CHANGE filters
  } else if (column >= 1) {
    setFilter(*proxy_, column - 1, toWide(text));
    reorder(*model_, *proxy_, *w_);
  }
}

void ArrayBrowse::rebuildFilterBar() {
  // Edits are only ever added here, one per missing column.
  while (w_->filterEdits.size() < static_cast<std::size_t>(model_->columns)) {
    HWND e = detail::makeSystemWindow(L"EDIT", WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE);
    SetParent(e, w_->pane);
    const int column = static_cast<int>(w_->filterEdits.size());
    detail::dataOf(e)->reportsClicks = false;
    // The column is captured 0-based, matching BrowseProxy::filters.
    detail::dataOf(e)->onCommand = [this, e, column](int code) {
      // Changes made while quiet is set, as in lFilterBar, are ignored.
      if (code != EN_CHANGE || detail::dataOf(e)->quiet) return;
      setFilter(*proxy_, column, detail::wideText(e));
      reorder(*model_, *proxy_, *w_);
      // If the current row was filtered out, the first row shown becomes current.
      if (nRecNo() == 0 && nRowCount() > 0) nRecNo(1);
    };
    SendMessageW(e, WM_SETFONT, reinterpret_cast<WPARAM>(detail::makeFont(oFont(), FontScaleFactor())), FALSE);
    w_->filterEdits.push_back(e);
  }
  applyVisibleLines();
}

int ArrayBrowse::nRowCount() const { return static_cast<int>(proxy_->shown.size()); }

// 0 when nothing is selected.
int ArrayBrowse::nRecNo() const {
  const int i = ListView_GetNextItem(w_->list, -1, LVNI_SELECTED);
  return i >= 0 && i < nRowCount() ? i + 1 : 0;
}

void ArrayBrowse::nRecNo(int position) {
  // An out-of-range position, 0 included, changes nothing, so the selection cannot be cleared this
  // way.
  if (position < 1 || position > nRowCount()) return;
  const int i = position - 1;
  ListView_SetItemState(w_->list, i, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
  ListView_SetSelectionMark(w_->list, i);
  ListView_EnsureVisible(w_->list, i, FALSE);
}

ArrayBrowse::Row ArrayBrowse::RowAt(int position) const {
  // The position counts from 1 in the order shown. Out of range gives an empty row.
  if (position < 1 || position > nRowCount()) return {};
  return model_->rows[proxy_->shown[static_cast<std::size_t>(position - 1)]];
}

ArrayBrowse::Row ArrayBrowse::CurrentRow() const { return RowAt(nRecNo()); }

int ArrayBrowse::nVisibleRows() const { return ListView_GetCountPerPage(w_->list); }

// The view's top index counts from 0, so 1 is added; with no rows the result is 0.
int ArrayBrowse::nFirstVisible() const { return nRowCount() > 0 ? ListView_GetTopIndex(w_->list) + 1 : 0; }

// As wide as the widest text of the column, its heading's included.
void ArrayBrowse::AutoSizeColumns() {
  HWND list = w_->list;
  HDC dc = GetDC(list);
  HGDIOBJ old = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(list, WM_GETFONT, 0, 0)));
  const auto extent = [dc](const std::wstring& text) {
    SIZE s{0, 0};
    if (!text.empty()) GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &s);
    return static_cast<int>(s.cx);
  };
  for (int c = 0; c < model_->columns; ++c) {
    const auto i = static_cast<std::size_t>(c);
    // A heading gets 12 pixels here and 12 more below: a heading 50 pixels wide gives 74. A widest
    // cell of 80 gives 92.
    int widest = i < model_->headings.size() ? extent(toWide(model_->headings[i])) + 12 : 0;
    // Only the rows shown count.
    for (std::size_t r : proxy_->shown) widest = std::max(widest, extent(cellText(model_->rows[r], i)));
    const int width = widest + 12;
    // A hidden column keeps width 0; its new width is saved for when it is shown.
    if (w_->hidden[i])
      w_->widths[i] = width;
    else
      ListView_SetColumnWidth(list, c, width);
  }
  // The view's DC gets back its old font before it is released.
  SelectObject(dc, old);
  ReleaseDC(list, dc);
  // Places the filter edits over the new widths.
  rebuildFilterBar();
}

int ArrayBrowse::nColumnsWidth() const {
  int sum = 0;
  for (int c = 0; c < model_->columns; ++c)
    if (!w_->hidden[static_cast<std::size_t>(c)]) sum += ListView_GetColumnWidth(w_->list, c);
  // The sum is returned in unscaled units: 300 pixels at scale 1.5 gives 200.
  return static_cast<int>(std::lround(sum / ScaleFactor()));
}

WindowHandle ArrayBrowse::View() const { return toHandle(w_->list); }

WindowHandle ArrayBrowse::FilterEdit(int column) const {
  const auto c = static_cast<std::size_t>(column - 1);
  // Null for a column that has no edit.
  return column >= 1 && c < w_->filterEdits.size() ? toHandle(w_->filterEdits[c]) : nullptr;
}

void ArrayBrowse::created() {
  fontApplied();
  // Once created, the first row becomes current if there are rows and none is current.
  if (nRowCount() > 0 && nRecNo() == 0) nRecNo(1);
}

void ArrayBrowse::fontApplied() {
  // The view and the filter edits take the control's font; the lines'
  // height and the heading's follow it.
  const auto font = reinterpret_cast<WPARAM>(detail::makeFont(oFont(), FontScaleFactor()));
  SendMessageW(w_->list, WM_SETFONT, font, TRUE);
  for (HWND e : w_->filterEdits) SendMessageW(e, WM_SETFONT, font, TRUE);
  // Line and heading heights follow the font, so the row height is applied and the layout done
  // again.
  applyRowHeight();
}

}  // namespace kit
