// The suite's grid control over QTableWidget (see flex_grid.h).
#include "platform/flex_grid.h"

#include "platform/latin1.h"
#include "platform/twips.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStyleOptionHeader>
#include <QStylePainter>

#include <algorithm>
#include <charconv>

namespace platform {

namespace {

using platform::shown;

constexpr int kDefaultColWidthTwips = 960;

int toPixels(int twips) { return twipsToPixels(twips); }

bool looksNumeric(const std::string& t)
{
    size_t b = t.find_first_not_of(' ');
    if (b == std::string::npos) return false;
    size_t e = t.find_last_not_of(' ');
    const char* first = t.data() + b;
    const char* last = t.data() + e + 1;
    if (*first == '+') ++first;
    double v = 0;
    auto [p, ec] = std::from_chars(first, last, v);
    return ec == std::errc() && p == last;
}

Qt::Alignment qtAlignment(int a)
{
    Qt::Alignment h = Qt::AlignLeft, v = Qt::AlignVCenter;
    switch (a / 3) {
    case 1: h = Qt::AlignHCenter; break;
    case 2: h = Qt::AlignRight; break;
    default: break;
    }
    switch (a % 3) {
    case 0: v = Qt::AlignTop; break;
    case 2: v = Qt::AlignBottom; break;
    default: break;
    }
    return h | v;
}

}  // namespace

int vbKeyCode(int k)
{
    if ((k >= Qt::Key_A && k <= Qt::Key_Z) || (k >= Qt::Key_0 && k <= Qt::Key_9)) return k;
    if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vbkey::F1 + (k - Qt::Key_F1);
    switch (k) {
    case Qt::Key_Backspace: return vbkey::Back;
    case Qt::Key_Tab: return vbkey::Tab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbkey::Return;
    case Qt::Key_Shift: return vbkey::Shift;
    case Qt::Key_Control: return vbkey::Control;
    case Qt::Key_Alt: return vbkey::Menu;
    case Qt::Key_Escape: return vbkey::Escape;
    case Qt::Key_Space: return vbkey::Space;
    case Qt::Key_PageUp: return vbkey::PageUp;
    case Qt::Key_PageDown: return vbkey::PageDown;
    case Qt::Key_End: return vbkey::End;
    case Qt::Key_Home: return vbkey::Home;
    case Qt::Key_Left: return vbkey::Left;
    case Qt::Key_Up: return vbkey::Up;
    case Qt::Key_Right: return vbkey::Right;
    case Qt::Key_Down: return vbkey::Down;
    case Qt::Key_Insert: return vbkey::Insert;
    case Qt::Key_Delete: return vbkey::Delete;
    case Qt::Key_Semicolon: return 186;
    case Qt::Key_Equal:
    case Qt::Key_Plus: return 187;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Period: return 190;
    case Qt::Key_Slash: return 191;
    default: return 0;
    }
}

int vbShiftState(Qt::KeyboardModifiers m)
{
    int s = 0;
    if (m & Qt::ShiftModifier) s |= vbkey::ShiftMask;
    if (m & Qt::ControlModifier) s |= vbkey::CtrlMask;
    if (m & Qt::AltModifier) s |= vbkey::AltMask;
    return s;
}

FlexGrid::FlexGrid(QWidget* parent) : QTableWidget(parent)
{
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setSelectionMode(QAbstractItemView::NoSelection);
    setTabKeyNavigation(false);
    setWordWrap(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setHighlightSections(false);
    verticalHeader()->setHighlightSections(false);
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->viewport()->installEventFilter(this);
    verticalHeader()->viewport()->installEventFilter(this);
    if (auto* corner = findChild<QAbstractButton*>()) corner->installEventFilter(this);
    cells_.assign(2, std::vector<std::string>(cols_));
    rebuildView();
}

// ---- counts ----

void FlexGrid::setRows(int n)
{
    n = std::max(n, 0);
    cells_.resize(n, std::vector<std::string>(cols_));
    rowHeights_.resize(std::min<size_t>(rowHeights_.size(), n));
    fixedRows_ = std::min(fixedRows_, n);
    rebuildView();
}

void FlexGrid::setCols(int n)
{
    n = std::max(n, 0);
    cols_ = n;
    for (auto& r : cells_) r.resize(n);
    colWidths_.resize(std::min<size_t>(colWidths_.size(), n));
    colAlign_.resize(std::min<size_t>(colAlign_.size(), n));
    fixedCols_ = std::min(fixedCols_, n);
    rebuildView();
}

void FlexGrid::setFixedRows(int n)
{
    fixedRows_ = std::clamp(n, 0, rows());
    rebuildView();
}

void FlexGrid::setFixedCols(int n)
{
    fixedCols_ = std::clamp(n, 0, cols_);
    rebuildView();
}

// ---- current cell and selection ----

void FlexGrid::setRow(int r)
{
    r = std::clamp(r, 0, std::max(rows() - 1, 0));
    setSelection(r, col_, r, col_);
}

void FlexGrid::setCol(int c)
{
    c = std::clamp(c, 0, std::max(cols_ - 1, 0));
    setSelection(row_, c, row_, c);
}

void FlexGrid::setRowSel(int r)
{
    r = std::clamp(r, 0, std::max(rows() - 1, 0));
    setSelection(row_, col_, r, colSel_);
}

void FlexGrid::setColSel(int c)
{
    c = std::clamp(c, 0, std::max(cols_ - 1, 0));
    setSelection(row_, col_, rowSel_, c);
}

void FlexGrid::setSelection(int r, int c, int rs, int cs, bool notify)
{
    bool changed = r != row_ || c != col_ || rs != rowSel_ || cs != colSel_;
    row_ = r;
    col_ = c;
    rowSel_ = rs;
    colSel_ = cs;
    showSelection();
    if (changed && notify) emit SelChange();
}

void FlexGrid::showSelection()
{
    if (updating_) return;
    QItemSelection sel;
    int r0 = std::max(std::min(row_, rowSel_), fixedRows_), r1 = std::max(row_, rowSel_);
    int c0 = std::max(std::min(col_, colSel_), fixedCols_), c1 = std::max(col_, colSel_);
    r1 = std::min(r1, rows() - 1);
    c1 = std::min(c1, cols_ - 1);
    // A block of more than one cell is highlighted; a single current cell is only framed.
    const bool block = row_ != rowSel_ || col_ != colSel_;
    if (block && r0 <= r1 && c0 <= c1 && viewRow(r0) >= 0 && viewCol(c0) >= 0)
        sel.select(model()->index(viewRow(r0), viewCol(c0)), model()->index(viewRow(r1), viewCol(c1)));
    selectionModel()->select(sel, QItemSelectionModel::ClearAndSelect);
    if (row_ < rows() && col_ < cols_ && viewRow(row_) >= 0 && viewCol(col_) >= 0)
        selectionModel()->setCurrentIndex(model()->index(viewRow(row_), viewCol(col_)),
                                          QItemSelectionModel::NoUpdate);
    viewport()->update();
}

// ---- cell texts ----

std::string FlexGrid::text() const { return textMatrix(row_, col_); }

void FlexGrid::setText(const std::string& t) { setTextMatrix(row_, col_, t); }

std::string FlexGrid::textMatrix(int r, int c) const
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols_) return {};
    return cells_[r][c];
}

void FlexGrid::setTextMatrix(int r, int c, const std::string& t)
{
    if (r < 0 || r >= rows() || c < 0 || c >= cols_) return;
    cells_[r][c] = t;
    showCell(r, c);
}

std::string FlexGrid::clip() const
{
    std::string out;
    int r0 = std::min(row_, rowSel_), r1 = std::max(row_, rowSel_);
    int c0 = std::min(col_, colSel_), c1 = std::max(col_, colSel_);
    for (int r = r0; r <= r1; ++r) {
        if (r > r0) out += '\r';
        for (int c = c0; c <= c1; ++c) {
            if (c > c0) out += '\t';
            out += textMatrix(r, c);
        }
    }
    return out;
}

void FlexGrid::setClip(const std::string& t)
{
    int r0 = std::min(row_, rowSel_), r1 = std::max(row_, rowSel_);
    int c0 = std::min(col_, colSel_), c1 = std::max(col_, colSel_);
    size_t pos = 0;
    for (int r = r0; r <= r1 && pos <= t.size(); ++r) {
        size_t lineEnd = t.find('\r', pos);
        if (lineEnd == std::string::npos) lineEnd = t.size();
        size_t cellPos = pos;
        for (int c = c0; c <= c1 && cellPos <= lineEnd; ++c) {
            size_t cellEnd = t.find('\t', cellPos);
            if (cellEnd == std::string::npos || cellEnd > lineEnd) cellEnd = lineEnd;
            setTextMatrix(r, c, t.substr(cellPos, cellEnd - cellPos));
            cellPos = cellEnd + 1;
        }
        pos = lineEnd + 1;
    }
}

// ---- sizes and alignment ----

int FlexGrid::colWidth(int c) const
{
    if (c < 0 || c >= cols_) return 0;
    if (c < static_cast<int>(colWidths_.size()) && colWidths_[c] >= 0) return colWidths_[c];
    return kDefaultColWidthTwips;
}

void FlexGrid::setColWidth(int c, int twips)
{
    if (c < 0 || c >= cols_) return;
    if (static_cast<int>(colWidths_.size()) <= c) colWidths_.resize(c + 1, -1);
    colWidths_[c] = twips;
    applyWidths();
}

int FlexGrid::rowHeight(int r) const
{
    if (r < 0 || r >= rows()) return 0;
    if (r < static_cast<int>(rowHeights_.size()) && rowHeights_[r] >= 0) return rowHeights_[r];
    return std::max(16, QFontMetrics(font()).height() + 3) * kTwipsPerPixel;
}

void FlexGrid::setRowHeight(int r, int twips)
{
    if (r < 0 || r >= rows()) return;
    if (static_cast<int>(rowHeights_.size()) <= r) rowHeights_.resize(r + 1, -1);
    rowHeights_[r] = twips;
    applyWidths();
}

int FlexGrid::colAlignment(int c) const
{
    if (c >= 0 && c < static_cast<int>(colAlign_.size())) return colAlign_[c];
    return flexAlignGeneral;
}

void FlexGrid::setColAlignment(int c, int a)
{
    if (c < 0 || c >= cols_) return;
    if (static_cast<int>(colAlign_.size()) <= c) colAlign_.resize(c + 1, flexAlignGeneral);
    colAlign_[c] = std::clamp(a, 0, 9);
    for (int r = 0; r < rows(); ++r) showCell(r, c);
}

Qt::Alignment FlexGrid::alignmentOf(int r, int c) const
{
    int a = colAlignment(c);
    if (a == flexAlignGeneral)
        return (looksNumeric(cells_[r][c]) ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    return qtAlignment(a);
}

void FlexGrid::applyWidths()
{
    for (int c = headerCols(); c < cols_; ++c) setColumnWidth(viewCol(c), toPixels(colWidth(c)));
    for (int r = headerRows(); r < rows(); ++r) QTableView::setRowHeight(viewRow(r), toPixels(rowHeight(r)));
    if (headerCols() && cols_ > 0) verticalHeader()->setFixedWidth(toPixels(colWidth(0)));
    if (headerRows() && rows() > 0) horizontalHeader()->setFixedHeight(toPixels(rowHeight(0)));
}

int FlexGrid::topRow() const
{
    int v = rowAt(0);
    return v < 0 ? fixedRows_ : v + headerRows();
}

void FlexGrid::setTopRow(int r)
{
    int v = viewRow(std::clamp(r, 0, std::max(rows() - 1, 0)));
    if (v >= 0 && v < rowCount()) scrollTo(model()->index(v, 0), QAbstractItemView::PositionAtTop);
}

// ---- rows ----

void FlexGrid::addItem(const std::string& item, int index)
{
    if (index < 0 || index > rows()) index = rows();
    std::vector<std::string> cells(cols_);
    size_t pos = 0;
    for (int c = 0; c < cols_ && pos <= item.size(); ++c) {
        size_t end = item.find('\t', pos);
        if (end == std::string::npos) end = item.size();
        cells[c] = item.substr(pos, end - pos);
        pos = end + 1;
    }
    cells_.insert(cells_.begin() + index, std::move(cells));
    if (index < static_cast<int>(rowHeights_.size())) rowHeights_.insert(rowHeights_.begin() + index, -1);
    int v = viewRow(index);
    if (v < 0) {
        rebuildView();
        return;
    }
    updating_ = true;
    insertRow(v);
    for (int c = 0; c < cols_; ++c) showCell(index, c);
    QTableView::setRowHeight(v, toPixels(rowHeight(index)));
    updating_ = false;
    showSelection();
}

bool FlexGrid::removeItem(int index)
{
    if (index < fixedRows_ || index >= rows()) return false;
    cells_.erase(cells_.begin() + index);
    if (index < static_cast<int>(rowHeights_.size())) rowHeights_.erase(rowHeights_.begin() + index);
    int v = viewRow(index);
    if (v >= 0) removeRow(v);
    int last = std::max(rows() - 1, 0);
    int r = std::min(row_, last), rs = std::min(rowSel_, last);
    if (r != row_ || rs != rowSel_) setSelection(r, col_, rs, colSel_);
    else showSelection();
    return true;
}

void FlexGrid::clear()
{
    for (auto& r : cells_)
        for (auto& c : r) c.clear();
    rebuildView();
}

// ---- view ----

void FlexGrid::rebuildView()
{
    updating_ = true;
    setRowCount(std::max(rows() - headerRows(), 0));
    setColumnCount(std::max(cols_ - headerCols(), 0));
    horizontalHeader()->setVisible(headerRows() > 0);
    verticalHeader()->setVisible(headerCols() > 0);
    for (int r = 0; r < rows(); ++r)
        for (int c = 0; c < cols_; ++c) showCell(r, c);
    applyWidths();
    updating_ = false;
    row_ = std::min(row_, std::max(rows() - 1, 0));
    rowSel_ = std::min(rowSel_, std::max(rows() - 1, 0));
    col_ = std::min(col_, std::max(cols_ - 1, 0));
    colSel_ = std::min(colSel_, std::max(cols_ - 1, 0));
    showSelection();
}

void FlexGrid::showCell(int r, int c)
{
    int vr = viewRow(r), vc = viewCol(c);
    if (vr < 0 && vc < 0) {  // the corner: painted by the event filter
        if (auto* corner = findChild<QAbstractButton*>()) corner->update();
        return;
    }
    const QString t = shown(cells_[r][c]);
    const Qt::Alignment align = alignmentOf(r, c);
    if (vr < 0 || vc < 0) {
        QTableWidgetItem* h = vr < 0 ? horizontalHeaderItem(vc) : verticalHeaderItem(vr);
        if (!h) {
            h = new QTableWidgetItem;
            if (vr < 0) setHorizontalHeaderItem(vc, h);
            else setVerticalHeaderItem(vr, h);
        }
        h->setText(t);
        h->setTextAlignment(align);
        return;
    }
    QTableWidgetItem* it = item(vr, vc);
    if (!it) {
        it = new QTableWidgetItem;
        it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        setItem(vr, vc, it);
    }
    it->setText(t);
    it->setTextAlignment(align);
    if (r < fixedRows_ || c < fixedCols_) it->setBackground(palette().button());
    else it->setData(Qt::BackgroundRole, QVariant());
}

// ---- mouse ----

void FlexGrid::pressAt(int r, int c, bool extend)
{
    const int lastRow = rows() - 1, lastCol = cols_ - 1;
    bool anyRow = lastRow >= fixedRows_, anyCol = lastCol >= fixedCols_;
    if (r < fixedRows_ && c < fixedCols_) {
        dragging_ = 0;
        if (anyRow && anyCol) setSelection(fixedRows_, fixedCols_, lastRow, lastCol);
    } else if (r < fixedRows_) {
        dragging_ = 2;
        if (!anyRow) return;
        if (extend) setSelection(fixedRows_, col_, lastRow, c);
        else setSelection(fixedRows_, c, lastRow, c);
    } else if (c < fixedCols_) {
        dragging_ = 3;
        if (!anyCol) return;
        if (extend) setSelection(row_, fixedCols_, r, lastCol);
        else setSelection(r, fixedCols_, r, lastCol);
    } else {
        dragging_ = 1;
        if (extend) setSelection(row_, col_, r, c);
        else setSelection(r, c, r, c);
    }
}

void FlexGrid::dragTo(int r, int c)
{
    r = std::clamp(r, fixedRows_, std::max(rows() - 1, fixedRows_));
    c = std::clamp(c, fixedCols_, std::max(cols_ - 1, fixedCols_));
    if (r >= rows() || c >= cols_) return;
    switch (dragging_) {
    case 1: setSelection(row_, col_, r, c); break;
    case 2: setSelection(row_, col_, rowSel_, c); break;
    case 3: setSelection(row_, col_, r, colSel_); break;
    default: break;
    }
}

void FlexGrid::mousePressEvent(QMouseEvent* e)
{
    setFocus(Qt::MouseFocusReason);
    QModelIndex idx = indexAt(e->position().toPoint());
    if (!idx.isValid()) {
        dragging_ = -1;  // a press outside the cells still ends in a Click
        return;
    }
    pressAt(idx.row() + headerRows(), idx.column() + headerCols(),
            e->modifiers() & Qt::ShiftModifier);
}

void FlexGrid::mouseMoveEvent(QMouseEvent* e)
{
    if (dragging_ <= 0 || !(e->buttons() & Qt::LeftButton)) return;
    QPoint p = e->position().toPoint();
    int vr = rowAt(std::clamp(p.y(), 0, viewport()->height() - 1));
    int vc = columnAt(std::clamp(p.x(), 0, viewport()->width() - 1));
    if (vr < 0) vr = p.y() < 0 ? 0 : rowCount() - 1;
    if (vc < 0) vc = p.x() < 0 ? 0 : columnCount() - 1;
    dragTo(vr + headerRows(), vc + headerCols());
    QModelIndex idx = model()->index(std::max(vr, 0), std::max(vc, 0));
    if (idx.isValid()) scrollTo(idx);
}

void FlexGrid::mouseReleaseEvent(QMouseEvent*)
{
    bool pressed = dragging_ != -2;
    dragging_ = -2;
    if (pressed) emit Click();
}

void FlexGrid::mouseDoubleClickEvent(QMouseEvent*)
{
    // The second press of a double click selects nothing more and its release is no Click.
    dragging_ = -2;
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* e)
{
    const bool horizontal = watched == horizontalHeader()->viewport();
    const bool vertical = watched == verticalHeader()->viewport();
    const bool corner = !horizontal && !vertical && qobject_cast<QAbstractButton*>(watched);
    if (!horizontal && !vertical && !corner) return QTableWidget::eventFilter(watched, e);
    switch (e->type()) {
    case QEvent::Paint: {
        if (!corner) return QTableWidget::eventFilter(watched, e);
        // The corner button as the table draws it, with the text of the cell (0, 0).
        auto* button = static_cast<QAbstractButton*>(watched);
        QStyleOptionHeader opt;
        opt.initFrom(button);
        QStyle::State state = QStyle::State_None;
        if (button->isEnabled()) state |= QStyle::State_Enabled;
        if (button->isActiveWindow()) state |= QStyle::State_Active;
        if (button->isDown()) state |= QStyle::State_Sunken;
        opt.state = state;
        opt.rect = button->rect();
        opt.position = QStyleOptionHeader::OnlyOneSection;
        if (headerRows() && headerCols() && rows() > 0 && cols_ > 0) {
            opt.text = shown(cells_[0][0]);
            opt.textAlignment = alignmentOf(0, 0);
        }
        QStylePainter painter(button);
        painter.drawControl(QStyle::CE_Header, opt);
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* me = static_cast<QMouseEvent*>(e);
        setFocus(Qt::MouseFocusReason);
        bool extend = me->modifiers() & Qt::ShiftModifier;
        if (corner) {
            pressAt(0, 0, false);
        } else if (horizontal) {
            int vc = horizontalHeader()->logicalIndexAt(me->position().toPoint());
            if (vc >= 0) pressAt(0, vc + headerCols(), extend);
            else dragging_ = -1;
        } else {
            int vr = verticalHeader()->logicalIndexAt(me->position().toPoint());
            if (vr >= 0) pressAt(vr + headerRows(), 0, extend);
            else dragging_ = -1;
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        if (dragging_ > 0 && (me->buttons() & Qt::LeftButton) && !corner) {
            if (horizontal) {
                int vc = horizontalHeader()->logicalIndexAt(me->position().toPoint());
                if (vc >= 0) dragTo(rowSel_, vc + headerCols());
            } else {
                int vr = verticalHeader()->logicalIndexAt(me->position().toPoint());
                if (vr >= 0) dragTo(vr + headerRows(), colSel_);
            }
        }
        return !corner;
    }
    case QEvent::MouseButtonRelease:
        mouseReleaseEvent(static_cast<QMouseEvent*>(e));
        return true;
    case QEvent::MouseButtonDblClick:
        dragging_ = -2;
        return true;
    default:
        return QTableWidget::eventFilter(watched, e);
    }
}

// ---- keys ----

void FlexGrid::navigate(int key, bool extend)
{
    int lastRow = rows() - 1, lastCol = cols_ - 1;
    if (lastRow < fixedRows_ || lastCol < fixedCols_) return;
    int r = extend ? rowSel_ : row_, c = extend ? colSel_ : col_;
    int page = std::max(1, viewport()->height() / std::max(1, toPixels(rowHeight(lastRow))) - 1);
    switch (key) {
    case Qt::Key_Left: --c; break;
    case Qt::Key_Right: ++c; break;
    case Qt::Key_Up: --r; break;
    case Qt::Key_Down: ++r; break;
    case Qt::Key_Home: c = fixedCols_; break;
    case Qt::Key_End: c = lastCol; break;
    case Qt::Key_PageUp: r -= page; break;
    case Qt::Key_PageDown: r += page; break;
    default: return;
    }
    r = std::clamp(r, fixedRows_, lastRow);
    c = std::clamp(c, fixedCols_, lastCol);
    if (extend) setSelection(row_, col_, r, c);
    else setSelection(r, c, r, c);
    if (viewRow(r) >= 0 && viewCol(c) >= 0) scrollTo(model()->index(viewRow(r), viewCol(c)));
}

void FlexGrid::keyPressEvent(QKeyEvent* e)
{
    const int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (int code = vbKeyCode(key)) {
        // A modifier key's own press counts in its shift state, as the window system reports it.
        int shift = vbShiftState(mods);
        if (key == Qt::Key_Shift) shift |= vbkey::ShiftMask;
        if (key == Qt::Key_Control) shift |= vbkey::CtrlMask;
        if (key == Qt::Key_Alt) shift |= vbkey::AltMask;
        emit KeyDown(code, shift);
    }

    int ascii = 0;
    if ((mods & Qt::ControlModifier) && key >= Qt::Key_A && key <= Qt::Key_Z) ascii = key - Qt::Key_A + 1;
    else if (key == Qt::Key_Return || key == Qt::Key_Enter) ascii = 13;
    else if (key == Qt::Key_Backspace) ascii = 8;
    else if (key == Qt::Key_Escape) ascii = 27;
    else if (!(mods & (Qt::ControlModifier | Qt::AltModifier)) && !e->text().isEmpty()) {
        char16_t u = e->text().at(0).unicode();
        if (u >= 32 && u != 127 && u < 256) ascii = u;  // no KeyPress for Delete
    }
    if (ascii) emit KeyPress(ascii);

    navigate(key, mods & Qt::ShiftModifier);
    e->accept();
}

void FlexGrid::focusInEvent(QFocusEvent* e)
{
    QTableWidget::focusInEvent(e);
    showSelection();
}

}  // namespace platform
