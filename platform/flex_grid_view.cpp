#include "platform/flex_grid_view.h"

#include "platform/flex_grid.h"
#include "platform/latin1.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace platform {

int FlexGridView::rows() const { return g_.rows(); }
int FlexGridView::cols() const { return g_.cols(); }
int FlexGridView::row() const { return g_.row(); }
int FlexGridView::col() const { return g_.col(); }
int FlexGridView::rowSel() const { return g_.rowSel(); }
int FlexGridView::colSel() const { return g_.colSel(); }
void FlexGridView::setCurrentCell(int r, int c)
{
    g_.setRow(r);
    g_.setCol(c);
}
void FlexGridView::setSelectionEnd(int rs, int cs)
{
    g_.setRowSel(rs);
    g_.setColSel(cs);
}
std::string FlexGridView::text(int r, int c) const { return g_.textMatrix(r, c); }
void FlexGridView::setText(int r, int c, const std::string& t) { g_.setTextMatrix(r, c, t); }
std::string FlexGridView::clip() const { return g_.clip(); }
void FlexGridView::setClip(const std::string& t) { g_.setClip(t); }
void FlexGridView::addItem(const std::string& cells, int index) { g_.addItem(cells, index); }
void FlexGridView::removeItem(int index) { g_.removeItem(index); }

bool SystemClipboard::hasText() const
{
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    return data && data->hasText();
}
std::string SystemClipboard::text() const { return bytesOf(QGuiApplication::clipboard()->text()); }
void SystemClipboard::clear() { QGuiApplication::clipboard()->clear(); }
void SystemClipboard::setText(const std::string& t) { QGuiApplication::clipboard()->setText(shown(t)); }

}  // namespace platform
